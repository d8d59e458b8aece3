#pragma once
// The window's frame in X shared memory, shown without waiting for the server.
//
// SDL shows its window surface from shared memory too, but waits a round trip (XSync) after every present so
// that it never draws over pixels the server is still reading. Here each present asks the server to report when
// it has read the frame (a completion event, which SDL's event pump reads and passes over); drawing waits only
// when that report has not come yet, which a frame later it nearly always has.
#include <SDL_rect.h>

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Window;

namespace pm {

class X11Frame {
public:
    // None when the window is not on X11, the server cannot share memory with us (a remote display) or its
    // pixels are not 32-bit words laid out as the canvas draws them.
    static std::unique_ptr<X11Frame> For(SDL_Window* window, int width, int height);
    ~X11Frame();
    X11Frame(const X11Frame&) = delete;
    X11Frame& operator=(const X11Frame&) = delete;

    uint32_t* Pixels() const;
    int Pitch() const;  // bytes a row
    int Width() const;
    int Height() const;

    // Hands the rectangles (clipped to the frame) to the server and returns without waiting.
    void Put(const std::vector<SDL_Rect>& rects);
    // Returns once the server has read every put, so that the pixels may change.
    void AwaitRead();

private:
    struct Connection;
    explicit X11Frame(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> _x;
};

}  // namespace pm
