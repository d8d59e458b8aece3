#pragma once
// Places rectangles of given sizes into one small image without overlap (shelf packing).
#include <vector>

namespace pm {

struct PackSize {
    int w = 0, h = 0;
};

struct PackRect {
    int x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const PackRect&) const = default;
};

struct PackResult {
    int width = 0, height = 0;
    std::vector<PackRect> rects;  // in the order of the sizes given
};

class AtlasPacker {
public:
    // `padding` transparent pixels separate the rectangles from each other and from the image border, so
    // filtering never bleeds a neighbour in. Tries every image width up to `maxSize` and keeps the one with the
    // shortest longest side, then the smallest area. Throws std::runtime_error for an empty or non-positive size or when nothing fits in maxSize.
    static PackResult Pack(const std::vector<PackSize>& sizes, int padding, int maxSize);
};

}  // namespace pm
