/*
 * Turns text with colour, sprite and literal tags into one straight-alpha RGBA surface, and keeps
 * the opened fonts and sprite atlases between calls. Render drives the work: ParseMarkup splits
 * the text into lines of runs, Font and SpriteGlyph supply what draws them, the runs are measured,
 * and CompositeOver then lays each piece onto a shared block. Fonts read their bytes straight from
 * mapped files, so the mappings have to outlive them. Font stamps each use with the frame counter
 * that EndFrame advances, and EndFrame closes fonts by those stamps, so a font pointer should not
 * be kept past it.
 */
#include "engine/platform/TextRenderer.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace pm {
namespace {

// A font unused for this many drawn frames is closed again.
constexpr uint64_t kFontIdleFrames = 120;
// Each open font holds its own glyph cache; past this many, the least recently used are closed (never one
// used in the frame that just ended) and opened again when asked for.
constexpr size_t kMaxOpenFonts = 8;
// Sprite font "X" is the atlas "Fonts/X".
constexpr std::string_view kSpriteFontFolder = "Fonts/";
// Everything between these two is drawn as it stands.
constexpr std::string_view kNoParse = "<noparse>";
constexpr std::string_view kNoParseEnd = "</noparse>";

// Larger than any font we ship; a bigger file is not one of ours.
constexpr size_t kMaxFontBytes = size_t{64} << 20;

// Gives -1 for anything that is not a hex digit, which makes the colour tag as a whole be refused.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `<color=#RRGGBB>` or `<color=#RRGGBBAA>` at the start of `s`; returns the colour and the tag length.
std::optional<std::pair<Rgba, size_t>> OpeningColorTag(std::string_view s, float baseAlpha) {
    constexpr std::string_view kPrefix = "<color=#";
    if (!s.starts_with(kPrefix)) return std::nullopt;
    size_t close = s.find('>', kPrefix.size());
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view hex = s.substr(kPrefix.size(), close - kPrefix.size());
    // Six digits leave the alpha byte at its preset 255; eight digits overwrite it.
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    Rgba c = Rgba::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    // The tag's alpha scales the base alpha instead of replacing it, so faded text stays faded
    // inside tags: alpha byte 80 hex (128) with a base of 0.5 gives about 0.25.
    c.a *= baseAlpha;
    // The length counts the closing bracket too: with six digits the prefix takes 8 characters,
    // the bracket sits at index 14 and the length is 15.
    return std::pair{c, close + 1};
}

// Both views point into the parsed text and must be copied before that text goes away; `length`
// spans the whole tag, so the parser can step over it.
struct SpriteTag {
    std::string_view font;
    std::string_view name;
    size_t length;
};

// Reads `<sprite="Font" name="c">` at the start of `s`.
std::optional<SpriteTag> OpeningSpriteTag(std::string_view s) {
    constexpr std::string_view kPrefix = "<sprite=\"";
    constexpr std::string_view kName = "\" name=\"";
    constexpr std::string_view kEnd = "\">";
    if (!s.starts_with(kPrefix)) return std::nullopt;
    size_t fontEnd = s.find('"', kPrefix.size());
    if (fontEnd == std::string_view::npos || fontEnd == kPrefix.size()) return std::nullopt;
    if (!s.substr(fontEnd).starts_with(kName)) return std::nullopt;
    // kName begins with the quote that ends the font name, so adding its size to fontEnd lands on
    // the first character of the sprite name.
    size_t nameStart = fontEnd + kName.size();
    // Searching from the name's start lets a name be a quote or a '>' itself.
    size_t nameEnd = s.find(kEnd, nameStart);
    if (nameEnd == std::string_view::npos || nameEnd == nameStart) return std::nullopt;
    std::string_view name = s.substr(nameStart, nameEnd - nameStart);
    // Without this, a tag left unfinished could find its end on a later line and swallow the text
    // between.
    if (name.find('\n') != std::string_view::npos) return std::nullopt;
    // For font F and name c, the font ends at index 10, the name runs from 18 to 19, and two more
    // characters for the end give a length of 21.
    return SpriteTag{s.substr(kPrefix.size(), fontEnd - kPrefix.size()), name, nameEnd + kEnd.size()};
}

// Clamping first keeps the cast in range; adding a half rounds to nearest, so 0.5 becomes 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// Draws `src` over `dst` at (x, y) with straight-alpha "over", so partly covered pixels keep their colour
// (SDL's blend would darken them against the transparent block).
void CompositeOver(SDL_Surface* dst, SDL_Surface* src, int x, int y, float alphaScale) {
    // Owns the converted copy until the function returns, as `src` is then just a plain pointer
    // into it.
    SurfacePtr converted;
    if (src->format->format != SDL_PIXELFORMAT_ARGB8888) {
        converted.reset(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0));
        if (!converted) return;
        src = converted.get();
    }
    // The loops run over source pixels that land inside `dst`: with x = -3 they start at source
    // column 3, which falls on column 0. Where nothing overlaps, they do not run.
    int x0 = std::max(0, -x), y0 = std::max(0, -y);
    int x1 = std::min(src->w, dst->w - x), y1 = std::min(src->h, dst->h - y);
    for (int sy = y0; sy < y1; ++sy) {
        auto* srow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) + sy * src->pitch);
        auto* drow = static_cast<uint8_t*>(dst->pixels) + (sy + y) * dst->pitch;
        for (int sx = x0; sx < x1; ++sx) {
            uint32_t p = srow[sx];
            float sa = static_cast<float>(p >> 24) / 255.f * alphaScale;
            // Skipping uncovered pixels also keeps `oa` above zero for the division below.
            if (sa <= 0.f) continue;
            uint8_t* d = drow + (sx + x) * 4;
            float da = d[3] / 255.f;
            // Half-covered 255 over half-covered 0 gives an alpha of 0.75 and a colour of 127.5 /
            // 0.75 = 170. Dividing by the joint alpha is what keeps the result straight instead of
            // premultiplied.
            float oa = sa + da * (1.f - sa);
            float s[3] = {static_cast<float>((p >> 16) & 0xff), static_cast<float>((p >> 8) & 0xff),
                          static_cast<float>(p & 0xff)};
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * sa + d[c] * da * (1.f - sa)) / oa + 0.5f);
            d[3] = static_cast<uint8_t>(oa * 255.f + 0.5f);
        }
    }
}

