#pragma once
// Renders SVG text into an image of a given pixel size with librsvg.
#include "tools/artgen/CairoImage.h"

#include <string>

namespace pm {

class SvgRasterizer {
public:
    // The drawing's viewBox is fitted into width x height (aspect kept, centred). `baseDir` resolves relative
    // <image> references. Throws std::runtime_error with librsvg's message on malformed SVG.
    static CairoImage Render(const std::string& svgText, const std::string& baseDir, int width, int height);
};

}  // namespace pm
