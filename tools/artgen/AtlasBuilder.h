#pragma once
// Packs named PNG sprites into one atlas PNG plus the JSON index the engine's asset loader reads.
#include <string>
#include <vector>

namespace pm {

struct AtlasSprite {
    std::string name;
    std::string pngPath;
};

class AtlasBuilder {
public:
    // Writes `pngOut` and `jsonOut`: {"image": imageName, "sprites": {name: {x, y, w, h, pivotX, pivotY}}}, pixel
    // rects from the top left, pivots centred, sprites in the order given. Duplicate names throw.
    static void Build(const std::vector<AtlasSprite>& sprites, const std::string& pngOut, const std::string& jsonOut,
                      const std::string& imageName, int padding, int maxSize);
};

}  // namespace pm
