#pragma once
// Shows the mediation SDK's banner at an edge of the screen, reports its impressions and clicks and
// forwards them to the game's banner listener; its callbacks run on the main thread.
#include "game/sdk/AdapterInterface.h"
#include "game/sdk/MainThreadDispatcher.h"
#include "game/sdk/MainThreadListeners.h"
#include "game/sdk/MediationListeners.h"
#include "game/sdk/MediationSimulator.h"
#include "game/sdk/OstrelAd.h"
#include "game/sdk/OstrelReporter.h"

#include <functional>
#include <optional>
#include <string>

namespace pm {

class BannerAdController final : public MediationBannerListener {
public:
    BannerAdController(MediationSimulator& mediation, OstrelAd& ad, MainThreadDispatcher& dispatcher,
                       OstrelReporter& reporter, std::string mediationType);
    ~BannerAdController() override;
    BannerAdController(const BannerAdController&) = delete;
    BannerAdController& operator=(const BannerAdController&) = delete;

    // Only a unit id of more than 3 characters is usable; a banner asked for before shows now.
    void Init(const std::string& unitId);
    void ShowOrReShow(BannerPos pos);
    void Hide();

    void OnBannerImpression(const std::string& unitId, const MediationAdInfo& info) override;
    void OnBannerClicked(const std::string& unitId, const MediationAdInfo& info) override;

private:
    void Forward(std::function<void(OstrelBannerAdListener&)> call);

    MediationSimulator& _mediation;
    OstrelAd& _ad;
    OstrelReporter& _reporter;
    std::string _mediationType;
    bool _hasInit = false;
    std::string _unitId;
    std::optional<BannerPos> _wanted;
    MainThreadBannerListener _relay;
};

}  // namespace pm
