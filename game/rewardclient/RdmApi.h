#pragma once
// The game's only door to the reward client: static calls on the run's client object.
#include "engine/core/Task.h"
#include "game/rewardclient/RdmSdk.h"

#include <optional>
#include <string>
#include <vector>

namespace pm::RdmNS {

class RdmApi final {
public:
    RdmApi() = delete;

    // Starts the client; exactly one callback runs once loading has ended (fail at once when there is
    // no client object).
    static void Init(const InitInfo& initInfo, OpenRdmSuccess success, OpenRdmFail fail);
    static RdmStatus GetRdmStatus();

    // The pop decision for a game event; never credits anything.
    static CanShowResult ShowCollectWithEvent(const std::string& currency, const std::string& name);
    // Credits result.value to result.currency, in any status once the client object exists.
    static void CollectCash(const CanShowResult& result);
    static float GetCash(const std::string& currency);

    static int GetDayActive();
    static int GetLevel();
    static int GetShowAdNumber();
    static void SetLevel(int level);
    static void IncShowAdNumber();

    // Only while the reward layer is open; in configuration order.
    static std::vector<std::string> GetAllCurrency();
    static std::optional<std::vector<RdmItem>> GetAllItems(const std::string& currency);
    static std::optional<RdmItem> GetRdmItemByIndex(const std::string& currency, int index);

    // Cash-out requests; dropped without a callback unless the reward layer is open.
    static void SendReviewByItem(const std::string& email, const std::string& account, const RdmItem& item,
                                 ReviewSuccessDelegate success, ReviewFailDelegate fail);
    static void SendReviewWithAllAmount(const std::string& email, const std::string& account,
                                        const std::string& currency, ReviewSuccessDelegate success,
                                        ReviewFailDelegate fail);

    // The time endpoint's moment in whole seconds; no callback runs once `owner` has ended.
    static void GetTimestampFromNetwork(const Lifetime& owner, GetTimestampSuccess success, GetTimestampFail fail);
};

}  // namespace pm::RdmNS
