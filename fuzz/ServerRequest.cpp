/*
 * Turns the input into a JSON object and gives it to both request parsers, accepting RequestError
 * as the one proper way to refuse.
 */
#include "fuzz/FuzzTargets.h"
#include "server/RequestParser.h"

#include <nlohmann/json.hpp>

namespace pm::fuzz {

// The server reads a request only after its decoder has made a JSON object of it.
std::optional<std::string> ServerRequest(std::string_view input) {
    // With exceptions switched off, bad text gives a discarded value, which the object check then
    // filters out.
    nlohmann::json message = nlohmann::json::parse(input, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    try {
        // Separate try blocks let the submit parser run even after the configuration parser
        // refuses.
        try {
            rewardd::RequestParser::ParseConfig(message);
        } catch (const rewardd::RequestError&) {
        }
        try {
            auto submit = rewardd::RequestParser::ParseSubmit(message);
            if (!nlohmann::json::parse(submit.achievement, nullptr, false).is_object())
                return "the kept achievement text is not a JSON object";
        } catch (const rewardd::RequestError&) {
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string("an exception other than RequestError escaped: ") + e.what();
    }
}

}  // namespace pm::fuzz