// A frame's pixels scaled to w x h, straight alpha.
SurfacePtr ScaledFrame(const SpriteFrame& frame, int w, int h) {
    SDL_Surface* source = frame.texture->Surface();
    // A frame without a positive width and height stands for its whole texture.
    RectI r = frame.rect.w > 0 && frame.rect.h > 0 ? frame.rect : RectI{0, 0, source->w, source->h};
    // Scaling mixes neighbouring pixels, so it is done premultiplied; otherwise the hidden colour
    // of transparent pixels would show at the edges.
    SurfacePtr region = PremultipliedRegion(source, r);
    if (!region) return nullptr;
    if (region->w == w && region->h == h) {
        Unpremultiply(region.get());
        return region;
    }
    // The stretch needs both surfaces in the same 32-bit format, so this one matches what
    // PremultipliedRegion returns.
    SurfacePtr scaled(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!scaled || SDL_SoftStretchLinear(region.get(), nullptr, scaled.get(), nullptr) != 0) return nullptr;
    Unpremultiply(scaled.get());
    return scaled;
}

}  // namespace

void SurfaceDeleter::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

SurfacePtr PremultipliedRegion(SDL_Surface* source, const RectI& region) {
    // The size is cut to what is left of the source after the clamped corner: x = 90 and w = 20 in
    // a 100-pixel-wide source leaves w = 10. An empty result or a source in another format yields
    // null.
    int x0 = std::clamp(region.x, 0, source->w), y0 = std::clamp(region.y, 0, source->h);
    int w = std::clamp(region.w, 0, source->w - x0), h = std::clamp(region.h, 0, source->h - y0);
    if (w == 0 || h == 0 || source->format->format != SDL_PIXELFORMAT_RGBA32) return nullptr;
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!out) return nullptr;
    for (int y = 0; y < h; ++y) {
        const auto* in = static_cast<const uint8_t*>(source->pixels) + (y0 + y) * source->pitch + x0 * 4;
        auto* px = static_cast<uint8_t*>(out->pixels) + y * out->pitch;
        for (int x = 0; x < w; ++x, in += 4, px += 4) {
            uint32_t a = in[3];
            if (a == 255) {
                std::copy_n(in, 4, px);
                continue;
            }
            // Adding 127 rounds to nearest: 200 at alpha 128 becomes 25727 / 255 = 100.
            for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>((in[c] * a + 127) / 255);
            px[3] = static_cast<uint8_t>(a);
        }
    }
    return out;
}

