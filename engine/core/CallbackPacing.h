#pragma once
// Paces callbacks that other threads hand to the main thread, so that a recording keeps the frame each
// ran on and a replay runs each on that frame again.
#include <cstddef>

namespace pm {

class CallbackPacing {
public:
    virtual ~CallbackPacing() = default;
    // How many of the `queued` callbacks (in the order they were handed over) to run in this frame.
    virtual size_t Wanted(size_t queued) = 0;
    // How many did run in this frame.
    virtual void Ran(size_t count) = 0;
};

}  // namespace pm
