#pragma once
// Our own software renderer: a frame of premultiplied 0xAARRGGBB pixels (the byte order of an XRGB8888 or
// ARGB8888 window surface, so a present copies rows as they are), images converted to that order once
// when uploaded, and the drawing calls SceneRenderer makes.
#include "engine/platform/DrawTarget.h"

#include <cstdint>
#include <vector>

namespace pm {

class SoftwareCanvas final : public DrawTarget {
public:
    // Throws std::invalid_argument for a size that is not positive.
    SoftwareCanvas(int width, int height);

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
    bool BeginBase() override;
    void EndBase() override;
    void CopyBase(const SDL_Rect& rect) override;

    // The frame: Width() pixels a row, premultiplied.
    const uint32_t* Row(int y) const { return _frame.data() + static_cast<size_t>(y) * _width; }
    uint32_t* Row(int y) { return _frame.data() + static_cast<size_t>(y) * _width; }
    // The pixel at (x, y) as straight RGBA; transparent black outside the frame.
    SDL_Color Pixel(int x, int y) const;

private:
    // Fills the triangle (a, b, c) over the current clip.
    void Triangle(const TargetImage* image, const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c);
    uint32_t* TargetRow(int y) { return _target->data() + static_cast<size_t>(y) * _width; }

    int _width;
    int _height;
    std::vector<uint32_t> _frame;
    std::vector<uint32_t> _base;
    std::vector<uint32_t> _row;  // samples of one row of a scaled or turned copy
    std::vector<uint32_t>* _target = &_frame;  // where calls draw: the frame, or the base layer
    SDL_Rect _clip;                            // always inside the frame
};

}  // namespace pm
