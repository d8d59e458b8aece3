#pragma once
// Draws the world tree through the game camera and the UI tree above it with one SDL_Renderer.
//
// Software renderers are slow at scaled or colour-modulated alpha blits and fast at plain 1:1 copies, so a
// sprite drawn alike (size, flips, tint, opacity) in two frames in a row gets a cached face with all of
// that baked in (grey and nine-slice sprites always draw from a face). Uploaded textures, faces and texts that
// are not drawn for a while are released. The content of a scroll view is clipped to the view's rect.
#include "engine/core/Math.h"
#include "engine/platform/TextRenderer.h"

#include <cstddef>
#include <filesystem>
#include <memory>

struct SDL_Renderer;

namespace pm {

class Node;
class GameCamera;
class UICamera;

class SceneRenderer {
public:
    struct CacheStats {
        size_t sources = 0;  // Texture surfaces uploaded to the renderer
        size_t faces = 0;    // sprite images pre-scaled to their drawn size
        size_t texts = 0;
        size_t bytes = 0;  // pixels held by all of them
    };

    // The renderer must outlive this object. Throws std::runtime_error when a font file cannot be read.
    SceneRenderer(SDL_Renderer* renderer, const std::filesystem::path& regularFont,
                  const std::filesystem::path& boldFont);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears to `clearColor`, draws both trees; the caller presents.
    void Render(const Node& worldRoot, const GameCamera& cam, const Node& uiRoot, const UICamera& ui, Rgba clearColor);
    CacheStats Stats() const;
    // Gives texts their inline sprites: `<sprite="X" name="c">` asks the resolver for the atlas "Fonts/X"
    // once and draws its sprite "c". The game passes the asset loader's LoadAtlas.
    void SetSpriteFontResolver(SpriteFontResolver resolver);

private:
    class Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace pm
