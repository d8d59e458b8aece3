/*
 * Copies JSON messages into typed request records and stops at the first member that is missing or
 * has the wrong type. ParseConfig and ParseSubmit read through small helpers that all fetch via
 * Member, so a missing member is reported in one way. Members that are not asked for are ignored,
 * except inside "achievement", where each value is checked.
 */
#include "server/RequestParser.h"

namespace pm::rewardd {
namespace {

using nlohmann::json;

// A message that is not an object has no members to find, so it fails here too. The result refers
// into the given object and must not outlive it.
const json& Member(const json& object, const char* name, const std::string& path) {
    auto it = object.find(name);
    if (it == object.end()) throw RequestError("missing member \"" + path + name + "\"");
    return *it;
}

std::string Text(const json& object, const char* name, const std::string& path = "") {
    const auto& value = Member(object, name, path);
    if (!value.is_string()) throw RequestError("member \"" + path + name + "\" must be text");
    return value.get<std::string>();
}

double Number(const json& object, const char* name, const std::string& path = "") {
    const auto& value = Member(object, name, path);
    // Integers pass as well and are converted to double; a number written as text is refused.
    if (!value.is_number()) throw RequestError("member \"" + path + name + "\" must be a number");
    return value.get<double>();
}

const json& Object(const json& object, const char* name) {
    const auto& value = Member(object, name, "");
    if (!value.is_object()) throw RequestError(std::string("member \"") + name + "\" must be an object");
    return value;
}

}  // namespace

ConfigRequest RequestParser::ParseConfig(const json& message) {
    ConfigRequest request;
    request.gameId = Text(message, "gameId");
    request.system = Text(message, "system");
    request.packageName = Text(message, "packageName");
    request.deviceId = Text(message, "deviceId");
    request.idfa = Text(message, "idfa");
    request.channel = Text(message, "channel");
    return request;
}

SubmitRequest RequestParser::ParseSubmit(const json& message) {
    SubmitRequest request;
    request.gameId = Text(message, "gameId");
    request.packageName = Text(message, "packageName");
    request.system = Text(message, "system");
    request.deviceId = Text(message, "deviceId");
    request.idfa = Text(message, "idfa");

    const auto& cash = Object(message, "cashInfo");
    // Prefixed to names in errors, so a missing amount is reported as "cashInfo.amount".
    const std::string path = "cashInfo.";
    request.cashInfo.amount = Number(cash, "amount", path);
    request.cashInfo.paypalAccount = Text(cash, "paypalAccount", path);
    request.cashInfo.email = Text(cash, "email", path);
    request.cashInfo.itemName = Text(cash, "itemName", path);
    request.cashInfo.itemValue = Number(cash, "itemValue", path);
    request.cashInfo.itemCurrency = Text(cash, "itemCurrency", path);

    const auto& achievement = Object(message, "achievement");
    // Text as the client writes it; numbers are let through, nesting is not.
    for (const auto& value : achievement) {
        // Refuses booleans, null, arrays and objects. An empty "achievement" passes.
        if (!value.is_string() && !value.is_number()) {
            throw RequestError("every member of \"achievement\" must be text or a number");
        }
    }
    // Kept as one compact JSON text, so the store needs no column per member.
    request.achievement = achievement.dump();
    return request;
}

}  // namespace pm::rewardd