// Works in place and expects four bytes a pixel with alpha last. Low bits lost in premultiplying
// do not come back: 100 at alpha 128 returns as 199, not 200.
void Unpremultiply(SDL_Surface* surface) {
    for (int y = 0; y < surface->h; ++y) {
        auto* px = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (uint8_t* end = px + surface->w * 4; px < end; px += 4) {
            uint32_t a = px[3];
            if (a == 0 || a == 255) continue;
            // A colour byte above its alpha would pass 255, such as 130 at alpha 128, which gives
            // 259; the cap stops it from wrapping round in the cast.
            for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::min(255u, (px[c] * 255u + a / 2) / a));
        }
    }
}

TextRenderer::FontFile::FontFile(const std::filesystem::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open font " + path.string());
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size <= 0 || static_cast<size_t>(info.st_size) > kMaxFontBytes) {
        // The destructor does not run when a constructor throws, so the descriptor has to be
        // closed here.
        close(fd);
        throw std::runtime_error("cannot read font " + path.string() + ": empty, unreadable or over 64 MiB");
    }
    _size = static_cast<size_t>(info.st_size);
    _data = mmap(nullptr, _size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (_data == MAP_FAILED) {
        _data = nullptr;
        throw std::runtime_error("cannot read font " + path.string());
    }
}

TextRenderer::FontFile::~FontFile() {
    if (_data) munmap(_data, _size);
}

