#include "engine/platform/X11Frame.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace pm {
namespace {

// X reports errors asynchronously to a process-wide handler; the attach is the one request expected to fail
// (a server on another machine cannot see our memory), so its error is caught rather than ending the game.
bool g_attachFailed = false;
int OnAttachError(Display*, XErrorEvent*) {
    g_attachFailed = true;
    return 0;
}

constexpr bool kLittleEndian = SDL_BYTEORDER == SDL_LIL_ENDIAN;

}  // namespace

struct X11Frame::Connection {
    ::Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool attached = false;
    // The serial of the last put whose reading the server has not been seen to finish, or 0.
    unsigned long unreadPut = 0;

    ~Connection() {
        if (attached) {
            XShmDetach(display, &shm);
            XSync(display, False);
        }
        if (shm.shmaddr) shmdt(shm.shmaddr);
        if (image) {
            image->data = nullptr;  // shared memory, not the heap
            XDestroyImage(image);
        }
        if (gc) XFreeGC(display, gc);
    }
};

std::unique_ptr<X11Frame> X11Frame::For(SDL_Window* window, int width, int height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || width <= 0 || height <= 0 || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    auto x = std::make_unique<Connection>();
    x->display = info.info.x11.display;
    x->window = info.info.x11.window;
    if (!XShmQueryExtension(x->display)) return nullptr;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x->display, x->window, &attributes)) return nullptr;
    x->image = XShmCreateImage(x->display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                               nullptr, &x->shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!x->image) return nullptr;
    const XImage& image = *x->image;
    if (image.bits_per_pixel != 32 || image.red_mask != 0xff0000 || image.green_mask != 0xff00 ||
        image.blue_mask != 0xff || image.byte_order != (kLittleEndian ? LSBFirst : MSBFirst) ||
        image.bytes_per_line % 4 != 0)
        return nullptr;
    x->shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image.bytes_per_line) * static_cast<size_t>(height),
                          IPC_CREAT | 0600);
    if (x->shm.shmid < 0) return nullptr;
    void* memory = shmat(x->shm.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(x->shm.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    x->shm.shmaddr = x->image->data = static_cast<char*>(memory);
    x->shm.readOnly = True;
    g_attachFailed = false;
    XErrorHandler previous = XSetErrorHandler(OnAttachError);
    bool sent = XShmAttach(x->display, &x->shm);
    XSync(x->display, False);
    XSetErrorHandler(previous);
    // Marked for removal now, so that the segment goes with the last process using it, also after a kill.
    shmctl(x->shm.shmid, IPC_RMID, nullptr);
    if (!sent || g_attachFailed) {
        Log::Info("the X server cannot share the window's memory; SDL shows the frames");
        return nullptr;
    }
    x->attached = true;
    x->gc = XCreateGC(x->display, x->window, 0, nullptr);
    return std::unique_ptr<X11Frame>(new X11Frame(std::move(x)));
}

X11Frame::X11Frame(std::unique_ptr<Connection> connection) : _x(std::move(connection)) {}

X11Frame::~X11Frame() = default;

uint32_t* X11Frame::Pixels() const { return reinterpret_cast<uint32_t*>(_x->image->data); }
int X11Frame::Pitch() const { return _x->image->bytes_per_line; }
int X11Frame::Width() const { return _x->image->width; }
int X11Frame::Height() const { return _x->image->height; }

void X11Frame::Put(const std::vector<SDL_Rect>& rects) {
    const SDL_Rect all{0, 0, Width(), Height()};
    std::vector<SDL_Rect> inside;
    inside.reserve(rects.size());
    for (const SDL_Rect& r : rects) {
        SDL_Rect clipped;
        if (SDL_IntersectRect(&r, &all, &clipped)) inside.push_back(clipped);
    }
    for (size_t i = 0; i < inside.size(); ++i) {
        const SDL_Rect& r = inside[i];
        // The server reads the puts in order, so the report of the last one covers them all.
        bool last = i + 1 == inside.size();
        if (last) _x->unreadPut = NextRequest(_x->display);
        XShmPutImage(_x->display, _x->window, _x->gc, _x->image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                     static_cast<unsigned>(r.h), last ? True : False);
    }
    XFlush(_x->display);
}

void X11Frame::AwaitRead() {
    if (_x->unreadPut == 0) return;
    // Reading the report (whoever read it) moved the last request the server is known to have processed.
    if (LastKnownRequestProcessed(_x->display) < _x->unreadPut) XSync(_x->display, False);
    _x->unreadPut = 0;
}

}  // namespace pm
