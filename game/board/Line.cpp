#include "game/board/Line.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pm {
namespace {

Sprite& LineSprite(Node& root) {
    if (!root.GetSprite()) throw std::logic_error("line template \"" + root.Name() + "\" has no sprite");
    return *root.GetSprite();
}

}  // namespace

Line::Line(Node& root) : _root(root), _line(LineSprite(root)) {}

void Line::Show(Rgba, Vec3 start, Vec3 end) {
    const Vec3 direction = end - start;
    const float angle = std::atan2(direction.y, direction.x) * 180.f / std::numbers::pi_v<float>;
    _root.SetPosition(Lerp(start, end, 0.5f));
    _root.SetRotation({0, 0, angle});
    // Cells are 1.8 apart straight and about 2.55 diagonally; both lengths reach into the two tiles.
    const float offDiagonal = std::abs(std::remainder(angle, 90.f));
    _line.SetSize({std::abs(offDiagonal - 45.f) < 1.f ? kDiagonalLength : kStraightLength, _line.Size().y});
}

}  // namespace pm
