#pragma once
// Our own software renderer: a frame of premultiplied 0xAARRGGBB pixels (the byte order of an XRGB8888 or
// ARGB8888 window surface, so it can draw straight into one), images converted to that order once when
// uploaded, and the drawing calls SceneRenderer makes.
#include "engine/platform/DrawTarget.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pm {

class SoftwareCanvas final : public DrawTarget {
public:
    // A frame of its own. Throws std::invalid_argument for a size that is not positive.
    SoftwareCanvas(int width, int height);
    // Draws into `pixels` (a window surface), `pitch` bytes a row; see Bind.
    SoftwareCanvas(uint32_t* pixels, int width, int height, int pitch);

    // Draws into other pixels of the same size from now on, or with nullptr into a frame of its own again.
    // The frame's content is undefined afterwards. Throws std::invalid_argument for a pitch shorter than a row
    // or not a whole number of pixels.
    void Bind(uint32_t* pixels, int pitch);
    // Whether the frame is someone else's pixels.
    bool Borrowed() const { return _own.empty(); }

    int Width() const override { return _width; }
    int Height() const override { return _height; }
    std::unique_ptr<TargetImage> Upload(SDL_Surface* surface) override;
    // Sampled as scaled copies are, in premultiplied pixels, so that transparent edges do not bleed dark.
    std::unique_ptr<TargetImage> BakeFace(const TargetImage& source, const FaceRecipe& recipe) override;
    bool BakesFaces() const override { return true; }
    void SetClip(const SDL_Rect* clip) override;
    void Fill(const SDL_Rect& rect, SDL_Color color, bool blend) override;
    void Copy(const TargetImage& image, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color mod, bool blend) override;
    void CopyEx(const TargetImage& image, const SDL_Rect& src, const SDL_FRect& dst, double angle, SDL_FPoint center,
                SDL_RendererFlip flip, SDL_Color mod) override;
    void Geometry(const TargetImage* image, const SDL_Vertex* vertices, int count, const int* indices,
                  int indexCount) override;
    bool BeginBase(const SDL_Rect& area) override;
    void EndBase() override;
    void CopyBase(const SDL_Rect& rect) override;

    // The frame: Width() pixels a row, premultiplied.
    const uint32_t* Row(int y) const { return _frame + static_cast<size_t>(y) * _stride; }
    uint32_t* Row(int y) { return _frame + static_cast<size_t>(y) * _stride; }
    // The pixel at (x, y) as straight RGBA; transparent black outside the frame.
    SDL_Color Pixel(int x, int y) const;

private:
    // Fills the triangle (a, b, c) over the current clip.
    void Triangle(const TargetImage* image, const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c);
    // Rows in screen coordinates, also when the target is the base layer over a part of the screen.
    uint32_t* TargetRow(int y) {
        return _target + (static_cast<ptrdiff_t>(y - _targetArea.y) * static_cast<ptrdiff_t>(_targetStride) -
                          _targetArea.x);
    }

    int _width;
    int _height;
    std::vector<uint32_t> _own;  // the frame when it is not borrowed
    uint32_t* _frame = nullptr;
    size_t _stride = 0;  // pixels from one row of the frame to the next
    std::vector<uint32_t> _base;
    SDL_Rect _baseArea{};  // the part of the screen the base layer holds
    std::vector<uint32_t> _row;  // samples of one row of a scaled or turned copy
    uint32_t* _target = nullptr;  // where calls draw: the frame, or the base layer
    size_t _targetStride = 0;
    SDL_Rect _targetArea{};  // the part of the screen the target holds
    SDL_Rect _clip;  // always inside the target's area
};

}  // namespace pm
