#pragma once
// The HUD panel over the board: top bar, level bar, tool bar, the flying gift and the crash-prop tip.
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"
#include "game/ui/ToolBar.h"
#include "game/ui/TopInfo.h"

#include <memory>

namespace pm {

class UIGame final : public BaseUI {
public:
    static constexpr const char* kUIName = "UIGame";

    UIGame(Node& root, ServiceRegistry& registry);
    ~UIGame() override;

    void OnBtnGiftClick();
    void ShowLevelBar(int level, int step, int multiple, double score, bool hasFx, bool isInit);
    void ShowBtnSign(bool isShow) { _topInfo->ShowBtnSign(isShow); }
    void ShowPPState(bool isShow, const std::string& showNum) { _topInfo->SetPPBtnActive(isShow, showNum); }
    void ShowAmazonState(bool isShow, const std::string& showNum) { _topInfo->SetAmazonBtnActive(isShow, showNum); }
    void RefreshCrashPropTip(bool isCanUse);
    // Moves the top bar and the top progress area by the screen fit's offset.
    void Adap(Vec2 topMove);

    Vec3 PPBtnPos() const { return _topInfo->PPBtnPositon(); }
    Vec3 AmazonBtnPos() const { return _topInfo->AmazonBtnPosition(); }
    Vec3 PreLevelBallPosition() const { return _topInfo->GetLevelBar().PreLevelBallPosition(); }
    Vec3 LevelCenterPosition() const { return _topInfo->GetLevelBar().LevelCenterPosition(); }
    Vec3 NextLevelBallPosition() const { return _topInfo->GetLevelBar().NextLevelBallPosition(); }
    SimpleButton& BtnFlyGift() const { return *_btnFlyGift; }

    // The HUD's lock has no look of its own: a move in play already holds the board.
    void Lock() {}
    void Unlock() {}
    void ShowPreview(int p) { _toolBar->ShowPreview(p); }
    void HidePreview() { _toolBar->HidePreview(); }
    void CheckAdBtnShow(bool) {}
    void ShowStock(const PropStock& stock) { _toolBar->ShowStock(stock); }

    TopInfo& GetTopInfo() const { return *_topInfo; }
    ToolBar& GetToolBar() const { return *_toolBar; }
    Node& CrashPropTip() const { return *_crashPropTip; }

private:
    EventBus& _bus;
    Node& _topBar;
    Node* TopProg;
    Node* _crashPropTip;
    std::unique_ptr<TopInfo> _topInfo;
    std::unique_ptr<ToolBar> _toolBar;
    std::unique_ptr<SimpleButton> _btnFlyGift;
};

}  // namespace pm