TextRenderer::TextRenderer(const std::filesystem::path& regularFont, const std::filesystem::path& boldFont)
    : _regular(regularFont), _bold(boldFont) {
    // Both font files are already mapped here, so an unreadable one throws before SDL_ttf has been
    // started.
    if (TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init failed: ") + TTF_GetError());
}

TextRenderer::~TextRenderer() {
    // Fonts close before TTF_Quit, and also before the mapped files they read from, since members
    // are destroyed after this body.
    for (auto& [key, open] : _fonts) TTF_CloseFont(open.font);
    TTF_Quit();
}

std::vector<TextLine> TextRenderer::ParseMarkup(std::string_view text, Rgba baseColor) {
    // There is at least one line even for empty text, which Render relies on when it takes the
    // widest.
    std::vector<TextLine> lines(1);
    // A stack of open colours with the base colour at the bottom; the last entry applies to new
    // runs.
    std::vector<Rgba> colors{baseColor};
    // Extends the last run when it is text of the current colour, and otherwise starts a new one,
    // as after a sprite or a colour change.
    auto append = [&](std::string_view piece) {
        TextLine& line = lines.back();
        if (line.empty() || !line.back().spriteFont.empty() || !(line.back().color == colors.back()))
            line.push_back({"", colors.back()});
        line.back().text.append(piece);
    };
    // Text with no tags in it: only line breaks and tabs mean anything.
    auto appendLiteral = [&](std::string_view piece) {
        for (size_t at = 0; at < piece.size();) {
            size_t next = std::min(piece.find_first_of("\n\t", at), piece.size());
            append(piece.substr(at, next - at));
            if (next == piece.size()) return;
            if (piece[next] == '\n')
                lines.emplace_back();
            else
                append("    ");  // the font has no tab glyph; a tab reads as a wide gap
            at = next + 1;
        }
    };
    constexpr std::string_view kClose = "</color>";
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n' || c == '\t') {
            appendLiteral(text.substr(i, 1));
            ++i;
        } else if (c == '<' && text.substr(i).starts_with(kNoParse)) {
            size_t from = i + kNoParse.size();
            // Without a closing tag, the literal part runs to the end of the text.
            size_t end = std::min(text.find(kNoParseEnd, from), text.size());
            appendLiteral(text.substr(from, end - from));
            i = std::min(end + kNoParseEnd.size(), text.size());
        } else if (c == '<' && colors.size() > 1 && text.substr(i).starts_with(kClose)) {
            // Reached just while a colour tag is open, so the base colour is never popped; a stray
            // closing tag is drawn as text.
            colors.pop_back();
            i += kClose.size();
        } else if (auto tag = c == '<' ? OpeningColorTag(text.substr(i), baseColor.a) : std::nullopt) {
            colors.push_back(tag->first);
            i += tag->second;
        } else if (auto sprite = c == '<' ? OpeningSpriteTag(text.substr(i)) : std::nullopt) {
            // The run takes the current colour for the sake of its alpha, which fades the sprite
            // when it is drawn.
            lines.back().push_back({"", colors.back(), std::string(sprite->font), std::string(sprite->name)});
            i += sprite->length;
        } else {
            // Searching from i + 1 takes at least one character, so a '<' that opens no tag is
            // drawn and the loop still moves on.
            size_t next = text.find_first_of("\n<\t", i + 1);
            if (next == std::string_view::npos) next = text.size();
            append(text.substr(i, next - i));
            i = next;
        }
    }
    // A line break at the start of a piece appends nothing and can leave an empty run. The runs go
    // but the lines stay, so blank lines keep their height.
    for (auto& line : lines)
        std::erase_if(line, [](const TextRun& r) { return r.text.empty() && r.spriteFont.empty(); });
    return lines;
}

// Wrapping the text as a whole would not do, because a closing tag inside it would end the literal
// part early.
std::string TextRenderer::Literal(std::string_view text) {
    // Only a '<' can start a tag, so each one alone is kept from being read as one.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out.append(kNoParse).append("<").append(kNoParseEnd);
        else
            out.push_back(c);
    }
    return out;
}

// Remembered failures are cleared too, so the new resolver is asked again for fonts the old one
// could not give.
void TextRenderer::SetSpriteFontResolver(SpriteFontResolver resolver) {
    _spriteFontResolver = std::move(resolver);
    _spriteFonts.clear();
    _missingGlyphs.clear();
}

// The returned frame lives in the cached atlas, so it should not be kept across
// SetSpriteFontResolver.
const SpriteFrame* TextRenderer::SpriteGlyph(const std::string& font, const std::string& name) {
    auto it = _spriteFonts.find(font);
    if (it == _spriteFonts.end()) {
        std::shared_ptr<Atlas> atlas;
        std::string key = std::string(kSpriteFontFolder) + font;
        if (!_spriteFontResolver) {
            Log::Error("no sprite fonts to draw {} with", key);
        } else {
            try {
                atlas = _spriteFontResolver(key);
                if (!atlas) Log::Error("sprite font {} not found", key);
            } catch (const std::exception& e) {
                Log::Error("cannot load sprite font {}: {}", key, e.what());
            }
        }
        // A null atlas is stored as well, so a font that failed is neither loaded nor logged again
        // on each draw.
        it = _spriteFonts.emplace(font, std::move(atlas)).first;
    }
    if (!it->second) return nullptr;
    auto frame = it->second->Frames().find(name);
    if (frame != it->second->Frames().end() && frame->second) return &frame->second;
    // The insert succeeds just the first time for a font and name, which limits the log to one
    // line per missing sprite.
    if (_missingGlyphs.emplace(font, name).second)
        Log::Error("sprite font {}{} has no sprite {}", kSpriteFontFolder, font, name);
    return nullptr;
}

