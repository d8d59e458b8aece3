/*
 * Loads the sprites' PNGs, has their sizes packed, paints each picture at its rect and writes the
 * atlas, then the index. The vectors sprites, images, sizes and packed.rects run in parallel, so
 * one i means the same sprite in all of them. Duplicate names, unreadable pictures and sets that
 * do not fit throw before either output file is touched.
 */
#include "tools/artgen/AtlasBuilder.h"

#include "tools/artgen/AtlasPacker.h"
#include "tools/artgen/CairoImage.h"

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <stdexcept>

namespace pm {

void AtlasBuilder::Build(const std::vector<AtlasSprite>& sprites, const std::string& pngOut,
                         const std::string& jsonOut, const std::string& imageName, int padding, int maxSize) {
    std::set<std::string> names;
    std::vector<CairoImage> images;
    std::vector<PackSize> sizes;
    for (const AtlasSprite& sprite : sprites) {
        // A repeated name would replace the first sprite's index entry while both pictures took up
        // room.
        if (!names.insert(sprite.name).second) throw std::runtime_error("sprite name used twice: " + sprite.name);
        images.push_back(CairoImage::LoadPng(sprite.pngPath));
        sizes.push_back({images.back().Width(), images.back().Height()});
    }
    const PackResult packed = AtlasPacker::Pack(sizes, padding, maxSize);

    CairoImage atlas(packed.width, packed.height);
    cairo_t* cr = cairo_create(atlas.Surface());
    nlohmann::ordered_json index{{"image", imageName}, {"sprites", nlohmann::ordered_json::object()}};
    for (size_t i = 0; i < sprites.size(); ++i) {
        const PackRect& r = packed.rects[i];
        // The offset moves the picture's top left corner to the rect, and the rectangle limits the
        // fill to it, so the padding stays transparent.
        cairo_set_source_surface(cr, images[i].Surface(), r.x, r.y);
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_fill(cr);
        index["sprites"][sprites[i].name] = {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h},
                                             {"pivotX", 0.5}, {"pivotY", 0.5}};
    }
    cairo_destroy(cr);
    atlas.WritePng(pngOut);

    std::ofstream json(jsonOut, std::ios::trunc);
    json << index.dump(2) << '\n';
    // A failed open leaves the stream in a failed state too, so this check after the write covers
    // both.
    if (!json) throw std::runtime_error("cannot write " + jsonOut);
}

}  // namespace pm
