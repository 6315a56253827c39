#pragma once
// Counters of the game (wallet, paid-in totals, cargo, helpers, level) stop at the limits of
// their int instead of wrapping round: a wrapped count would be shown and saved.
#include <algorithm>
#include <climits>

namespace floe {

inline int SaturatingAdd(int a, int b) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(a) + b, INT_MIN, INT_MAX));
}

}  // namespace floe
