#pragma once
// The HUD's top bar: pause, PayPal, Amazon, daily sign-in, spin and phone-prize buttons, the balances and the score.
#include "engine/core/EventBus.h"
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "game/ui/LevelBar.h"
#include "game/ui/SimpleButton.h"

#include <memory>
#include <string>

namespace pm {

class IAudio;
class ICamera;
class IphoneDb;

class TopInfo {
public:
    // `node` is the top bar; the level bar and the score live in `progress`, the HUD's top progress area.
    // `phoneDb` may be null: the phone-prize button then stays hidden.
    TopInfo(Node& node, Node& progress, EventBus& bus, IAudio& audio, ICamera& camera, Tweener& tweener,
            const IphoneDb* phoneDb);
    ~TopInfo();
    TopInfo(const TopInfo&) = delete;
    TopInfo& operator=(const TopInfo&) = delete;

    void OnPauseClick();
    void OnPPClick();
    void OnAmazonClick();
    void OnSignClick();
    void OnSpinClick();
    void OnIphoneClick();
    void ShowBtnSign(bool isShow);
    void ShowTopInfo(int multiple, double score);
    void SetPPBtnActive(bool isShow, const std::string& showinfo);
    void SetAmazonBtnActive(bool isShow, const std::string& showinfo);
    Vec3 PPBtnPositon() const;
    Vec3 AmazonBtnPosition() const;
    void Lock() {}
    void Unlock() {}

    LevelBar& GetLevelBar() { return *_levelBar; }
    const Text& ScoreText() const { return *_scoreTextText; }
    const Text& PPNumText() const { return *_ppNumTxt; }
    const Text& AmazonNumText() const { return *_amazonNumTxt; }
    Node& PPButton() const { return _ppBtn->Root(); }
    Node& AmazonButton() const { return _btnAmazon->Root(); }
    Node& DailyButton() const { return _btnDaily->Root(); }
    Node& SpinButton() const { return _btnSpin->Root(); }
    Node& IphoneButton() const { return _btnIphone->Root(); }
    Node& PauseButton() const { return _pauseBtn->Root(); }

    // "$" in front unless the text already starts with it.
    static std::string DollarText(const std::string& showinfo);

private:
    Task<void> PauseCooldown();
    // A claimed phone prize ends its event: the button goes at once, not only from the next start.
    void OnIphoneGetSuc(const std::any&);

    EventBus& _bus;
    IAudio& _audio;
    ICamera& _camera;
    const IphoneDb* _phoneDb;
    std::unique_ptr<SimpleButton> _pauseBtn, _ppBtn, _btnDaily, _btnAmazon, _btnSpin, _btnIphone;
    std::unique_ptr<LevelBar> _levelBar;
    Text* _scoreTextText;
    Text* _ppNumTxt;
    Text* _amazonNumTxt;
    Lifetime _lifetime;
};

}  // namespace pm
