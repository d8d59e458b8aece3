/*
 * Lays the sprites out on shelves at each width from the narrowest possible up to the limit and
 * keeps the best layout. The placing order, tallest first, is worked out once as a list of
 * indices, so sizes stays untouched and each rect is stored under its sprite's own index. One
 * rects buffer is overwritten at each width and copied only when the layout wins.
 */
#include "tools/artgen/AtlasPacker.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace pm {

namespace {

// Fills shelves left to right in `order`; returns the image height needed at this width.
int PlaceOnShelves(const std::vector<PackSize>& sizes, const std::vector<size_t>& order, int width, int padding,
                   std::vector<PackRect>& rects) {
    int x = padding, y = padding, shelfHeight = 0;
    for (size_t index : order) {
        const PackSize& s = sizes[index];
        // The first sprite of a shelf is placed without a width check, which avoids empty shelves.
        // With width 206, padding 2 and 100-pixel tiles, the second tile at x = 104 just fits (104
        // + 100 + 2 = 206); the third would start at 206 and wraps to x = 2, y = 104.
        if (x > padding && x + s.w + padding > width) {
            y += shelfHeight + padding;
            x = padding;
            shelfHeight = 0;
        }
        rects[index] = {x, y, s.w, s.h};
        x += s.w + padding;
        shelfHeight = std::max(shelfHeight, s.h);
    }
    return y + shelfHeight + padding;
}

}  // namespace

PackResult AtlasPacker::Pack(const std::vector<PackSize>& sizes, int padding, int maxSize) {
    if (sizes.empty()) throw std::runtime_error("nothing to pack");
    int widest = 0;
    for (const PackSize& s : sizes) {
        if (s.w <= 0 || s.h <= 0) throw std::runtime_error("sprite sizes must be positive");
        widest = std::max(widest, s.w);
    }
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Tallest first means a shelf's first sprite sets its height. Wider ones win ties, and the
    // stable sort keeps equal sizes in the order given.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return sizes[a].h != sizes[b].h ? sizes[a].h > sizes[b].h : sizes[a].w > sizes[b].w;
    });

    PackResult best;
    long bestArea = 0;
    std::vector<PackRect> rects(sizes.size());
    // Starting here guarantees that the widest sprite fits on a shelf, which PlaceOnShelves()
    // relies on.
    for (int width = widest + 2 * padding; width <= maxSize; ++width) {
        const int height = PlaceOnShelves(sizes, order, width, padding, rects);
        if (height > maxSize) continue;
        const long area = static_cast<long>(width) * height;
        // The longest side decides (textures have a side limit and squarish ones waste least); then the area.
        const int side = std::max(width, height), bestSide = std::max(best.width, best.height);
        // Empty rects mean that no layout was kept yet. The comparisons are strict, so on a full
        // tie the narrower image, tried first, stays.
        const bool better = best.rects.empty() || side < bestSide || (side == bestSide && area < bestArea);
        if (better) {
            best = {width, height, rects};
            bestArea = area;
        }
    }
    if (best.rects.empty()) throw std::runtime_error("sprites do not fit in " + std::to_string(maxSize) + " px");
    return best;
}

}  // namespace pm
