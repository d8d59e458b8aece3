#pragma once
// One connection line between two path cells: a stretchable sprite on an instance of "Game/Line".
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace pm {

class Line {
public:
    static constexpr float kStraightLength = 2.13f;
    static constexpr float kDiagonalLength = 2.9f;

    // `root` carries the line's sprite and must outlive the view.
    explicit Line(Node& root);

    Node& Root() const { return _root; }
    // Lays the line from start to end; the colour is not applied, lines keep the template's colour.
    void Show(Rgba color, Vec3 start, Vec3 end);

private:
    Node& _root;
    Sprite& _line;
};

}  // namespace pm
