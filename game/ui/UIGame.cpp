/*
 * Assembles the HUD from the top bar, the tool bar and the gift button, and passes calls on to
 * them. It owns these three, while the nodes belong to the panel's tree.
 */
#include "game/ui/UIGame.h"

#include "engine/tween/Tweener.h"
#include "game/board/IScreen.h"
#include "game/prize/IphoneDb.h"
#include "game/shell/Events.h"
#include "game/ui/IAudio.h"

namespace pm {

// The top bar and progress nodes are declared before _topInfo because its construction uses them.
// The phone database is optional and may come back null.
UIGame::UIGame(Node& root, ServiceRegistry& registry)
    : BaseUI(root, registry),
      _bus(registry.Get<EventBus>()),
      _topBar(Part("TopInfo")),
      TopProg(&Part("TopProg")),
      _crashPropTip(&Part("CrashTip/Tip")),
      _topInfo(std::make_unique<TopInfo>(_topBar, *TopProg, _bus, registry.Get<IAudio>(), registry.Get<ICamera>(),
                                         registry.Get<Tweener>(), registry.TryGet<IphoneDb>())),
      _toolBar(std::make_unique<ToolBar>(Part("TopProg/ToolBar"), _bus, registry.Get<Tweener>())),
      _btnFlyGift(std::make_unique<SimpleButton>(Part("FlyGift"))) {
    _btnFlyGift->AddHandler([this] { OnBtnGiftClick(); });
}

UIGame::~UIGame() { _btnFlyGift->RemoveHandler(); }

void UIGame::OnBtnGiftClick() {
    _bus.Publish(EventRdmLottery{true});
    _bus.Publish(EventFlyGift{EFlyGiftState::EGiftClick});
}

void UIGame::ShowLevelBar(int level, int step, int multiple, double score, bool, bool isInit) {
    _topInfo->GetLevelBar().ShowLevelBar(isInit, level, step);
    _topInfo->ShowTopInfo(multiple, score);
}

void UIGame::RefreshCrashPropTip(bool isCanUse) {
    // Toggles the tip's parent, so whatever else sits under it follows.
    if (Node* parent = _crashPropTip->Parent()) parent->SetActive(isCanUse);
}

// The offset is added to the current position, so repeated calls add up. The tool bar is a child
// of TopProg and moves with it.
void UIGame::Adap(Vec2 topMove) {
    const Vec3 move{topMove.x, topMove.y, 0};
    _topBar.SetPosition(_topBar.Position() + move);
    TopProg->SetPosition(TopProg->Position() + move);
}

}  // namespace pm
