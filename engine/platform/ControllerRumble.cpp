#include "engine/platform/ControllerRumble.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <cstdint>

namespace pm {

ControllerRumble::~ControllerRumble() {
    if (_controller) SDL_GameControllerClose(_controller);
    if (_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

SDL_GameController* ControllerRumble::Controller() {
    if (_unavailable) return nullptr;
    if (!_started) {
        // Left to update itself, SDL would poll while any joystick is plugged in and the idle window would
        // wake every millisecond; Update() runs it once a pumped frame instead, which ends each rumble.
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            // Not an error the player need hear of: the game plays the same without the rumble.
            Log::Info("vibration: no game controller support ({})", SDL_GetError());
            _unavailable = true;
            return nullptr;
        }
        _started = true;
    }
    if (_controller && SDL_GameControllerGetAttached(_controller)) return _controller;
    if (_controller) {
        SDL_GameControllerClose(_controller);
        _controller = nullptr;
        _scannedJoysticks = -1;
    }
    // Opening a device costs a system call or more: look again only once joysticks come or go, not on
    // every pop while a pad without a motor stays plugged in.
    int joysticks = SDL_NumJoysticks();
    if (joysticks == _scannedJoysticks) return nullptr;
    _scannedJoysticks = joysticks;
    for (int i = 0; i < joysticks; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c) continue;
        if (SDL_GameControllerHasRumble(c)) {
            Log::Info("vibration: rumble of {}", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "a controller");
            return _controller = c;
        }
        SDL_GameControllerClose(c);
    }
    return nullptr;
}

void ControllerRumble::Update() {
    // Also how SDL sees a controller plugged in later.
    if (_started) SDL_GameControllerUpdate();
}

void ControllerRumble::Run(int milliseconds) {
    constexpr uint16_t kLow = 0x4000, kHigh = 0x8000;
    if (SDL_GameController* c = Controller())
        SDL_GameControllerRumble(c, kLow, kHigh, static_cast<uint32_t>(milliseconds));
}

}  // namespace pm
