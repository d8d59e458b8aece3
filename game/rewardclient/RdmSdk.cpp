/*
 * Runs one reward client from creation to cash-out. Create fills the single instance slot and
 * starts the achievement keeper; Init then starts the configuration load, whose result reaches
 * LoadConfigFinish. That step settles the status, builds the pop manager for an open
 * configuration, and calls whichever callbacks were given last. SendReview can run apart from this
 * path, using the stored values and the current balance.
 */
#include "game/rewardclient/RdmSdk.h"

#include "engine/core/Log.h"
#include "game/rewardclient/RdmBase.h"

#include <nlohmann/json.hpp>

namespace pm::RdmNS {
namespace {

constexpr const char* kDidNotPass = "did not pass the rule";

}  // namespace

// Points at the object without owning it; the unique_ptr returned by Create decides its lifetime.
RdmSdk* RdmSdk::_instance = nullptr;

std::unique_ptr<RdmSdk> RdmSdk::Create(const Services& services) {
    if (_instance) {
        RdmBase::Log("object exists!");
        return nullptr;
    }
    std::unique_ptr<RdmSdk> sdk(new RdmSdk(services));
    // The slot is filled before Start, so code reached from there already finds the object through
    // Instance().
    _instance = sdk.get();
    sdk->_achievements.Start();
    return sdk;
}

// Members are initialised in the order the header declares them: AES_SECRET and TIME_UTL before
// _callbacks and _achievements, and _store before the keeper that takes it. Reordering the
// declarations would hand over unbuilt members.
RdmSdk::RdmSdk(const Services& services)
    : RULE_URL(services.settings.rewardServerUrl + "/mulitConfigV2"),
      CASH_URL(services.settings.rewardServerUrl + "/submitV2"),
      TIME_UTL(services.settings.rewardServerUrl + "/timestamp"),
      AES_SECRET(services.settings.rewardKey),
      _clock(services.clock),
      _analytics(services.analytics),
      _random(services.random),
      _dataFolder(services.dataFolder),
      _store(services.preferences),
      _callbacks(services.http, AES_SECRET),
      _achievements(_store, _callbacks, services.clock, TIME_UTL) {}

RdmSdk::~RdmSdk() {
    if (_instance == this) _instance = nullptr;
}

void RdmSdk::Init(const InitInfo& initInfo, OpenRdmSuccess success, OpenRdmFail fail) {
    _success = std::move(success);
    _fail = std::move(fail);
    // Tested before _initInfo, which is set by then too; the other order would leave a late caller
    // without an answer.
    if (_loadEnded) {
        // A caller that comes after the outcome still hears it, exactly once.
        if (_rdmStatus == RdmStatus::RDM_OPEN && _config) {
            if (_success) _success(*_config);
        } else if (_fail) {
            _fail(kDidNotPass);
        }
        return;
    }
    // A load is under way: its first InitInfo stays, and its outcome goes to the callbacks just
    // stored.
    if (_initInfo) return;
    _initInfo = initInfo;
    RdmBase::Log("init the sdk object!");
    _rdmStatus = RdmStatus::INITING;
    _configManager = std::make_unique<RdmConfigManager>(_callbacks, RULE_URL, _dataFolder);
    _configManager->Load(initInfo, [this](std::optional<RdmConfig> config) { LoadConfigFinish(std::move(config)); });
}

void RdmSdk::LoadConfigFinish(std::optional<RdmConfig> config) {
    _loadEnded = true;
    if (!config) {
        _rdmStatus = RdmStatus::RDM_CLOSE;
        if (_fail) _fail(kDidNotPass);
        return;
    }
    // Kept even when isSuccess is false, so Config() can hold a value while the status is
    // RDM_CLOSE.
    _config = std::move(config);
    nlohmann::ordered_json open;
    open["rdm_sdk_version"] = RDM_SDK_VERSION;
    open["is_open"] = _config->isSuccess ? "True" : "False";
    open["open_times"] = std::to_string(_achievements.GetOpenTimes());
    _analytics.UploadEvent("rdm_open", open);

    if (!_config->isSuccess) {
        _rdmStatus = RdmStatus::RDM_CLOSE;
        if (_fail) _fail(kDidNotPass);
        return;
    }
    // Built from the stored _config, and before the success callback, which can therefore already
    // use PopManager().
    _popManager = std::make_unique<RdmPopManager>(*_config, _achievements, _random, _clock);
    _rdmStatus = RdmStatus::RDM_OPEN;
    // The callback may replace the callbacks or end the run's client; keep what the report needs first.
    RdmConfig opened = *_config;
    // Taken before the callback, so the report shows the values as they stood at opening, without
    // the callback's own changes.
    auto all = _store.GetAll();
    AnalyticsLog& analytics = _analytics;
    if (_success) _success(opened);

    nlohmann::ordered_json archieves = nlohmann::ordered_json::object();
    for (const auto& [key, value] : all) archieves[key] = value;
    nlohmann::ordered_json status;
    status["archieves"] = all.empty() ? std::string() : archieves.dump();
    analytics.UploadEvent("rdm_status", status);
}

void RdmSdk::SendReview(const std::string& email, const std::string& account, const RdmItem& item,
                        ReviewSuccessDelegate success, ReviewFailDelegate fail) {
    // The balance and stored values are read now, when the request is built; before Init, an empty
    // InitInfo stands in.
    auto request = RdmCallbackManager::ReviewRequest(_initInfo.value_or(InitInfo{}), item, email, account,
                                                     _achievements.GetCash(item.currency), _store.GetAll());
    _callbacks.SendReview(
        CASH_URL, std::move(request),
        [this, item, success = std::move(success)](const std::string& reviewId, int64_t timestamp) {
            _achievements.DebitReview(item, reviewId);
            if (success) success(reviewId, timestamp);
        },
        std::move(fail));
}

}  // namespace pm::RdmNS
