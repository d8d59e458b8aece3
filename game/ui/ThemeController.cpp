/*
 * Supplies block sprites from one atlas, two colours parsed from hex text, and the reaction to the
 * theme event. The atlas comes in through the preload or through the first sprite request,
 * whichever is sooner, and both routes end in Keep, so this object holds a single reference. The
 * constructor subscribes to the bus and the destructor unsubscribes and gives the atlas back, so
 * both the bus and the loader must outlive it.
 */
#include "game/ui/ThemeController.h"

#include "game/board/IScreen.h"
#include "game/shell/Events.h"

#include <optional>
#include <string_view>

namespace pm {
namespace {

constexpr const char* kAtlasBlock = "Dynamic/AtlasBlock";

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// "#RRGGBB" or "#RRGGBBAA".
std::optional<Rgba> ParseHtmlColor(std::string_view text) {
    // After this length check each digit pair read below is sure to exist.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    // Alpha starts at 255, so a colour without the AA pair is opaque.
    uint8_t bytes[4] = {0, 0, 0, 255};
    // Seven characters give three rounds (i = 0 to 2), nine give four, and the fourth overwrites
    // the alpha.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        auto high = HexDigit(text[1 + i * 2]), low = HexDigit(text[2 + i * 2]);
        if (!high || !low) return std::nullopt;
        // For example "2C" gives 2 * 16 + 12 = 44, and "FF" gives 255.
        bytes[i] = static_cast<uint8_t>(*high * 16 + *low);
    }
    return Rgba::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// White is the last resort when neither text parses, so callers get a colour in every case.
Rgba ColorOr(std::string_view text, std::string_view fallback) {
    if (auto color = ParseHtmlColor(text)) return *color;
    return ParseHtmlColor(fallback).value_or(Rgba::White());
}

}  // namespace

ThemeController::ThemeController(IGlobal& global, AssetLoader& vfs, EventBus& bus, ServiceRegistry& registry)
    : _global(global), _vfs(vfs), _bus(bus), _registry(registry) {
    _bus.Register(EventNames::U2GTheme, EventBus::kDefaultGroup, this, &ThemeController::OnThemeHandler);
}

ThemeController::~ThemeController() {
    _bus.Remove(EventNames::U2GTheme, EventBus::kDefaultGroup, this, &ThemeController::OnThemeHandler);
    if (_atlasBlock) _vfs.Release(kAtlasBlock);
}

// One reference is held for the whole game; a second load (on demand before the preload ended) gives its own back.
void ThemeController::Keep(std::shared_ptr<Atlas> atlas) {
    if (_atlasBlock) _vfs.Release(kAtlasBlock);
    else _atlasBlock = std::move(atlas);
}

Task<void> ThemeController::PreLoad() {
    co_await BindLifetime(_lifetime);
    auto load = _vfs.LoadAtlasAsync(kAtlasBlock);
    auto atlas = co_await load;
    Keep(std::move(atlas));
}

Rgba ThemeController::GetPositivesColor() { return ColorOr("#FFFFFF", "#323232"); }

Rgba ThemeController::GetNegativesColor() { return ColorOr("#FFFFFF", "#2C2C2C"); }

SpriteFrame ThemeController::GetBlockSpr(const std::string& name) {
    if (!_atlasBlock) Keep(_vfs.LoadAtlas(kAtlasBlock));
    return _atlasBlock->Get(name);
}

void ThemeController::OnThemeHandler(const std::any&) {
    // Must run before the next line, which reads the theme id again to pass it on.
    _global.ChangeTheme();
    if (auto* resolution = _registry.TryGet<IResolution>()) resolution->SetTheme(_global.ThemeId(), true);
}

}  // namespace pm
