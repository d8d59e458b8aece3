#pragma once
// Draws through an SDL_Renderer (the accelerated one of a window with a GPU).
#include "engine/platform/DrawTarget.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace pm {

class SdlDrawTarget final : public DrawTarget {
public:
    // The renderer must outlive this object.
    explicit SdlDrawTarget(SDL_Renderer* renderer);

    int Width() const override;
    int Height() const override;
    std::unique_ptr<TargetImage> Upload(SDL_Surface* surface) override;
    // Reading a texture back from the GPU stalls it: faces are scaled from the decoded picture instead.
    std::unique_ptr<TargetImage> BakeFace(const TargetImage&, const FaceRecipe&) override { return nullptr; }
    bool BakesFaces() const override { return false; }
    void SetClip(const SDL_Rect* clip) override;
    void Fill(const SDL_Rect& rect, SDL_Color color, bool blend) override;
    void Copy(const TargetImage& image, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color mod, bool blend) override;
    void CopyEx(const TargetImage& image, const SDL_Rect& src, const SDL_FRect& dst, double angle, SDL_FPoint center,
                SDL_RendererFlip flip, SDL_Color mod) override;
    void Geometry(const TargetImage* image, const SDL_Vertex* vertices, int count, const int* indices,
                  int indexCount) override;
    // A back buffer is gone after a present: there is nothing to keep a base layer in.
    bool BeginBase(const SDL_Rect&) override { return false; }
    void EndBase() override {}
    void CopyBase(const SDL_Rect&) override {}

private:
    SDL_Texture* Prepared(const TargetImage& image, SDL_Color mod, bool blend);

    SDL_Renderer* _renderer;
};

}  // namespace pm