// Size is not part of the key: asking for another size resizes the same font, and a pointer
// returned earlier for that weight and outline changes with it.
_TTF_Font* TextRenderer::Font(bool bold, int pixelSize, int outline) {
    auto key = std::pair{bold, outline};
    auto it = _fonts.find(key);
    if (it == _fonts.end()) {
        const FontFile& data = bold ? _bold : _regular;
        // The 1 hands the stream to SDL_ttf to free; the bytes stay with FontFile. The 64 MiB
        // limit keeps the size within an int.
        TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(data.Data(), static_cast<int>(data.Size())), 1, pixelSize);
        if (!font) {
            Log::Error("cannot open the font at {} px: {}", pixelSize, TTF_GetError());
            return nullptr;
        }
        if (outline > 0) TTF_SetFontOutline(font, outline);
        it = _fonts.emplace(key, OpenFont{font, pixelSize, _frame}).first;
    }
    OpenFont& open = it->second;
    open.lastUsed = _frame;
    if (open.pixelSize != pixelSize) {
        if (TTF_SetFontSize(open.font, pixelSize) != 0) {
            Log::Error("cannot set the font to {} px: {}", pixelSize, TTF_GetError());
            // Dropping the font lets the next call open a fresh one instead of going on with one
            // whose size is in doubt.
            TTF_CloseFont(open.font);
            _fonts.erase(it);
            return nullptr;
        }
        open.pixelSize = pixelSize;
    }
    return open.font;
}

