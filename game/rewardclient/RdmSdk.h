#pragma once
// The reward client's persistent object: one per run, owning the loader, the decision tree and the
// balance keeper. The game reaches it through RdmApi.
#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Preferences.h"
#include "game/rewardclient/InitInfo.h"
#include "game/rewardclient/RdmAchievementManager.h"
#include "game/rewardclient/RdmCallbackManager.h"
#include "game/rewardclient/RdmConfig.h"
#include "game/rewardclient/RdmConfigManager.h"
#include "game/rewardclient/RdmPopManager.h"
#include "game/rewardclient/RdmStore.h"
#include "game/sdk/AnalyticsLog.h"
#include "game/shell/Settings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pm::RdmNS {

using OpenRdmSuccess = std::function<void(const RdmConfig& rdmConfig)>;

class RdmSdk {
public:
    static constexpr const char* RDM_SDK_VERSION = "rdmv2-v0.1.2";

    // What the client needs of the platform; all must outlive the client object.
    struct Services {
        HttpClient& http;
        // Device time for the cool-down rule and the active-day date; waits run on the frame scheduler.
        IClock& clock;
        Preferences& preferences;
        AnalyticsLog& analytics;
        const Settings& settings;
        // Where "rdm_config.dat" is kept.
        std::filesystem::path dataFolder;
        Random& random;
    };

    // Makes the run's client object, which counts the start-up and asks the time endpoint. While one
    // exists, logs "rdm:object exists!" and gives none: the existing object stays the only one.
    static std::unique_ptr<RdmSdk> Create(const Services& services);
    static RdmSdk* Instance() { return _instance; }

    ~RdmSdk();
    RdmSdk(const RdmSdk&) = delete;
    RdmSdk& operator=(const RdmSdk&) = delete;

    const std::string RULE_URL;
    const std::string CASH_URL;
    const std::string TIME_UTL;
    const std::string AES_SECRET;

    RdmStatus rdmStatus() const { return _rdmStatus; }

    // The first call starts loading the configuration; later calls only replace the callbacks (and,
    // once loading has ended, tell the new callbacks its outcome at once).
    void Init(const InitInfo& initInfo, OpenRdmSuccess success, OpenRdmFail fail);

    const std::optional<RdmConfig>& Config() const { return _config; }
    RdmPopManager* PopManager() { return _popManager.get(); }
    RdmAchievementManager& Achievements() { return _achievements; }
    RdmCallbackManager& Callbacks() { return _callbacks; }
    RdmStore& Store() { return _store; }

    // Submits a cash-out of `item` with the item currency's whole balance; on acceptance the item is
    // debited before `success` runs.
    void SendReview(const std::string& email, const std::string& account, const RdmItem& item,
                    ReviewSuccessDelegate success, ReviewFailDelegate fail);

private:
    explicit RdmSdk(const Services& services);
    void LoadConfigFinish(std::optional<RdmConfig> config);

    static RdmSdk* _instance;

    IClock& _clock;
    AnalyticsLog& _analytics;
    Random& _random;
    std::filesystem::path _dataFolder;
    RdmStatus _rdmStatus = RdmStatus::NOT_INIT;
    RdmStore _store;
    RdmCallbackManager _callbacks;
    RdmAchievementManager _achievements;
    std::unique_ptr<RdmConfigManager> _configManager;
    std::optional<InitInfo> _initInfo;
    OpenRdmSuccess _success;
    OpenRdmFail _fail;
    std::optional<RdmConfig> _config;
    std::unique_ptr<RdmPopManager> _popManager;
    bool _loadEnded = false;
};

}  // namespace pm::RdmNS
