#include "engine/platform/platform.hpp"

namespace floe {

namespace {

// No window, no GL. The clock is virtual: each frame advances it by the fixed step, so runs are
// deterministic and as fast as the machine allows.
class HeadlessPlatform final : public Platform {
  public:
    PlatformKind Kind() const override { return PlatformKind::Headless; }
    bool Init(const PlatformConfig& config) override {
        config_ = config;
        return true;
    }
    glm::ivec2 FramebufferSizePixels() const override {
        return {config_.windowWidth, config_.windowHeight};
    }
    float PixelRatio() const override { return 1.0f; }
    bool GlReady() const override { return false; }
    double NowSeconds() const override { return nowSeconds_; }
    void Shutdown() override {}

  protected:
    void PumpEvents() override {}
    void AdvanceVirtualClock() override { nowSeconds_ += config_.fixedStepSeconds; }

  private:
    double nowSeconds_ = 0.0;
};

}  // namespace

std::unique_ptr<Platform> CreateHeadlessPlatformImpl() {
    return std::make_unique<HeadlessPlatform>();
}

}  // namespace floe