SurfacePtr TextRenderer::Render(std::string_view text, const TextStyle& style) {
    if (style.pixelSize < 1 || text.empty()) return nullptr;
    std::vector<TextLine> lines = ParseMarkup(text, style.color);
    TTF_Font* glyphs = Font(style.bold, style.pixelSize, 0);
    if (!glyphs) return nullptr;
    // If the outlined font cannot be had, the text is still drawn, without outline or padding.
    TTF_Font* outlined = style.outline > 0 ? Font(style.bold, style.pixelSize, style.outline) : nullptr;
    int pad = outlined ? style.outline : 0;

    // Inline sprites stand as tall as a line, keeping their aspect.
    int lineHeight = TTF_FontHeight(glyphs);
    // Sprites and widths are indexed like `lines`, by line and run, with a null sprite for text,
    // so drawPass needs no second measuring or lookup.
    std::vector<std::vector<const SpriteFrame*>> sprites(lines.size());
    std::vector<std::vector<int>> runWidths(lines.size());
    std::vector<int> lineWidths(lines.size(), 0);
    for (size_t l = 0; l < lines.size(); ++l) {
        for (const auto& run : lines[l]) {
            int w = 0;
            const SpriteFrame* sprite = nullptr;
            if (!run.spriteFont.empty()) {
                sprite = SpriteGlyph(run.spriteFont, run.spriteName);
                if (sprite) {
                    const RectI& r = sprite->rect;
                    int fw = r.w > 0 ? r.w : sprite->texture->Width(), fh = r.h > 0 ? r.h : sprite->texture->Height();
                    // A 32 x 16 frame on a 20-pixel line becomes 40 wide. A missing sprite keeps
                    // width 0 and takes no room.
                    if (fh > 0) w = static_cast<int>(std::lround(static_cast<double>(fw) * lineHeight / fh));
                }
            } else {
                TTF_SizeUTF8(glyphs, run.text.c_str(), &w, nullptr);
            }
            sprites[l].push_back(sprite);
            runWidths[l].push_back(w);
            lineWidths[l] += w;
        }
    }
    int maxWidth = *std::max_element(lineWidths.begin(), lineWidths.end());
    if (maxWidth <= 0) return nullptr;
    int skip = TTF_FontLineSkip(glyphs);
    // The last line counts its full height and the others the line skip: three lines with skip 22,
    // height 20 and pad 2 give 44 + 20 + 4 = 68.
    int height = static_cast<int>(lines.size() - 1) * skip + TTF_FontHeight(glyphs) + 2 * pad;
    SurfacePtr block(SDL_CreateRGBSurfaceWithFormat(0, maxWidth + 2 * pad, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!block) return nullptr;

    // With a `passColor`, all text takes that one colour and sprites are left out; that is the
    // outline pass. Without it, runs use their own colours.
    auto drawPass = [&](TTF_Font* font, std::optional<Rgba> passColor, int offset) {
        for (size_t l = 0; l < lines.size(); ++l) {
            int x = 0;
            if (style.align == TextAlign::Center) x = (maxWidth - lineWidths[l]) / 2;
            if (style.align == TextAlign::Right) x = maxWidth - lineWidths[l];
            int y = static_cast<int>(l) * skip;
            for (size_t r = 0; r < lines[l].size(); ++r) {
                if (!lines[l][r].spriteFont.empty()) {
                    // Sprites keep their own colours and get no outline.
                    const SpriteFrame* sprite = sprites[l][r];
                    if (sprite && !passColor && runWidths[l][r] > 0) {
                        SurfacePtr piece = ScaledFrame(*sprite, runWidths[l][r], lineHeight);
                        if (piece) CompositeOver(block.get(), piece.get(), x + offset, y + offset, lines[l][r].color.a);
                    }
                    // The position advances even when the sprite is not drawn, so text after it
                    // lines up in both passes.
                    x += runWidths[l][r];
                    continue;
                }
                Rgba c = passColor.value_or(lines[l][r].color);
                // Glyphs are rendered opaque because CompositeOver applies the colour's alpha;
                // passing it here too would apply it twice.
                SDL_Color fg{ToByte(c.r), ToByte(c.g), ToByte(c.b), 255};
                SurfacePtr piece(TTF_RenderUTF8_Blended(font, lines[l][r].text.c_str(), fg));
                if (piece) CompositeOver(block.get(), piece.get(), x + offset, y + offset, c.a);
                // Advances by the width measured with the plain font, since outlined pieces are
                // wider and would drift away from the fill.
                x += runWidths[l][r];
            }
        }
    };
    // The outline goes down first so the fill covers its inside. Outlined glyphs reach `pad`
    // pixels further on each side, so they start at 0 and the fill at `pad`.
    if (outlined) drawPass(outlined, style.outlineColor, 0);
    drawPass(glyphs, std::nullopt, pad);
    return block;
}

void TextRenderer::EndFrame() {
    uint64_t ended = _frame++;
    std::erase_if(_fonts, [&](auto& entry) {
        // A font last used in frame 10 is kept until the counter reaches 131, after 120 frames
        // without use.
        if (entry.second.lastUsed + kFontIdleFrames >= _frame) return false;
        TTF_CloseFont(entry.second.font);
        return true;
    });
    if (_fonts.size() <= kMaxOpenFonts) return;
    // Fonts stamped in the frame just ended are left out, so more than kMaxOpenFonts stay open
    // when one frame needs them.
    std::vector<std::pair<uint64_t, std::pair<bool, int>>> older;
    for (const auto& [key, open] : _fonts)
        if (open.lastUsed < ended) older.emplace_back(open.lastUsed, key);
    // The pairs sort by last use first, so the longest unused fonts are closed first, until the
    // count is back at the limit.
    std::sort(older.begin(), older.end());
    for (const auto& [used, key] : older) {
        if (_fonts.size() <= kMaxOpenFonts) break;
        auto it = _fonts.find(key);
        TTF_CloseFont(it->second.font);
        _fonts.erase(it);
    }
}

}  // namespace pm
