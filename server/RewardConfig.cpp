/*
 * Reads the reward configuration from JSON and refuses it at the first fault, naming the path to
 * it. Load reads the file and Parse does the work: it checks and cuts off review_limits, then
 * takes each currency through CheckItems, CheckCashRule and CheckPopRules, the last of which needs
 * what the cash rule check found. Failed checks throw through Checker::Fail, so the code after a
 * check can rely on it. The result holds the rest of the document as written, the limits, and a
 * table of item values by currency.
 */
#include "server/RewardConfig.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <vector>

namespace pm::rewardd {
namespace {

using nlohmann::ordered_json;

const std::set<std::string> kConditionNames = {"active_day", "cp_level", "show_ad_number"};
const std::set<std::string> kConditionOps = {"lessThan", "moreThan", "less", "more", "equal"};
const std::set<std::string> kPopRuleNames = {"event_with_rate", "event_with_interval", "event_with_cooldown"};
const std::set<std::string> kPickConditions = {"ad", "direct", "double", "nopop"};
const std::set<std::string> kCoinRuleNames = {"fixed_coin", "rand_coin"};
const std::set<std::string> kCashRuleNames = {"cost_total", "rand_cost_total"};

// The client parses numbers from text, so the configuration keeps them as plain decimal texts.
bool IsDecimalText(std::string_view text) {
    // An optional minus, digits, then optionally a point with digits after it. "-0.5" and "007"
    // pass; "", "-", ".5", "5.", "+1", " 1" and "1e3" do not.
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return false;
    if (i < text.size() && text[i] == '.') {
        size_t fraction = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == fraction) return false;
    }
    return i == text.size();
}

std::optional<double> ParseDecimal(std::string_view text) {
    // The shape is tested first because from_chars alone would also take "1e3", "inf" and "nan".
    // What can still fail below is a number outside the range of double, such as one of 400
    // digits.
    if (!IsDecimalText(text)) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> ParseInteger(std::string_view text) {
    int32_t value = 0;
    // from_chars stops at the first character it cannot use, so end has to be compared too: "12x"
    // reads as 12 with the x left over. "2147483648" gives a range error and "+5" is refused,
    // while "-5" is accepted and left to the caller's bounds.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Index(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

class Checker {
public:
    explicit Checker(std::string origin) : _origin(std::move(origin)) {}

    // It never returns, which is what lets callers dereference a value right after the test that
    // found it present.
    [[noreturn]] void Fail(const std::string& path, const std::string& why) const {
        throw RewardConfigError(_origin + ": " + path + ": " + why);
    }

    // Unknown members are refused: a misspelt member would otherwise be ignored by the client.
    void Object(const ordered_json& value, const std::string& path, std::initializer_list<const char*> allowed) const {
        if (!value.is_object()) Fail(path, "must be an object");
        for (const auto& entry : value.items()) {
            const auto& name = entry.key();
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return name == a; })) {
                Fail(path, "unknown member " + Quote(name));
            }
        }
    }

    // Null means the member is absent. A member holding JSON null is still found and goes on to
    // fail the caller's type test. The pointer looks into object, so it must not be used after
    // that object changes.
    const ordered_json* Optional(const ordered_json& object, const char* name) const {
        auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    }

    const ordered_json& Required(const ordered_json& object, const char* name, const std::string& path) const {
        const auto* member = Optional(object, name);
        if (!member) Fail(path, std::string("missing member ") + Quote(name));
        return *member;
    }

    // PositiveDecimal and Integer both start here, so a bare 5 where "5" is expected is refused as
    // not being text.
    std::string Text(const ordered_json& object, const char* name, const std::string& path) const {
        const auto& member = Required(object, name, path);
        if (!member.is_string()) Fail(path + "." + name, "must be text");
        return member.get<std::string>();
    }

    std::string NonEmptyText(const ordered_json& object, const char* name, const std::string& path) const {
        auto text = Text(object, name, path);
        if (text.empty()) Fail(path + "." + name, "must not be empty");
        return text;
    }

    std::string OneOf(const ordered_json& object, const char* name, const std::string& path,
                      const std::set<std::string>& allowed) const {
        auto text = Text(object, name, path);
        if (allowed.count(text) == 0) {
            std::string list;
            for (const auto& a : allowed) list += (list.empty() ? "" : ", ") + Quote(a);
            Fail(path + "." + name, Quote(text) + " is not one of " + list);
        }
        return text;
    }

