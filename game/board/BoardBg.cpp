/*
 * Builds the backdrop from looks copied off the template's sprites. The constructor looks up the
 * children and takes the copies, throwing std::logic_error if a child or sprite it needs is
 * absent. Init then puts the sliced outline on the outline node and adds one child node per cell,
 * dressed in one of the two tile looks.
 */
#include "game/board/BoardBg.h"

#include "game/shell/GameConst.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace pm {
namespace {

Node& Child(Node& root, const char* name) {
    Node* child = root.Find(name);
    if (!child) throw std::logic_error(std::string("board outline template has no child \"") + name + "\"");
    return *child;
}

const Sprite& SpriteOf(Node& root, const char* name) {
    Node& child = Child(root, name);
    if (!child.GetSprite()) throw std::logic_error(std::string("board outline child \"") + name + "\" has no sprite");
    return *child.GetSprite();
}

}  // namespace

BoardBg::SpriteLook::SpriteLook(const Sprite& s)
    : frame(s.Frame()),
      color(s.Color()),
      grey(s.Grey()),
      hasGreyEffect(s.hasGreyEffect),
      raycastTarget(s.raycastTarget),
      flipX(s.FlipX()),
      flipY(s.FlipY()),
      size(s.Size()),
      border(s.Border()) {}

// Mirrors the constructor: a field captured there but not written here would leave the target
// sprite with its own value.
void BoardBg::SpriteLook::ApplyTo(Sprite& s) const {
    s.SetFrame(frame);
    s.SetColor(color);
    s.SetGrey(grey);
    s.hasGreyEffect = hasGreyEffect;
    s.raycastTarget = raycastTarget;
    s.SetFlipX(flipX);
    s.SetFlipY(flipY);
    s.SetSize(size);
    s.SetBorder(border);
}

BoardBg::BoardBg(Node& root)
    : _root(root),
      _outline(Child(root, "Outline")),
      _outlineArt(SpriteOf(root, "OutlineArt")),
      _sprGreen1(SpriteOf(root, "TileCorner")),
      _sprGreen2(SpriteOf(root, "Tile")) {}

// Nodes and sprites are added without removing earlier ones, which is why a second call would
// stack another backdrop on the first.
void BoardBg::Init(int row, int col, Bounds view) {
    _root.SetPosition({view.center.x, view.center.y, view.center.z + 1.f});
    SlicedOutline(view.size.XY()).ApplyTo(_outline.AddSprite());
    // Relative to the root, which sits at the view's centre, so the corner is half the size to the
    // left and up.
    _leftTopPos = {-view.size.x / 2, view.size.y / 2, 0};

    for (int r = 0; r < row; ++r) {
        for (int c = 0; c < col; ++c) {
            Node& tile = _root.AddChild(fmt::format("{}_{}", c, r));
            // Cells are placed by their centres, half a cell in from the corner; y is negated
            // because rows count downwards.
            tile.SetPosition(_leftTopPos + Vec3{c * GameConst::NodeWidth + GameConst::HalfNodeWidth,
                                               -(r * GameConst::NodeHeight + GameConst::HalfNodeHeight), 0});
            tile.SetScale({kTileScale, kTileScale, 1});
            Sprite& sprite = tile.AddSprite();
            // Cell (0, 0) is drawn and (1, 0) is not. The hidden cells still get a node and the
            // plain look, so activating one shows a finished tile.
            if ((c + r) % 2 != 0) {
                // The backdrop shows through the other cells.
                _sprGreen2.ApplyTo(sprite);
                tile.SetActive(false);
                continue;
            }
            const bool left = c == 0, right = c == col - 1, top = r == 0, bottom = r == row - 1;
            // Only corners with an even c + r get this far: all four on 5 columns by 7 rows, but
            // just the top two on 5 by 8.
            if ((left || right) && (top || bottom)) {
                _sprGreen1.ApplyTo(sprite);
                // The unflipped art serves the top left corner; the bottom right one is flipped on
                // both axes.
                sprite.SetFlipX(right);
                sprite.SetFlipY(bottom);
            } else {
                _sprGreen2.ApplyTo(sprite);
            }
        }
    }
}

BoardBg::SpriteLook BoardBg::SlicedOutline(Vec2 size) const {
    SpriteLook outline = _outlineArt;
    if (!outline.frame) return outline;
    const RectI& r = outline.frame.rect;
    // A frame rectangle without a size falls back to the whole texture's dimensions.
    const int w = r.w > 0 ? r.w : outline.frame.texture->Width(), h = r.h > 0 ? r.h : outline.frame.texture->Height();
    // Opposite borders may not overlap, so each is at most half the art: a 64 x 200 frame gets
    // min(48, 32, 100) = 32.
    const int b = std::min({kOutlineBorderPixels, w / 2, h / 2});
    outline.border = {b, b, b, b};
    // About 98 pixels per unit, which makes a 48-pixel border 0.49 units wide.
    outline.frame.pixelsPerUnit = kOutlineBorderPixels / kOutlineBorderUnits;
    outline.size = size;
    return outline;
}

}  // namespace pm
