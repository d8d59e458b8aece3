#pragma once
// One day of the seven-day sign-in: signed, missed (made up with a video), not yet reachable, or today.
#include "engine/core/EventBus.h"
#include "game/persist/GlobalData.h"
#include "game/ui/SimpleButton.h"

#include <functional>
#include <memory>

namespace pm {

class IGameAD;

class ItemSign {
public:
    static constexpr const char* kAdPlace = "ad_daily";

    ItemSign(Node& node, EventBus& bus, IGameAD* ad);
    ~ItemSign();
    ItemSign(const ItemSign&) = delete;
    ItemSign& operator=(const ItemSign&) = delete;

    void SetUp(const SpriteFrame& icon, int day, ESignStaus state, std::function<void(int)> onSign);
    void Apply(ESignStaus state);
    void OnClick();

    ESignStaus State() const { return _state; }
    bool IsFireAd() const { return isFireAd; }
    Node& Root() const { return _node; }

    int dayNo = 0;

private:
    void OnAdEvent(const std::any& payload);

    Node& _node;
    EventBus& _bus;
    IGameAD* _ad;
    std::unique_ptr<SimpleButton> _button;
    std::function<void(int)> OnSign;
    ESignStaus _state = ESignStaus::ESignCannt;
    bool isFireAd = false;
};

}  // namespace pm
