#pragma once
// Rasterises styled text (lines, colour spans, outline) with SDL_ttf into straight-alpha RGBA surfaces.
#include "engine/core/Math.h"
#include "engine/scene/Components.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

struct SDL_Surface;
struct _TTF_Font;

namespace pm {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A piece of one line drawn in one colour.
struct TextRun {
    std::string text;
    Rgba color;
    bool operator==(const TextRun&) const = default;
};
using TextLine = std::vector<TextRun>;

struct TextStyle {
    int pixelSize = 40;
    Rgba color = Rgba::White();
    bool bold = false;
    int outline = 0;  // pixels
    Rgba outlineColor{0, 0, 0, 1};
    TextAlign align = TextAlign::Center;  // of the lines within the block
};

class TextRenderer {
public:
    // Reads both font files; throws std::runtime_error when one cannot be read.
    TextRenderer(const std::filesystem::path& regularFont, const std::filesystem::path& boldFont);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Splits the text into lines on '\n' and into runs on `<color=#RRGGBB>` / `<color=#RRGGBBAA>` ...
    // `</color>` (nestable); any other tag, and a closing tag with nothing open, stays literal text.
    static std::vector<TextLine> ParseMarkup(std::string_view text, Rgba baseColor);

    // The whole text block in RGBA32, or null when it has no visible extent.
    SurfacePtr Render(std::string_view text, const TextStyle& style);

    // Closes the font sizes no call has used for a while; call once per drawn frame.
    void EndFrame();
    size_t OpenFontCount() const { return _fonts.size(); }

private:
    struct OpenFont {
        _TTF_Font* font;
        uint64_t lastUsed;
    };
    _TTF_Font* Font(bool bold, int pixelSize, int outline);

    std::vector<unsigned char> _regular;
    std::vector<unsigned char> _bold;
    std::map<std::tuple<bool, int, int>, OpenFont> _fonts;
    uint64_t _frame = 0;
};

}  // namespace pm
