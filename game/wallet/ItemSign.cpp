#include "game/wallet/ItemSign.h"

#include "game/ads/IGameAD.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"

#include <stdexcept>

namespace pm {

namespace {

Node& Part(Node& node, const char* name) {
    Node* n = node.Find(name);
    if (!n) throw std::runtime_error("day item " + node.Name() + " has no " + name);
    return *n;
}

}  // namespace

ItemSign::ItemSign(Node& node, EventBus& bus, IGameAD* ad)
    : _node(node), _bus(bus), _ad(ad), _button(std::make_unique<SimpleButton>(node)) {
    _bus.Register(EADEvent::kEventName, EventBus::kDefaultGroup, this, &ItemSign::OnAdEvent);
}

ItemSign::~ItemSign() { _bus.Remove(EADEvent::kEventName, EventBus::kDefaultGroup, this, &ItemSign::OnAdEvent); }

void ItemSign::SetUp(const SpriteFrame& icon, int day, ESignStaus state, std::function<void(int)> onSign) {
    dayNo = day;
    Part(_node, "Title").GetText()->SetString("DAY " + std::to_string(day));
    if (Sprite* sprite = Part(_node, "Icon").GetSprite()) {
        sprite->SetFrame(icon);
        sprite->SetSize({0, 0});  // its native size
    }
    OnSign = std::move(onSign);
    Apply(state);
}

void ItemSign::Apply(ESignStaus state) {
    _state = state;
    _button->RemoveHandler();
    _button->Unlock();
    Part(_node, "AdIcon").SetActive(false);
    Part(_node, "Signed").SetActive(false);
    switch (state) {
        case ESignStaus::ESignSuc:
            Part(_node, "Signed").SetActive(true);
            _button->Lock();
            break;
        case ESignStaus::ESignFail:
            Part(_node, "AdIcon").SetActive(true);
            break;
        case ESignStaus::ESignCannt:
            _button->Lock();
            break;
        case ESignStaus::ESignToday:
            break;
    }
    _button->AddHandler([this] { OnClick(); });
    // Signed and unreachable days read as dimmed.
    if (CanvasGroup* group = _node.GetCanvasGroup())
        group->SetAlpha(state == ESignStaus::ESignCannt ? 0.55f : 1.f);
}

void ItemSign::OnClick() {
    if (_state == ESignStaus::ESignFail) {
        if (_ad && _ad->IsRewardReadyAD()) {
            isFireAd = true;
            _ad->ShowRewardAd(kAdPlace, false);
        } else {
            _bus.Publish(EventTip("NO ADS"));
        }
    } else if (_state == ESignStaus::ESignToday) {
        if (OnSign) OnSign(dayNo);
        Apply(ESignStaus::ESignSuc);
    }
}

void ItemSign::OnAdEvent(const std::any& payload) {
    const auto* e = std::any_cast<EADEvent>(&payload);
    if (!e || !isFireAd) return;
    if (e->Status != ADStatus::GIVEN && e->Status != ADStatus::CLOSE) return;
    isFireAd = false;
    if (e->Status == ADStatus::GIVEN && e->ADUnitID == kAdPlace) {
        if (OnSign) OnSign(dayNo);
        Apply(ESignStaus::ESignSuc);
    }
}

}  // namespace pm
