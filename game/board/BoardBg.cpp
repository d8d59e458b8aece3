#include "game/board/BoardBg.h"

#include "game/shell/GameConst.h"

#include <SDL.h>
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
    _root.position = {view.center.x, view.center.y, view.center.z + 1.f};
    Sprite& outline = _outline.AddSprite();
    outline = _outlineArt;
    outline.frame = SliceOutline(view.size.XY());
    outline.size = view.size.XY();
    _leftTopPos = {-view.size.x / 2, view.size.y / 2, 0};

    for (int r = 0; r < row; ++r) {
        for (int c = 0; c < col; ++c) {
            Node& tile = _root.AddChild(fmt::format("{}_{}", c, r));
            tile.position = _leftTopPos + Vec3{c * GameConst::NodeWidth + GameConst::HalfNodeWidth,
                                              -(r * GameConst::NodeHeight + GameConst::HalfNodeHeight), 0};
            tile.scale = {kTileScale, kTileScale, 1};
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

SpriteFrame BoardBg::SliceOutline(Vec2 size) const {
    const SpriteFrame& art = _outlineArt.frame;
    if (!art) return {};
    const RectI src =
        art.rect.w > 0 && art.rect.h > 0 ? art.rect : RectI{0, 0, art.texture->Width(), art.texture->Height()};
    const int b = std::min({kOutlineBorderPixels, src.w / 2, src.h / 2});
    const float ppu = kOutlineBorderPixels / kOutlineBorderUnits;
    const int w = std::max(2 * b, static_cast<int>(std::lround(size.x * ppu)));
    const int h = std::max(2 * b, static_cast<int>(std::lround(size.y * ppu)));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) throw std::runtime_error(std::string("cannot make the board outline: ") + SDL_GetError());
    SDL_Surface* source = art.texture->Surface();
    SDL_BlendMode previous;
    SDL_GetSurfaceBlendMode(source, &previous);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);  // copy the pixels, alpha included
    // Corners 1:1, edges stretched along themselves, the middle both ways.
    const int srcX[3] = {src.x, src.x + b, src.x + src.w - b};
    const int srcW[3] = {b, src.w - 2 * b, b};
    const int srcY[3] = {src.y, src.y + b, src.y + src.h - b};
    const int srcH[3] = {b, src.h - 2 * b, b};
    const int dstX[3] = {0, b, w - b};
    const int dstW[3] = {b, w - 2 * b, b};
    const int dstY[3] = {0, b, h - b};
    const int dstH[3] = {b, h - 2 * b, b};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            SDL_Rect from{srcX[col], srcY[row], srcW[col], srcH[row]};
            SDL_Rect to{dstX[col], dstY[row], dstW[col], dstH[row]};
            if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) continue;
            SDL_BlitScaled(source, &from, out, &to);
        }
    }
    SDL_SetSurfaceBlendMode(source, previous);
    SpriteFrame frame;
    frame.texture = std::make_shared<Texture>(art.texture->Key() + "#board", out);
    frame.rect = {0, 0, w, h};
    frame.pixelsPerUnit = ppu;
    frame.name = art.name;
    return frame;
}

}  // namespace pm
