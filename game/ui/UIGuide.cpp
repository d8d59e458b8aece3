/*
 * Ties the tutorial's confirm button to one fixed chain: click sound, request to close the panel,
 * the effect, the PP event, then the call on the global state.
 */
#include "game/ui/UIGuide.h"

#include "engine/core/ServiceRegistry.h"
#include "game/persist/IGlobal.h"
#include "game/reward/IFxController.h"
#include "game/shell/Events.h"
#include "game/ui/IAudio.h"

#include <stdexcept>

namespace pm {

UIGuide::UIGuide(Node& root, ServiceRegistry& registry)
    : _root(root),
      _registry(registry),
      _bus(registry.Get<EventBus>()),
      _fxController(registry.TryGet<IFxController>()),
      _global(&registry.Get<IGlobal>()) {
    Node* got = root.Find("Card/Got");
    if (!got) throw std::runtime_error("tutorial panel has no part Card/Got");
    BtnGot = std::make_unique<SimpleButton>(*got);
    BtnGot->AddHandler([this] { OnGotClick(); });
}

UIGuide::~UIGuide() { BtnGot->RemoveHandler(); }

void UIGuide::OnGotClick() {
    // Looked up at the click, so the panel can be built before audio is registered.
    _registry.Get<IAudio>().PlayUIClick();
    _bus.Publish(U2UChangeUI{false, "UIGuide"});
    // The effect controller is optional; without it the rest of the chain still runs.
    if (_fxController) _fxController->ShowFreePP();
    _bus.Publish(EventMagicPP{2});
    _global->HasNovice();
}

}  // namespace pm
