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

Sprite SpriteOf(Node& root, const char* name) {
    Node& child = Child(root, name);
    if (!child.GetSprite()) throw std::logic_error(std::string("board outline child \"") + name + "\" has no sprite");
    return *child.GetSprite();
}

}  // namespace

BoardBg::BoardBg(Node& root)
    : _root(root),
      _outline(Child(root, "Outline")),
      _outlineArt(SpriteOf(root, "OutlineArt")),
      _sprGreen1(SpriteOf(root, "TileCorner")),
      _sprGreen2(SpriteOf(root, "Tile")) {}

void BoardBg::Init(int row, int col, Bounds view) {
    _root.SetPosition({view.center.x, view.center.y, view.center.z + 1.f});
    _outline.AddSprite() = SlicedOutline(view.size.XY());
    _leftTopPos = {-view.size.x / 2, view.size.y / 2, 0};

    for (int r = 0; r < row; ++r) {
        for (int c = 0; c < col; ++c) {
            Node& tile = _root.AddChild(fmt::format("{}_{}", c, r));
            tile.SetPosition(_leftTopPos + Vec3{c * GameConst::NodeWidth + GameConst::HalfNodeWidth,
                                               -(r * GameConst::NodeHeight + GameConst::HalfNodeHeight), 0});
            tile.SetScale({kTileScale, kTileScale, 1});
            Sprite& sprite = tile.AddSprite();
            if ((c + r) % 2 != 0) {
                // The backdrop shows through the other cells.
                sprite = _sprGreen2;
                tile.SetActive(false);
                continue;
            }
            const bool left = c == 0, right = c == col - 1, top = r == 0, bottom = r == row - 1;
            if ((left || right) && (top || bottom)) {
                sprite = _sprGreen1;
                sprite.flipX = right;
                sprite.flipY = bottom;
            } else {
                sprite = _sprGreen2;
            }
        }
    }
}

Sprite BoardBg::SlicedOutline(Vec2 size) const {
    Sprite outline = _outlineArt;
    if (!outline.frame) return outline;
    const RectI& r = outline.frame.rect;
    const int w = r.w > 0 ? r.w : outline.frame.texture->Width(), h = r.h > 0 ? r.h : outline.frame.texture->Height();
    const int b = std::min({kOutlineBorderPixels, w / 2, h / 2});
    outline.border = {b, b, b, b};
    outline.frame.pixelsPerUnit = kOutlineBorderPixels / kOutlineBorderUnits;
    outline.size = size;
    return outline;
}

}  // namespace pm
