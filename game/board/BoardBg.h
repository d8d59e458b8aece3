#pragma once
// The board's backdrop on an instance of "Game/board_outline": the outline panel and its checkerboard of cells.
#include "engine/scene/Node.h"
#include "game/board/Bounds.h"

namespace pm {

class BoardBg {
public:
    // The outline art is nine-sliced to the board's size: its borders keep this many pixels, drawn this wide
    // in world units (the corner tiles' rounding).
    static constexpr int kOutlineBorderPixels = 48;
    static constexpr float kOutlineBorderUnits = 0.49f;
    static constexpr float kTileScale = 0.8823529f;

    // `root` is the template's instance and must outlive the backdrop.
    explicit BoardBg(Node& root);

    Node& Root() const { return _root; }
    // Lays the backdrop out for `row` rows and `col` columns over the view box; once per game.
    void Init(int row, int col, Bounds view);

private:
    // A template sprite's look, kept by value: sprites are bound to their nodes and cannot be copied.
    struct SpriteLook {
        explicit SpriteLook(const Sprite& s);
        void ApplyTo(Sprite& s) const;

        SpriteFrame frame;
        Rgba color;
        bool grey, hasGreyEffect, raycastTarget, flipX, flipY;
        Vec2 size;
        SliceBorder border;
    };

    // The outline art nine-sliced to the box's size. The renderer bakes it into one face at the density it is
    // drawn at, so the translucent panel has no seams and costs no more pixels than it covers.
    SpriteLook SlicedOutline(Vec2 size) const;

    Node& _root;
    Node& _outline;
    SpriteLook _outlineArt;
    SpriteLook _sprGreen1;
    SpriteLook _sprGreen2;
    Vec3 _leftTopPos;
};

}  // namespace pm
