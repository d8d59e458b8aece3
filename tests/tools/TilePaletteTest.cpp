#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(PM_SOURCE_DIR) + "/" + relative);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The "#rrggbb" colours in the first bracketed list that follows `opener`.
std::vector<std::string> ColoursAfter(const std::string& text, const std::string& opener, char close) {
    const size_t start = text.find(opener);
    if (start == std::string::npos) return {};
    const std::string list = text.substr(start, text.find(close, start) - start);
    std::vector<std::string> colours;
    const std::regex hex("#[0-9a-fA-F]{6}");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), hex); it != std::sregex_iterator(); ++it)
        colours.push_back(it->str());
    return colours;
}

// The block art is rendered from the build's colour table; it must stay the game's tile colour table.
TEST(TilePalette, ArtColoursAreTheGameTileColours) {
    const auto game = ColoursAfter(ReadSource("game/shell/Utils.h"), "Colors{", '}');
    const auto art = ColoursAfter(ReadSource("assets/CMakeLists.txt"), "set(PM_TILE_COLORS", ')');
    ASSERT_EQ(game.size(), 10u);
    EXPECT_EQ(art, game);
}

}  // namespace
