#pragma once
// Draws the world tree through the game camera and the UI tree above it into one DrawTarget.
//
// Scaled blits cost far more than plain 1:1 copies, so a sprite drawn alike (size, flips, tint, opacity)
// twice within a second gets a cached face with all of that baked in (grey and nine-slice sprites always
// draw from a face). Uploaded images, faces and texts that are not drawn for a while are released. The
// content of a scroll view is clipped to the view's rect.
//
// Each frame is first turned into a list of drawing calls, kept from the last frame where nothing they were
// made from has changed: a subtree that no write has stamped since (see Node::ChangedAt) is not walked, and
// its drawn nodes keep their calls while their components equal the copies drawn. The list is then compared
// with the last frame's: a frame with the same calls is not drawn at all, and where the target keeps its
// pixels only the rectangles that the changed calls covered, before or now, are cleared and drawn again
// (every call touching them, clipped to them), so the result equals a full redraw pixel for pixel.
#include "engine/core/Math.h"
#include "engine/platform/TextRenderer.h"
#include "engine/scene/Texture.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>


namespace pm {

class DrawTarget;
class Node;
class GameCamera;
class UICamera;

class SceneRenderer {
public:
    struct CacheStats {
        size_t sources = 0;  // Texture surfaces uploaded to the target
        size_t faces = 0;    // sprite images pre-scaled to their drawn size
        size_t texts = 0;
        size_t bytes = 0;  // pixels held by all of them
    };

    // The target must outlive this object. Throws std::runtime_error when a font file cannot be read.
    SceneRenderer(DrawTarget& target, const std::filesystem::path& regularFont,
                  const std::filesystem::path& boldFont);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // What the target holds before a frame is drawn.
    enum class Target {
        Kept,       // the last frame this renderer drew: only what changed is drawn again
        Discarded,  // nothing usable (a back buffer after a present): a changed frame is drawn whole
        Unknown,    // drawn whole even when nothing changed (a first frame, an exposed window)
    };
    // Screen rectangles a frame drew; empty when it drew nothing.
    struct Damage {
        std::vector<RectI> rects;
        bool whole = false;
        bool Empty() const { return rects.empty(); }
    };

    // Clears to `clearColor` and draws both trees, as far as `target` requires; the caller presents `Damage`.
    const Damage& Render(const Node& worldRoot, const GameCamera& cam, const Node& uiRoot, const UICamera& ui,
                         Rgba clearColor, Target target = Target::Kept);
    CacheStats Stats() const;
    // Gives texts their inline sprites: `<sprite="X" name="c">` asks the resolver for the atlas "Fonts/X"
    // once and draws its sprite "c". The game passes the asset loader's LoadAtlas.
    void SetSpriteFontResolver(SpriteFontResolver resolver);

private:
    class Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace pm
