#pragma once
// Busy flags of a tile's running animations, one bit per kind, and the helpers that test and change them.
#include <cstdint>

namespace pm {

enum class NState : int32_t {
    None = 0,
    Select = 1,
    Merge = 2,
    Fall = 4,
    Double = 8,
    Shuffle = 16,
    Filter = 32,
    Hit = 64,
};

constexpr NState operator|(NState a, NState b) {
    return static_cast<NState>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

class NodeExtend final {
public:
    NodeExtend() = delete;

    // Every bit of `state` is set in `self`.
    static constexpr bool Equal(NState self, NState state) {
        return (static_cast<int32_t>(self) & static_cast<int32_t>(state)) == static_cast<int32_t>(state);
    }
    static constexpr NState Add(NState self, NState state) { return self | state; }
    static constexpr NState Remove(NState self, NState state) {
        return static_cast<NState>(static_cast<int32_t>(self) & ~static_cast<int32_t>(state));
    }
    static constexpr NState Replace(NState self, NState remove, NState add) { return Add(Remove(self, remove), add); }
};

}  // namespace pm