    double PositiveDecimal(const ordered_json& object, const char* name, const std::string& path) const {
        auto text = Text(object, name, path);
        auto value = ParseDecimal(text);
        if (!value) Fail(path + "." + name, Quote(text) + " is not a decimal number");
        if (*value <= 0) Fail(path + "." + name, "must be above 0");
        return *value;
    }

    int32_t Integer(const ordered_json& object, const char* name, const std::string& path, int32_t min,
                    int32_t max) const {
        auto text = Text(object, name, path);
        auto value = ParseInteger(text);
        if (!value) Fail(path + "." + name, Quote(text) + " is not a 32-bit integer");
        if (*value < min || *value > max) {
            Fail(path + "." + name, "must lie between " + std::to_string(min) + " and " + std::to_string(max));
        }
        return *value;
    }

    const ordered_json& Array(const ordered_json& object, const char* name, const std::string& path) const {
        const auto& member = Required(object, name, path);
        if (!member.is_array()) Fail(path + "." + name, "must be an array");
        return member;
    }

private:
    std::string _origin;
};

// One cash_rule entry, written "minAmount,randMin,randMax". Once checked, minAmount and randMin
// are at least 0, randMax is above 0 and randMin is not above randMax.
struct CashEntry {
    double minAmount;
    double randMin;
    double randMax;
};

// Returns the entries in ascending minAmount, at least one, and passes the rule's name back
// through ruleName. CheckPopRules needs both.
std::vector<CashEntry> CheckCashRule(const Checker& check, const ordered_json& currency, const std::string& path,
                                     std::string& ruleName) {
    const auto& rule = check.Required(currency, "cash_rule", path);
    auto rulePath = path + ".cash_rule";
    check.Object(rule, rulePath, {"name", "params"});
    ruleName = check.OneOf(rule, "name", rulePath, kCashRuleNames);
    const auto& params = check.Array(rule, "params", rulePath);
    if (params.empty()) check.Fail(rulePath + ".params", "needs at least one entry");

    std::vector<CashEntry> entries;
    for (size_t i = 0; i < params.size(); ++i) {
        auto entryPath = Index(rulePath + ".params", i);
        check.Object(params[i], entryPath, {"param"});
        auto text = check.Text(params[i], "param", entryPath);
        std::vector<double> numbers;
        std::stringstream parts(text);
        std::string part;
        // getline gives an empty part between two commas, which ParseDecimal refuses, but nothing
        // after a final comma: "0,1,2," still yields three numbers, hence the test of the last
        // character below. Spaces are not trimmed, so "0, 1, 2" fails at " 1".
        while (std::getline(parts, part, ',')) {
            auto value = ParseDecimal(part);
            if (!value) check.Fail(entryPath + ".param", Quote(part) + " is not a decimal number");
            numbers.push_back(*value);
        }
        // An empty text yields no numbers, so the size test settles it before back() is reached,
        // which is undefined on an empty string.
        if (numbers.size() != 3 || text.back() == ',') {
            check.Fail(entryPath + ".param", Quote(text) + " must be three numbers \"minAmount,randMin,randMax\"");
        }
        CashEntry entry{numbers[0], numbers[1], numbers[2]};
        if (entry.minAmount < 0 || entry.randMin < 0) check.Fail(entryPath + ".param", "negative amounts");
        if (entry.randMin > entry.randMax) check.Fail(entryPath + ".param", "randMin is above randMax");
        if (entry.randMax <= 0) check.Fail(entryPath + ".param", "randMax must be above 0");
        // An equal minAmount is refused as well as a lower one: after 10 the next must be above
        // 10. The first entry has no predecessor and may start at 0 or higher.
        if (!entries.empty() && entry.minAmount <= entries.back().minAmount) {
            check.Fail(entryPath + ".param", "minAmount must be above the previous entry's (ascending order)");
        }
        entries.push_back(entry);
    }
    return entries;
}

