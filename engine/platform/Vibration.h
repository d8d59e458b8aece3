#pragma once
// The short "pop" vibration of a phone. A desktop has no motor of its own: the backend passes the pop on to
// a game controller's rumble when one is plugged in, and the screen does not move (a phone's vibration
// changes no pixel either).
#include <cstdint>
#include <functional>

namespace pm {

class Vibration {
public:
    using Motor = std::function<void(int milliseconds)>;
    explicit Vibration(Motor motor = {}) : _motor(std::move(motor)) {}
    void Init() { _ready = true; }
    void Pop();
    uint64_t PopCount() const { return _pops; }

private:
    Motor _motor;
    bool _ready = false;
    uint64_t _pops = 0;
};

}  // namespace pm
