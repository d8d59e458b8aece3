/*
 * Runs the pause panel: its buttons publish setting changes, open the reset panel, or close this
 * one and resume the game. The controls are built in InternalInit, not in the constructor, so code
 * that can run earlier checks them for null. The toggles do not flip themselves here; SetSoundMute
 * and SetVibrateMute set what they show.
 */
#include "game/ui/UIPause.h"

#include "engine/core/FrameScheduler.h"
#include "game/shell/Events.h"
#include "game/ui/IAudio.h"

namespace pm {

namespace {
constexpr int kSoundClickDelayMs = 333;
}

UIPause::UIPause(Node& root, ServiceRegistry& registry) : BaseUI(root, registry), _bus(registry.Get<EventBus>()) {}

UIPause::~UIPause() {
    // Ended first, so a sound click still waiting out its delay does not go on to use this panel.
    _lifetime.End();
    // The buttons are null if the panel is destroyed before InternalInit ran.
    if (_soundBtn) _soundBtn->RemoveHandler();
    if (_vibrateBtn) _vibrateBtn->RemoveHandler();
    if (_resetBtn) _resetBtn->RemoveHandler();
    if (_returnBtn) _returnBtn->RemoveHandler();
    if (_themeBtn) _themeBtn->RemoveHandler();
}

void UIPause::InternalInit() {
    _audio = &_registry.Get<IAudio>();
    Node& sound = Part("Card/Sound");
    Node& vibrate = Part("Card/Vibrate");
    _soundBtn = std::make_unique<SimpleToggle>(sound, Part("Card/Sound/On"), Part("Card/Sound/Off"));
    _vibrateBtn = std::make_unique<SimpleToggle>(vibrate, Part("Card/Vibrate/On"), Part("Card/Vibrate/Off"));
    _resetBtn = std::make_unique<SimpleButton>(Part("Card/Reset"));
    _returnBtn = std::make_unique<SimpleButton>(Part("Card/Return"));
    _themeBtn = std::make_unique<SimpleButton>(Part("Card/Theme"));
    _soundBtn->AddHandler([this] { SoundClicked().Detach(); });
    _vibrateBtn->AddHandler([this] {
        // The setting is published before the click sound, but unlike the sound toggle there is no
        // delay between them.
        _bus.Publish(EventNames::U2GVibrate);
        _audio->PlayUIClick();
    });
    _resetBtn->AddHandler([this] {
        _audio->PlayUIClick();
        _bus.Publish(U2UChangeUI{true, "UIReset"});
    });
    _returnBtn->AddHandler([this] {
        _audio->PlayUIClick();
        _bus.Publish(U2UChangeUI{false, "UIPause"});
        // Lifts the pause that the top bar's pause button announced with true; closing the panel
        // alone does not publish it.
        _bus.Publish(EventGamePause{false});
    });
    _themeBtn->AddHandler([this] { OnThemeClick(); });
}

// The click comes after the setting changed, so that switching sound off is silent.
Task<void> UIPause::SoundClicked() {
    co_await BindLifetime(_lifetime);
    _bus.Publish(EventNames::U2GSound);
    // Gives the sound change 333 ms to take effect before the click is played.
    co_await Delay(kSoundClickDelayMs);
    _audio->PlayUIClick();
}

void UIPause::OnThemeClick() {
    _audio->PlayUIClick();
    _bus.Publish(EventNames::U2GTheme);
}

void UIPause::SetSoundMute(bool mute) {
    // The toggle shows "on", the opposite of mute: mute = true gives Toggle(false). A call before
    // InternalInit is dropped, not remembered, so the state must be set after it.
    if (_soundBtn) _soundBtn->Toggle(!mute);
}

void UIPause::SetVibrateMute(bool mute) {
    if (_vibrateBtn) _vibrateBtn->Toggle(!mute);
}

}  // namespace pm
