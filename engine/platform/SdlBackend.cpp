#include "engine/platform/SdlBackend.h"

#include "engine/core/Log.h"
#include "engine/platform/PngFile.h"

#include <SDL.h>

#include <memory>
#include <stdexcept>

namespace pm {

SdlBackend::SdlBackend(const std::string& title, int width, int height) : _width(width), _height(height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!_renderer) {
        Log::Info("No accelerated renderer ({}); using the software renderer", SDL_GetError());
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
    }
    if (!_renderer) throw std::runtime_error(std::string("cannot create a renderer: ") + SDL_GetError());
    SDL_GetRendererOutputSize(_renderer, &_width, &_height);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    // Desktop SDL starts with text events on; they stay off until a text field takes the keyboard.
    SDL_StopTextInput();
}

SdlBackend::~SdlBackend() {
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vec2 SdlBackend::ToPixels(float windowX, float windowY) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    if (ww <= 0 || wh <= 0) return {windowX, windowY};
    return {windowX * _width / ww, windowY * _height / wh};
}

void SdlBackend::SetTextInputActive(bool active) {
    if (active) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

// Ctrl+V (Cmd+V on a Mac keyboard) pastes the clipboard's text into the focused field.
static void Paste(TextInput& text) {
    if (!SDL_HasClipboardText()) return;
    char* clip = SDL_GetClipboardText();
    if (clip) text.Type(clip);
    SDL_free(clip);
}

bool SdlBackend::PumpEvents(Pointer& pointer, TextInput& text) {
    SDL_Event e;
    bool keepRunning = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                keepRunning = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) pointer.Press(ToPixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) pointer.Release(ToPixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                pointer.Move(ToPixels(e.motion.x, e.motion.y));
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_ESCAPE) {
                    keepRunning = false;
                } else if (e.key.keysym.sym == SDLK_BACKSPACE) {
                    text.Backspace();
                } else if (e.key.keysym.sym == SDLK_v && (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI))) {
                    Paste(text);
                }
                break;
            case SDL_TEXTINPUT:
                text.Type(e.text.text);
                break;
            default:
                break;
        }
    }
    // Fingers arrive as mouse events too (SDL's touch-to-mouse emulation), so the first finger is the pointer.
    return keepRunning;
}

void SdlBackend::Present() { SDL_RenderPresent(_renderer); }

void SdlBackend::SaveScreenshot(const std::filesystem::path& file) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> shot(
        SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_RGBA32), &SDL_FreeSurface);
    if (!shot || SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) != 0)
        throw std::runtime_error("cannot read the window back for " + file.string() + ": " + SDL_GetError());
    WritePng(shot.get(), file);
}

}  // namespace pm
