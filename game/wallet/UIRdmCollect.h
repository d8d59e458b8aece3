#pragma once
// The collect panel: one cash reward of the reward bridge, taken after a rewarded video or for free, or declined.
#include "engine/core/EventBus.h"
#include "engine/tween/Sequence.h"
#include "game/shell/UIRdmCollectData.h"
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"
#include "game/wallet/RateUtil.h"

#include <memory>
#include <optional>

namespace pm {

class IAudio;
class IEffect;
class IGameAD;

class UIRdmCollect final : public BaseUI {
public:
    static constexpr const char* kUIName = "UIRdmCollect";
    // The decline button waits this long, then grows in.
    static constexpr double kDeclineDelay = 2.0;
    static constexpr double kDeclineGrow = 0.3;

    UIRdmCollect(Node& root, ServiceRegistry& registry);
    ~UIRdmCollect() override;

    void OnBtnAd();
    void OnBtnFree();
    void OnBtnDecline();
    const std::optional<UIRdmCollectData>& Data() const { return _data; }
    Node& DeclineButton() const { return _decline->Root(); }

protected:
    void InternalInit() override;
    void InternalAnimShow(const std::any& obj) override;
    void InternalAnimHide() override;

private:
    void OnAdEvent(const std::any& payload);
    void StartDeclineDelay();
    void Collect();
    void Close();

    EventBus& _bus;
    IGameAD* _ad = nullptr;
    IAudio* _audio = nullptr;
    IEffect* _effect = nullptr;
    RateUtil _rate;
    std::unique_ptr<SimpleButton> _btnAd;
    std::unique_ptr<SimpleButton> _btnFree;
    std::unique_ptr<SimpleButton> _decline;
    Node* _adState = nullptr;
    Node* _freeState = nullptr;
    Text* _tip = nullptr;
    Sequence _declineSequence;
    std::optional<UIRdmCollectData> _data;
};

}  // namespace pm
