/*
 * Opens the window, passes its events to the pointer and the text input, and shows finished
 * frames. The constructor settles on one of two drawing paths for good: an accelerated renderer
 * behind `_gpu`, or a software `_canvas` whose pixels live in a shared X11 frame, in the window
 * surface or in its own memory. A frame is drawn into Target() and then handed to Present. Events
 * and failed updates set `_lostFrame`, which TakeLostFrame reports once, while `_surfaceStale`
 * makes PumpEvents bind the canvas again before more drawing.
 */
#include "engine/platform/SdlBackend.h"

#include "engine/core/Log.h"
#include "engine/platform/Offscreen.h"
#include "engine/platform/PngFile.h"

#include <SDL.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pm {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// Empty when the renderer is not one of SDL's OpenGL ones ("opengl", "opengles2"), or when the
// driver gives no name.
std::string GlRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !std::string_view(info.name).starts_with("opengl")) return "";
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time, so nothing links against a GL library. The call needs a current GL
    // context, hence a renderer that already exists.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

SdlBackend::SdlBackend(const std::string& title, int width, int height, RendererMode mode)
    : _width(width), _height(height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    _choice = ChooseBeforeProbe(mode, GpuFacts::Detect());
    // A choice against the GPU skips the probe. A failed probe replaces `_choice` with its own
    // reason and falls through to software drawing in the same window.
    if (!_choice.gpu || !TryGpu(mode)) {
        // Left to itself SDL would back the window surface with an OpenGL texture: the driver we avoid.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // On a high-DPI screen the window has more pixels than the size asked for. The frame and
        // the canvas are sized from these numbers, so they must be read first.
        SDL_GetWindowSizeInPixels(_window, &_width, &_height);
        _frame = X11Frame::For(_window, _width, _height);
        BindSurface();
    }
    // Desktop SDL starts with text events on; they stay off until a text field takes the keyboard.
    SDL_StopTextInput();
    Log::Info("renderer: {} ({})",
              _choice.gpu ? "SDL accelerated" : _frame ? "software into memory shared with the X server"
                                                       : "software into the window surface",
              _choice.reason);
}

// Creates the renderer first, because the driver's name can only be asked of a living one, then
// lets ChooseAfterProbe judge it.
bool SdlBackend::TryGpu(RendererMode mode) {
    _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!_renderer) {
        _choice = {false, std::string("no accelerated renderer: ") + SDL_GetError()};
        return false;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(_renderer, &info);
    _choice = ChooseAfterProbe(mode, info.name, GlRendererName(_renderer));
    if (!_choice.gpu) {
        // SDL does not allow a window surface beside a renderer on the same window, so this one
        // must go before the software path starts. The null pointer keeps the destructor from
        // destroying it again.
        SDL_DestroyRenderer(_renderer);
        _renderer = nullptr;
        return false;
    }
    SDL_GetRendererOutputSize(_renderer, &_width, &_height);
    _gpu = std::make_unique<SdlDrawTarget>(_renderer);
    return true;
}

// Once constructed, the object has either a canvas or a GPU target, so the second return never
// meets a null pointer.
DrawTarget& SdlBackend::Target() {
    if (_canvas) return *_canvas;
    return *_gpu;
}

// Users go before what they use: the canvas before the shared frame it draws into, the draw target
// before its renderer, and the renderer before the window.
SdlBackend::~SdlBackend() {
    _canvas.reset();
    _frame.reset();
    _gpu.reset();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Mouse events come in window units, drawing is in pixels. With a window 800 units wide and 1600
// pixels across, x = 100 becomes 100 * 1600 / 800 = 200.
Vec2 SdlBackend::ToPixels(float windowX, float windowY) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    if (ww <= 0 || wh <= 0) return {windowX, windowY};
    return {windowX * _width / ww, windowY * _height / wh};
}

