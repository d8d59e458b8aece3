#pragma once
// Rasterises styled text (lines, colour spans, inline sprites, outline) with SDL_ttf into straight-alpha
// RGBA surfaces.
#include "engine/core/Math.h"
#include "engine/scene/Components.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SDL_Surface;
struct _TTF_Font;

namespace pm {

class Atlas;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A region of an RGBA32 surface with its colours premultiplied by alpha, so that stretching it does not
// bleed the colour of transparent pixels into the edges; null when the copy cannot be made.
SurfacePtr PremultipliedRegion(SDL_Surface* source, const RectI& region);
// Turns a premultiplied RGBA32 surface back into straight alpha.
void Unpremultiply(SDL_Surface* surface);

// Finds the sprite atlas of an asset key such as "Fonts/char_spin"; null (or a throw) when there is none.
using SpriteFontResolver = std::function<std::shared_ptr<Atlas>(const std::string& key)>;

// A piece of one line drawn in one colour, or one inline sprite when `spriteFont` is set.
struct TextRun {
    std::string text;
    Rgba color;
    std::string spriteFont{};
    std::string spriteName{};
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
    // `</color>` (nestable) and `<sprite="Font" name="c">`; any other tag, and a closing tag with nothing
    // open, stays literal text, as does everything between `<noparse>` and `</noparse>` (or the end).
    static std::vector<TextLine> ParseMarkup(std::string_view text, Rgba baseColor);
    // The text as markup that draws it exactly as it stands, tags and all: for what a player typed.
    static std::string Literal(std::string_view text);

    // Where inline sprites come from: the sprite font "Font" is the atlas of key "Fonts/Font". Each font is
    // asked for once and kept; without a resolver inline sprites take no room and draw nothing.
    void SetSpriteFontResolver(SpriteFontResolver resolver);

    // The whole text block in RGBA32, or null when it has no visible extent.
    SurfacePtr Render(std::string_view text, const TextStyle& style);

    // Closes the fonts no call has used for a while; call once per drawn frame.
    void EndFrame();
    size_t OpenFontCount() const { return _fonts.size(); }

private:
    // One per weight and outline: a text at a new size resizes it, which costs far less than opening the
    // face and its shaping tables again for every size a scale tween passes through.
    struct OpenFont {
        _TTF_Font* font;
        int pixelSize;
        uint64_t lastUsed;
    };
    _TTF_Font* Font(bool bold, int pixelSize, int outline);
    // The frame of an inline sprite, or null (reported once) when its font or name is unknown.
    const SpriteFrame* SpriteGlyph(const std::string& font, const std::string& name);

    // A font file mapped read only: its pages are the page cache's, read in as glyphs need them, rather
    // than a copy on the heap.
    class FontFile {
    public:
        explicit FontFile(const std::filesystem::path& path);
        ~FontFile();
        FontFile(const FontFile&) = delete;
        FontFile& operator=(const FontFile&) = delete;
        const void* Data() const { return _data; }
        size_t Size() const { return _size; }

    private:
        void* _data = nullptr;
        size_t _size = 0;
    };

    FontFile _regular;
    FontFile _bold;
    std::map<std::pair<bool, int>, OpenFont> _fonts;  // by (bold, outline)
    uint64_t _frame = 0;
    SpriteFontResolver _spriteFontResolver;
    // Null for a font that failed to load.
    std::map<std::string, std::shared_ptr<Atlas>> _spriteFonts;
    std::set<std::pair<std::string, std::string>> _missingGlyphs;
};

}  // namespace pm
