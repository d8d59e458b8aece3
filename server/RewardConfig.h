#pragma once
// The reward configuration the server hands out, checked once at start so the game never receives a broken one.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pm::rewardd {

// Names the file, the member path ("mulit_currency[1].pop_rules[0].param") and what is wrong.
class RewardConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the server itself enforces on cash-out requests; never sent to the game.
struct ReviewLimits {
    int64_t submitsPerDeviceHour = 5;
    // The largest balance a request may report: far above any real one, below absurd ones.
    double maxAmount = 100'000;
    // Whole-balance requests (item "AllAmount"): the balance they may cash out, per request.
    double allAmountMin = 1;
    double allAmountMax = 1'000;
};

class RewardConfig {
public:
    // The document is the "data" object of the configuration reply: {"mulit_currency": [...]}; the
    // file may also hold "review_limits", which stays on the server.
    static RewardConfig Load(const std::filesystem::path& file);
    static RewardConfig Parse(std::string_view text, const std::string& origin);

    const nlohmann::ordered_json& Document() const { return _document; }
    const ReviewLimits& Limits() const { return _limits; }
    bool HasCurrency(const std::string& currency) const { return _items.count(currency) > 0; }
    // The threshold of a cash-out item, or nothing when the currency has no item of that name.
    std::optional<double> ItemValue(const std::string& currency, const std::string& item) const;

private:
    explicit RewardConfig(nlohmann::ordered_json document) : _document(std::move(document)) {}

    nlohmann::ordered_json _document;
    ReviewLimits _limits;
    std::map<std::string, std::map<std::string, double>> _items;
};

}  // namespace pm::rewardd