namespace {

// Covers only keys that act on text. Letters give nullopt here and arrive as SDL_TEXTINPUT
// instead.
std::optional<TextKey> EditingKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_BACKSPACE: return TextKey::Backspace;
        case SDLK_DELETE: return TextKey::Delete;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return TextKey::Enter;
        case SDLK_LEFT: return TextKey::Left;
        case SDLK_RIGHT: return TextKey::Right;
        case SDLK_HOME: return TextKey::Home;
        case SDLK_END: return TextKey::End;
        default: return std::nullopt;
    }
}

// Ctrl+V (Cmd+V on a Mac keyboard) pastes the clipboard's text into the focused field.
void Paste(TextInput& text) {
    if (!SDL_HasClipboardText()) return;
    // SDL hands over a copy that the caller must release with SDL_free.
    char* clip = SDL_GetClipboardText();
    if (clip) text.Type(clip);
    SDL_free(clip);
}

}  // namespace

// While this is off no SDL_TEXTINPUT arrives, but editing keys and pasting still reach the text
// input, since they are key events.
void SdlBackend::SetTextInputActive(bool active) {
    if (active) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

// Empties the whole queue even after a quit request, so later events of the same batch are still
// delivered.
Backend::Pumped SdlBackend::PumpEvents(Pointer& pointer, TextInput& text) {
    SDL_Event e;
    Pumped pumped;
    _rumble.Update();
    while (SDL_PollEvent(&e)) {
        pumped.anyEvent = true;
        switch (e.type) {
            case SDL_QUIT:
                pumped.keepRunning = false;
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
                    pumped.keepRunning = false;
                } else if (e.key.keysym.sym == SDLK_v && (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI))) {
                    Paste(text);
                } else if (auto key = EditingKey(e.key.keysym.sym)) {
                    text.Press(*key);
                }
                break;
            case SDL_TEXTINPUT:
                text.Type(e.text.text);
                break;
            case SDL_WINDOWEVENT:
                // The window system forgot what the window showed.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED)
                    _lostFrame = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) _surfaceStale = true;
                break;
            default:
                break;
        }
    }
    // Done after the loop, so that a burst of size events binds once. A resize makes SDL replace
    // the surface, and the canvas must not go on drawing into the old pixels.
    if (_canvas && _surfaceStale) BindSurface();
    // Fingers arrive as mouse events too (SDL's touch-to-mouse emulation), so the first finger is the pointer.
    return pumped;
}

void SdlBackend::WaitForEvent(double seconds) {
    // Rounded up, so a short wait does not become none: 0.0004 s gives 1 ms, where truncation
    // would give 0 and let the caller spin. Zero or negative times return at once. The null event
    // below leaves the event queued for PumpEvents.
    int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000.0));
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

bool SdlBackend::TakeLostFrame() { return std::exchange(_lostFrame, false); }

void SdlBackend::BindSurface() {
    _lostFrame = true;
    _surfaceStale = false;
    // The shared frame keeps the canvas's size whatever the window's: the server clips what falls outside.
    if (_frame) {
        if (!_canvas) _canvas = std::make_unique<SoftwareCanvas>(_frame->Pixels(), _width, _height, _frame->Pitch());
        return;
    }
    _surface = SDL_GetWindowSurface(_window);
    if (!_surface) Log::Error("cannot get the window surface: {}", SDL_GetError());
    uint32_t format = _surface ? _surface->format->format : uint32_t{SDL_PIXELFORMAT_UNKNOWN};
    // The canvas writes 32-bit pixels with alpha or padding in the top byte, in rows a whole
    // number of pixels apart, and knows only its own size. A surface that differs in any of this,
    // or is missing, leaves `pixels` null, and the canvas uses its own memory.
    bool direct = (format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888) &&
                  !SDL_MUSTLOCK(_surface) && _surface->w == _width && _surface->h == _height &&
                  _surface->pitch % 4 == 0;
    // Made here the first time, so that a canvas drawing into the surface never allocates a frame of its own.
    uint32_t* pixels = direct ? static_cast<uint32_t*>(_surface->pixels) : nullptr;
    int pitch = direct ? _surface->pitch : 0;
    // Rebinding keeps the same canvas object, so a reference obtained from Target() stays valid
    // across a resize.
    if (_canvas) {
        _canvas->Bind(pixels, pitch);
    } else {
        _canvas = std::make_unique<SoftwareCanvas>(pixels, _width, _height, pitch);
    }
}