// Builds the name-to-value table that ItemValue later looks up. The conditions are only checked
// here and stay in the document.
std::map<std::string, double> CheckItems(const Checker& check, const ordered_json& currency,
                                         const std::string& path) {
    std::map<std::string, double> items;
    const auto& list = check.Array(currency, "item_configs", path);
    for (size_t i = 0; i < list.size(); ++i) {
        auto itemPath = Index(path + ".item_configs", i);
        check.Object(list[i], itemPath, {"item_name", "value", "item_conditions"});
        auto name = check.NonEmptyText(list[i], "item_name", itemPath);
        auto value = check.PositiveDecimal(list[i], "value", itemPath);
        // The table is made anew for each currency, so two currencies may use the same item name
        // with different values.
        if (!items.emplace(name, value).second) check.Fail(itemPath + ".item_name", Quote(name) + " appears twice");

        const auto& conditions = check.Array(list[i], "item_conditions", itemPath);
        for (size_t c = 0; c < conditions.size(); ++c) {
            auto conditionPath = Index(itemPath + ".item_conditions", c);
            check.Object(conditions[c], conditionPath, {"name", "param", "op"});
            check.OneOf(conditions[c], "name", conditionPath, kConditionNames);
            check.Integer(conditions[c], "param", conditionPath, 0, INT32_MAX);
            check.OneOf(conditions[c], "op", conditionPath, kConditionOps);
        }
    }
    return items;
}

void CheckPopRules(const Checker& check, const ordered_json& currency, const std::string& path,
                   const std::string& cashRule, const std::vector<CashEntry>& cashEntries) {
    // The highest randMax of all the entries, which need not be the last one's: "0,1,5" and
    // "10,1,3" give 5.
    double largestMax = 0;
    for (const auto& e : cashEntries) largestMax = std::max(largestMax, e.randMax);

    // Events must be unique within one currency only; another currency may have a rule for the
    // same event.
    std::set<std::string> events;
    const auto& rules = check.Array(currency, "pop_rules", path);
    for (size_t i = 0; i < rules.size(); ++i) {
        const auto& rule = rules[i];
        auto rulePath = Index(path + ".pop_rules", i);
        check.Object(rule, rulePath, {"name", "pick_condition", "param", "event", "coin_rule_name", "coin_num"});
        auto name = check.OneOf(rule, "name", rulePath, kPopRuleNames);
        check.OneOf(rule, "pick_condition", rulePath, kPickConditions);
        // The upper bound depends on the rule: "101" is refused for "event_with_rate" but passes
        // for the other two names.
        check.Integer(rule, "param", rulePath, 0, name == "event_with_rate" ? 100 : INT32_MAX);
        // Optional for the client, but a rule without an event can never be asked for.
        auto event = check.NonEmptyText(rule, "event", rulePath);
        if (!events.insert(event).second) check.Fail(rulePath + ".event", Quote(event) + " has two rules");

        // A missing coin_rule_name is treated like "rand_coin": fixed stays false and a coin_num
        // is refused. With "fixed_coin" the coin_num becomes required.
        bool fixed = false;
        if (check.Optional(rule, "coin_rule_name")) {
            fixed = check.OneOf(rule, "coin_rule_name", rulePath, kCoinRuleNames) == "fixed_coin";
        }
        if (!fixed) {
            if (check.Optional(rule, "coin_num")) check.Fail(rulePath + ".coin_num", "is only read for \"fixed_coin\"");
            continue;
        }
        // With a largest randMax of 5, "4.99" passes under "cost_total" and "5" fails. Under
        // "rand_cost_total" both pass.
        auto amount = check.PositiveDecimal(rule, "coin_num", rulePath);
        // Under "cost_total" the client pays a fixed amount only while it is below the limit's randMax.
        if (cashRule == "cost_total" && amount >= largestMax) {
            check.Fail(rulePath + ".coin_num", "is never paid: \"cost_total\" only pays fixed amounts below randMax");
        }
    }
}

