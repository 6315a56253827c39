#pragma once
// A worker igloo: the first time it stands, it adds one helper to the player's crew for good.
#include <string>

#include "engine/data/data.hpp"

namespace floe {

class WorkerIgloo : public Component {
  public:
    FLOE_COMPONENT(WorkerIgloo)

    // Counts the igloo once: key "<name three levels up>addWorkerOnce" stops later counts.
    void Start() override;

    // The save key; an ancestor that is missing counts as an empty name.
    std::string SaveKey() const;

    static void Describe(TypeBuilder<WorkerIgloo>& t);

  private:
    // The saved flag as loaded: the igloo had already been counted.
    bool addWorkerOnce = false;
};

}  // namespace floe
