#pragma once
// What SceneRenderer draws into: SDL's accelerated renderer on a GPU, or our software canvas (a window
// without a GPU, headless frames, tests). Every call is clipped to the current clip rectangle.
#include <SDL_rect.h>
#include <SDL_render.h>

#include <array>
#include <memory>

struct SDL_Surface;

namespace pm {

// An uploaded picture; only the target that made it can draw it.
class TargetImage {
public:
    TargetImage(int width, int height, bool opaque, SDL_Rect solid = {})
        : _width(width), _height(height), _opaque(opaque), _solid(solid) {}
    virtual ~TargetImage() = default;
    TargetImage(const TargetImage&) = delete;
    TargetImage& operator=(const TargetImage&) = delete;

    int Width() const { return _width; }
    int Height() const { return _height; }
    // Every pixel fully opaque: copied straight, which is faster than blending.
    bool Opaque() const { return _opaque; }
    // A rectangle of fully opaque pixels (empty where none is known): an unscaled, unmodulated copy of the
    // image replaces whatever lies under it there.
    const SDL_Rect& SolidRect() const { return _solid; }

private:
    int _width;
    int _height;
    bool _opaque;
    SDL_Rect _solid;
};

// How a face is made from a region of an uploaded image: each piece stretched on its own into its rectangle
// of the face (one piece for a plain scale, nine for a nine-slice, so that no piece samples its neighbours),
// then multiplied by `tint`, turned to its luminance where `grey`, and mirrored.
struct FaceRecipe {
    struct Piece {
        SDL_Rect from;  // image pixels
        SDL_Rect to;    // face pixels
    };
    int w = 0, h = 0;
    std::array<Piece, 9> pieces{};
    int count = 0;
    SDL_Color tint{255, 255, 255, 255};
    bool grey = false;
    bool flipX = false, flipY = false;
};

class DrawTarget {
public:
    virtual ~DrawTarget() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // A copy of a 32-bit surface with straight alpha; nothing (with the reason in SDL_GetError) on failure.
    virtual std::unique_ptr<TargetImage> Upload(SDL_Surface* surface) = 0;
    // A face made from an uploaded image as `recipe` says, kept in the target's own form; null where the
    // target cannot read its images cheaply (a GPU) or the recipe does not fit the image.
    virtual std::unique_ptr<TargetImage> BakeFace(const TargetImage& source, const FaceRecipe& recipe) = 0;
    // Whether BakeFace makes faces: only then may a picture's decoded pixels go once it is uploaded, else
    // every face baked from it would decode the file again.
    virtual bool BakesFaces() const = 0;

    // Nothing for the whole target.
    virtual void SetClip(const SDL_Rect* clip) = 0;
    // Blended over what is there, or written as it is.
    virtual void Fill(const SDL_Rect& rect, SDL_Color color, bool blend) = 0;
    // `mod` multiplies the image's colour and alpha; an unblended copy ignores its alpha.
    virtual void Copy(const TargetImage& image, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color mod,
                      bool blend) = 0;
    // Turned `angle` degrees clockwise about `center` (relative to `dst`), then mirrored by `flip`.
    virtual void CopyEx(const TargetImage& image, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                        SDL_FPoint center, SDL_RendererFlip flip, SDL_Color mod) = 0;
    // Triangles; texture coordinates are fractions of the image (ignored without one).
    virtual void Geometry(const TargetImage* image, const SDL_Vertex* vertices, int count, const int* indices,
                          int indexCount) = 0;

    // The base layer: a picture of the `area` of the screen drawn once and copied from afterwards. BeginBase
    // sends the calls until EndBase into it, clipped to the area; false where the target keeps none. CopyBase
    // copies the part of `rect` inside the area.
    virtual bool BeginBase(const SDL_Rect& area) = 0;
    virtual void EndBase() = 0;
    virtual void CopyBase(const SDL_Rect& rect) = 0;
};

}  // namespace pm