void SdlBackend::PrepareTarget() {
    if (_frame) _frame->AwaitRead();
}

void SdlBackend::Present(const SceneRenderer::Damage& damage) {
    // The GPU path ignores the damage, as a present shows the whole back buffer.
    if (!_canvas) {
        SDL_RenderPresent(_renderer);
        return;
    }
    if (_frame) {
        std::vector<SDL_Rect> rects;
        if (damage.whole) {
            rects.push_back({0, 0, _width, _height});
        } else {
            for (const RectI& r : damage.rects) rects.push_back({r.x, r.y, r.w, r.h});
        }
        _frame->Put(rects);
        return;
    }
    // Nothing is shown this time. Binding tries again for a surface and marks the frame lost.
    if (!_surface) {
        BindSurface();
        return;
    }
    std::vector<SDL_Rect> rects;
    // Canvas and surface may differ in size after a resize, so only their common part is shown.
    // With a surface 640 wide, a rectangle at x = 600 of width 100 is cut to 40.
    SDL_Rect all{0, 0, std::min(_width, _surface->w), std::min(_height, _surface->h)};
    if (damage.whole) {
        rects.push_back(all);
    } else {
        for (const RectI& r : damage.rects) {
            SDL_Rect from{r.x, r.y, r.w, r.h}, inside;
            if (SDL_IntersectRect(&from, &all, &inside)) rects.push_back(inside);
        }
    }
    if (rects.empty()) return;
    // A canvas drawing straight into the surface has nothing to copy.
    if (!_canvas->Borrowed()) CopyToWindow(rects);
    if (SDL_UpdateWindowSurfaceRects(_window, rects.data(), static_cast<int>(rects.size())) != 0) {
        // A surface made invalid by a resize is asked for again before the next frame, which is drawn whole.
        _surfaceStale = true;
        _lostFrame = true;
    }
}

// Wraps the canvas's memory without owning it, so freeing `frame` leaves the pixels alone. Rows
// are taken as exactly Width() * 4 bytes apart, which holds only for the canvas's own memory, not
// for a borrowed surface.
void SdlBackend::CopyToWindow(const std::vector<SDL_Rect>& rects) {
    // SDL converts where the byte order differs. The frame is opaque, so premultiplied equals straight here.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> frame(
        SDL_CreateRGBSurfaceWithFormatFrom(_canvas->Row(0), _canvas->Width(), _canvas->Height(), 32,
                                           _canvas->Width() * 4, SDL_PIXELFORMAT_ARGB8888),
        &SDL_FreeSurface);
    if (!frame) {
        Log::Error("cannot show the frame: {}", SDL_GetError());
        return;
    }
    // A surface with alpha blends by default; here the pixels must replace what the window showed.
    SDL_SetSurfaceBlendMode(frame.get(), SDL_BLENDMODE_NONE);
    for (SDL_Rect r : rects) {
        // SDL may write the clipped area back into the destination, so each blit gets copies and
        // Present can still use the list.
        SDL_Rect to = r;
        SDL_BlitSurface(frame.get(), &r, _surface, &to);
    }
}

void SdlBackend::SaveScreenshot(const std::filesystem::path& file) {
    if (_canvas) {
        SaveCanvasPng(*_canvas, file);
        return;
    }
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> shot(
        SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_RGBA32), &SDL_FreeSurface);
    // The surface and the read name the same format, so the bytes need no conversion. A surface
    // that could not be made is caught before its pixels are touched.
    if (!shot || SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) != 0)
        throw std::runtime_error("cannot read the window back for " + file.string() + ": " + SDL_GetError());
    WritePng(shot.get(), file);
}

}  // namespace pm
