/*
 * Parses the input as a configuration and checks that a refused one lists no currencies and that
 * each currency is filed once, under its own name.
 */
#include "fuzz/FuzzTargets.h"
#include "game/rewardclient/RdmConfigManager.h"

#include <set>

namespace pm::fuzz {

std::optional<std::string> ConfigReply(std::string_view input) {
    try {
        auto config = RdmNS::RdmConfigManager::Parse(std::string(input));
        // Getting no configuration is a valid answer to bad input, so there is nothing further to
        // check.
        if (!config) return std::nullopt;
        if (!config->isSuccess && !config->currencyMap.empty()) return "a refused configuration has currencies";
        std::set<std::string> names;
        for (const auto& [name, currency] : config->currencyMap) {
            if (name != currency.currency) return "currency \"" + name + "\" is filed under another name";
            if (!names.insert(name).second) return "currency \"" + name + "\" appears twice";
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string("an exception escaped: ") + e.what();
    }
}

}  // namespace pm::fuzz
