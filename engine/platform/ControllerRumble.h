#pragma once
// A desktop's stand-in for a phone's vibration motor: the rumble of the first game controller that has one.
// SDL's controller support starts on the first rumble, so a game that never vibrates never pays for it.
struct _SDL_GameController;

namespace pm {

class ControllerRumble {
public:
    ControllerRumble() = default;
    ~ControllerRumble();
    ControllerRumble(const ControllerRumble&) = delete;
    ControllerRumble& operator=(const ControllerRumble&) = delete;

    void Run(int milliseconds);
    // Lets SDL stop a rumble whose time is up and see controllers come and go; called with each pump of events.
    void Update();

private:
    // The open controller while it stays plugged in, else the first one found that can rumble.
    _SDL_GameController* Controller();

    bool _started = false;
    bool _unavailable = false;
    _SDL_GameController* _controller = nullptr;
    int _scannedJoysticks = -1;  // how many joysticks SDL knew at the last look for a controller
};

}  // namespace pm
