#include "fuzz/FuzzTargets.h"
#include "game/shell/Settings.h"

namespace pm::fuzz {

// A bad file is a SettingsError naming the file; anything else that escapes ends the game with another
// message than the one its command line promises.
std::optional<std::string> SettingsFile(std::string_view input) {
    try {
        Settings settings = Settings::Parse(std::string(input), "settings.json");
        if (settings.rewardKey.size() != 16) return "a reward key of another length than 16 was accepted";
        return std::nullopt;
    } catch (const SettingsError& e) {
        if (std::string_view(e.what()).find("settings.json") == std::string_view::npos)
            return std::string("the error does not name the file: ") + e.what();
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string("an exception other than SettingsError escaped: ") + e.what();
    }
}

}  // namespace pm::fuzz