// Starts from the defaults in ReviewLimits and replaces those the section names. Unlike the
// currencies, this section holds real JSON numbers, so "5" as text is refused.
ReviewLimits CheckReviewLimits(const Checker& check, const ordered_json& section) {
    const std::string path = "review_limits";
    check.Object(section, path, {"submits_per_device_hour", "max_amount", "all_amount_min", "all_amount_max"});
    ReviewLimits limits;
    if (const auto* perHour = check.Optional(section, "submits_per_device_hour")) {
        // The type test has to stand first, because get would throw the JSON library's own error
        // on a text, without the path. 5.0 is refused too, as the library reads it as a
        // floating-point number.
        if (!perHour->is_number_integer() || perHour->get<int64_t>() < 1 || perHour->get<int64_t>() > 1'000'000) {
            check.Fail(path + ".submits_per_device_hour", "must be a whole number from 1 to 1000000");
        }
        limits.submitsPerDeviceHour = perHour->get<int64_t>();
    }
    if (const auto* maxAmount = check.Optional(section, "max_amount")) {
        if (!maxAmount->is_number() || !std::isfinite(maxAmount->get<double>()) || maxAmount->get<double>() <= 0 ||
            maxAmount->get<double>() > 1e12) {
            check.Fail(path + ".max_amount", "must be a number above 0 and at most 1e12");
        }
        limits.maxAmount = maxAmount->get<double>();
    }
    for (auto [name, field] : {std::pair{"all_amount_min", &ReviewLimits::allAmountMin},
                               std::pair{"all_amount_max", &ReviewLimits::allAmountMax}}) {
        const auto* value = check.Optional(section, name);
        if (!value) continue;
        if (!value->is_number() || !std::isfinite(value->get<double>()) || value->get<double>() <= 0 ||
            value->get<double>() > 1e12) {
            check.Fail(path + "." + name, "must be a number above 0 and at most 1e12");
        }
        limits.*field = value->get<double>();
    }
    // These comparisons wait until the defaults are merged in, so one member alone can clash with
    // a default. Setting only all_amount_min to 2000 fails against the default maximum of 1000,
    // and setting only max_amount to 500 fails because all_amount_max is still 1000.
    if (limits.allAmountMin > limits.allAmountMax) check.Fail(path + ".all_amount_min", "is above all_amount_max");
    if (limits.allAmountMax > limits.maxAmount) check.Fail(path + ".all_amount_max", "is above max_amount");
    return limits;
}

}  // namespace

// The file name becomes the origin that begins each error message.
RewardConfig RewardConfig::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw RewardConfigError(file.string() + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

RewardConfig RewardConfig::Parse(std::string_view text, const std::string& origin) {
    ordered_json document;
    try {
        document = ordered_json::parse(text);
    } catch (const ordered_json::parse_error& e) {
        throw RewardConfigError(origin + ": not JSON: " + e.what());
    }
    Checker check(origin);
    check.Object(document, "(top)", {"mulit_currency", "review_limits"});
    ReviewLimits limits;
    // The order matters: section points into document, so it is read before the erase, and
    // currencies is taken after it, because erasing from an ordered_json can move the members that
    // follow. With the section gone, Document() holds no limits.
    if (const auto* section = check.Optional(document, "review_limits")) {
        limits = CheckReviewLimits(check, *section);
        document.erase("review_limits");
    }
    const auto& currencies = check.Array(document, "mulit_currency", "(top)");
    if (currencies.empty()) check.Fail("mulit_currency", "needs at least one currency");

    // The constructor gets a copy, so currencies goes on referring to the local document during
    // the loop.
    RewardConfig config(document);
    config._limits = limits;
    for (size_t i = 0; i < currencies.size(); ++i) {
        const auto& currency = currencies[i];
        auto path = Index("mulit_currency", i);
        check.Object(currency, path, {"currency", "is_float", "item_configs", "pop_rules", "cash_rule"});
        auto name = check.NonEmptyText(currency, "currency", path);
        check.OneOf(currency, "is_float", path, {"0", "1"});
        auto items = CheckItems(check, currency, path);
        std::string cashRule;
        auto cashEntries = CheckCashRule(check, currency, path, cashRule);
        CheckPopRules(check, currency, path, cashRule, cashEntries);
        // Moving items is fine even for a repeated currency, since Fail then throws and the whole
        // config is discarded.
        if (!config._items.emplace(name, std::move(items)).second) {
            check.Fail(path + ".currency", Quote(name) + " appears twice");
        }
    }
    return config;
}

// An unknown currency and an unknown item both give nothing; HasCurrency tells the two apart.
// Names must match exactly, including case.
std::optional<double> RewardConfig::ItemValue(const std::string& currency, const std::string& item) const {
    auto c = _items.find(currency);
    if (c == _items.end()) return std::nullopt;
    auto i = c->second.find(item);
    if (i == c->second.end()) return std::nullopt;
    return i->second;
}

}  // namespace pm::rewardd
