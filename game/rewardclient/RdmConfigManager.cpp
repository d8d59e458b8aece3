/*
 * Fetches the reward configuration, turns its JSON into an RdmConfig and keeps the last usable
 * reply on disk. The helpers descend from ParseReply to currencies, items and rules and throw
 * ParseError at the first bad member; Parse catches it, so one bad member rejects the whole text.
 * Run tries the server first and the cache file second in each round, and waits only when both
 * gave nothing. Cached text goes through the same Parse as a fresh reply, and finish is called at
 * whichever step ends the loop.
 */
#include "game/rewardclient/RdmConfigManager.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/io/Files.h"
#include "game/rewardclient/RdmBase.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <system_error>

namespace pm::RdmNS {
namespace {

using Json = nlohmann::json;

class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Returns a reference into the document, so the Json must outlive it. find() on a value that is
// not an object gives end(), which is reported as a missing member.
const Json& Member(const Json& object, const char* name, const std::string& where) {
    auto found = object.find(name);
    if (found == object.end()) throw ParseError("missing \"" + std::string(name) + "\" in " + where);
    return *found;
}

std::string Text(const Json& object, const char* name, const std::string& where) {
    const Json& value = Member(object, name, where);
    if (!value.is_string()) throw ParseError("\"" + std::string(name) + "\" in " + where + " is not text");
    return value.get<std::string>();
}

// A member that is absent or not text reads as empty and does not reject the configuration, unlike
// Text.
std::string OptionalText(const Json& object, const char* name) {
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

const Json& Array(const Json& object, const char* name, const std::string& where) {
    const Json& value = Member(object, name, where);
    if (!value.is_array()) throw ParseError("\"" + std::string(name) + "\" in " + where + " is not an array");
    return value;
}

const Json& Object(const Json& value, const std::string& where) {
    if (!value.is_object()) throw ParseError(where + " is not an object");
    return value;
}

// The RdmBase parsers throw std::invalid_argument, which Parse does not catch, so it is rethrown
// as a ParseError that also names the place.
template <class T, class F>
T Number(const std::string& text, const std::string& where, F parse) {
    try {
        return parse(text);
    } catch (const std::invalid_argument& e) {
        throw ParseError(std::string(e.what()) + " in " + where);
    }
}

PickCondition ToPickCondition(const std::string& text) {
    if (text == "direct") return PickCondition::direct;
    if (text == "double") return PickCondition::doubleRule;
    if (text == "nopop") return PickCondition::nopop;
    // Any other text, including a different letter case, counts as ad instead of being an error.
    return PickCondition::ad;
}

RdmItem ParseItem(const Json& json, const std::string& currency, const std::string& where) {
    Object(json, where);
    RdmItem item;
    item.currency = currency;
    item.name = Text(json, "item_name", where);
    // Numbers are expected as JSON text: "0.5" is read, while a bare 0.5 is rejected by Text.
    item.value = Number<float>(Text(json, "value", where), where, RdmBase::ParseFloat);
    size_t index = 0;
    for (const auto& c : Array(json, "item_conditions", where)) {
        std::string at = where + ".item_conditions[" + std::to_string(index++) + "]";
        Object(c, at);
        RdmItemCondition condition;
        condition.name = Text(c, "name", at);
        condition.value = Number<int32_t>(Text(c, "param", at), at, RdmBase::ParseInt);
        condition.op = Text(c, "op", at);
        item.conditions.push_back(std::move(condition));
    }
    return item;
}

PopRule ParsePopRule(const Json& json, const std::string& where) {
    Object(json, where);
    PopRule rule;
    rule.name = Text(json, "name", where);
    rule.pickCondition = ToPickCondition(Text(json, "pick_condition", where));
    // Kept as text without a check of its content, so a malformed number here does not reject the
    // configuration.
    rule.param = Text(json, "param", where);
    rule.eventName = OptionalText(json, "event");
    rule.coinRuleName = OptionalText(json, "coin_rule_name");
    rule.coinNum = OptionalText(json, "coin_num");
    return rule;
}

CashRule ParseCashRule(const Json& json, const std::string& where) {
    Object(json, where);
    CashRule rule;
    rule.name = Text(json, "name", where);
    size_t index = 0;
    for (const auto& p : Array(json, "params", where)) {
        std::string at = where + ".params[" + std::to_string(index++) + "]";
        // Each element is an object whose "param" text is stored unsplit; neither its content nor
        // the ascending order is checked here.
        rule.rules.push_back(Text(Object(p, at), "param", at));
    }
    return rule;
}

CurrencyConfig ParseCurrency(const Json& json, const std::string& where) {
    Object(json, where);
    CurrencyConfig config;
    config.currency = Text(json, "currency", where);
    // Only the text "1" means true: "true" gives false, and a JSON boolean is a ParseError.
    config.isFloat = Text(json, "is_float", where) == "1";
    size_t index = 0;
    for (const auto& item : Array(json, "item_configs", where)) {
        config.items.push_back(
            ParseItem(item, config.currency, where + ".item_configs[" + std::to_string(index++) + "]"));
    }
    index = 0;
    for (const auto& rule : Array(json, "pop_rules", where)) {
        config.popRules.push_back(ParsePopRule(rule, where + ".pop_rules[" + std::to_string(index++) + "]"));
    }
    config.cashRule = ParseCashRule(Member(json, "cash_rule", where), where + ".cash_rule");
    return config;
}

RdmConfig ParseReply(const Json& reply) {
    Object(reply, "the reply");
    const Json& ok = Member(reply, "isSuccess", "the reply");
    if (!ok.is_boolean()) throw ParseError("\"isSuccess\" is not a boolean");
    RdmConfig config;
    config.isSuccess = ok.get<bool>();
    if (!config.isSuccess) return config;
    const Json& data = Object(Member(reply, "data", "the reply"), "\"data\"");
    size_t index = 0;
    for (const auto& json : Array(data, "mulit_currency", "\"data\"")) {
        CurrencyConfig currency = ParseCurrency(json, "mulit_currency[" + std::to_string(index++) + "]");
        bool replaced = false;
        for (auto& [name, existing] : config.currencyMap) {
            if (name == currency.currency) {
                // Currencies A, B and then A again end as the second A followed by B.
                existing = currency;
                replaced = true;
            }
        }
        // The pair copies the name into its first member before the second takes over the moved
        // currency, because members are initialised in that order.
        if (!replaced) config.currencyMap.emplace_back(currency.currency, std::move(currency));
    }
    return config;
}

}  // namespace

RdmConfigManager::RdmConfigManager(RdmCallbackManager& callbacks, std::string ruleUrl, std::filesystem::path dataFolder)
    : _callbacks(callbacks), _ruleUrl(std::move(ruleUrl)), _cacheFile(std::move(dataFolder) / kFileName) {}

std::optional<RdmConfig> RdmConfigManager::Parse(const std::string& text) {
    Log::Info("ready to parse {}", Excerpt(text));
    Json reply = Json::parse(text, nullptr, false);
    try {
        if (reply.is_discarded()) throw ParseError("the reply is not JSON");
        RdmConfig config = ParseReply(reply);
        if (config.isSuccess) {
            RdmBase::Log("get api correct and parse finish ");
        } else {
            RdmBase::Log("get config but isSuccess is false");
        }
        // A refusal is a valid result too, so Run saves it and finishes with it instead of trying
        // again.
        return config;
    } catch (const ParseError& e) {
        RdmBase::LogError("parse json error " + Excerpt(text));
        RdmBase::LogError(e.what());
        return std::nullopt;
    }
}

// finish is called without a null check, so it must hold a callable; an empty std::function would
// throw std::bad_function_call.
void RdmConfigManager::Load(InitInfo info, LoadConfigFinish finish) {
    Run(std::move(info), std::move(finish)).Detach();
}

Task<void> RdmConfigManager::Run(InitInfo info, LoadConfigFinish finish) {
    co_await BindLifetime(_lifetime);
    const std::string request = RdmCallbackManager::ConfigRequest(info).dump();
    // budget is 3, 2 and 1 at the start of the rounds and is lowered after a failure, so at most
    // three requests go out with two waits between them.
    for (int budget = kTryTimes;;) {
        Log::Info("read to send {} {}", _ruleUrl, request);
        auto posting = _callbacks.Post(_ruleUrl, request);
        RdmCallbackManager::Exchange exchange = co_await posting;
        if (exchange.delivered) {
            if (exchange.reply) {
                // Only text that parses reaches SaveToFile, so an unusable reply leaves the
                // earlier cache file in place and falls through to it below.
                if (auto config = Parse(*exchange.reply)) {
                    Log::Info("save config to file {}", kFileName);
                    SaveToFile(*exchange.reply);
                    finish(std::move(config));
                    co_return;
                }
            }
        } else {
            Log::Error("load http config error {} {}", exchange.code, exchange.error);
        }
        if (auto cached = LoadFromFile()) {
            finish(std::move(cached));
            co_return;
        }
        --budget;
        Log::Info("wait {} seconds and try again. try times {}", kWaitSeconds, budget);
        // Tested before the delay, so the last failed round reports at once instead of waiting
        // another 10 seconds.
        if (budget < 1) {
            Log::Error("load config fail with try all times");
            finish(std::nullopt);
            co_return;
        }
        co_await Delay(kWaitSeconds * 1000);
    }
}

std::optional<RdmConfig> RdmConfigManager::LoadFromFile() const {
    Log::Info("load config from file {}", kFileName);
    // The file holds one decrypted reply, never more than a reply's cap; a larger one is not ours.
    std::optional<std::string> text;
    try {
        text = Files::ReadAtMost(_cacheFile, HttpClient::kMaxReplyBytes);
    } catch (const std::system_error& e) {
        Log::Error("load from file error");
        // A missing file is normal before the first successful save, so details are logged only
        // for other errors.
        if (e.code() != std::errc::no_such_file_or_directory) Log::Error("{}", e.what());
        return std::nullopt;
    }
    if (!text) {
        Log::Error("load from file error");
        Log::Error("{} is larger than {} bytes", _cacheFile.string(), HttpClient::kMaxReplyBytes);
        return std::nullopt;
    }
    auto config = Parse(*text);
    if (!config) {
        Log::Error("parse file error");
        return std::nullopt;
    }
    Log::Info("load from file success");
    return config;
}

void RdmConfigManager::SaveToFile(const std::string& text) const {
    try {
        // A failed write is only logged; Run calls this before finish, and an exception escaping
        // here would keep the configuration from being delivered.
        Files::WriteAtomically(_cacheFile, text);
    } catch (const std::exception& e) {
        Log::Error("cannot write {}: {}", _cacheFile.string(), e.what());
    }
}

}  // namespace pm::RdmNS
