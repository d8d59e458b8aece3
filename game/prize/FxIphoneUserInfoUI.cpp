/*
 * Runs a form that pauses the game while it is shown and can be left in two ways. Closing it
 * brings back the main panel. Saving passes the field texts through CheckForm and either publishes
 * the tip it returns, leaving the form open, or records the claim and announces it. Both ways out
 * hide the form and lift the pause.
 */
#include "game/prize/FxIphoneUserInfoUI.h"

#include "engine/assets/AssetLoader.h"
#include "engine/platform/TextInput.h"
#include "game/prize/IphoneDb.h"
#include "game/rewardclient/RdmBase.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/ui/SimpleChildrenCon.h"

#include <algorithm>
#include <cctype>

namespace pm {

namespace {

bool IsBlank(const std::string& text) {
    // Empty text counts as blank, since all_of holds for an empty range. The unsigned char
    // parameter keeps isspace defined for bytes above 127.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

FxIphoneUserInfoUI::FxIphoneUserInfoUI(Node& root, ServiceRegistry& registry)
    : BaseUI(root, registry), _bus(registry.Get<EventBus>()) {}

FxIphoneUserInfoUI::~FxIphoneUserInfoUI() {
    if (_saveBtn) _saveBtn->RemoveHandler();
    if (_closeBtn) _closeBtn->RemoveHandler();
}

void FxIphoneUserInfoUI::InternalInit() {
    AssetLoader& vfs = _registry.Get<AssetLoader>();
    TextInput& input = _registry.Get<TextInput>();
    Node& list = Part("Card/Fields");
    SimpleChildrenCon::MakeItems([&vfs] { return vfs.Instantiate("UI/ItemFxAccount"); }, list,
                                 static_cast<int>(Keys.size()));
    // Centres the rows on the list's origin: nine rows give 8 * 118 / 2 = 472, so they run from
    // 472 down to -472.
    const float top = (static_cast<float>(Keys.size()) - 1) * kRowHeight / 2;
    for (size_t i = 0; i < Keys.size(); ++i) {
        Node& row = *list.Child(i);
        row.SetPosition({0, top - static_cast<float>(i) * kRowHeight, 0});
        row.SetActive(true);
        _fields.push_back(std::make_unique<ItemFxAccount>(row, input, Keys[i]));
    }
    _saveBtn = std::make_unique<SimpleButton>(Part("Card/Save"));
    _saveBtn->AddHandler([this] { OnSaveClick(); });
    _closeBtn = std::make_unique<SimpleButton>(Part("Card/Close"));
    _closeBtn->AddHandler([this] { OnCloseClick(); });
}

void FxIphoneUserInfoUI::InternalAnimShow(const std::any&) { _bus.Publish(EventGamePause{true}); }

void FxIphoneUserInfoUI::OnCloseClick() {
    _bus.Publish(EventIphoneUseInfo{false});
    _bus.Publish(EventIphoneMain{true});
    _bus.Publish(EventGamePause{false});
}

std::optional<EventTip> FxIphoneUserInfoUI::CheckForm(const std::vector<std::string>& values) {
    // A list shorter than Keys is refused at its first absent field, so the e-mail lookup after
    // the loop stays in range.
    for (size_t i = 0; i < Keys.size(); ++i)
        if (i >= values.size() || IsBlank(values[i])) return EventTip().SetCheckUserInfo(Keys[i]);
    if (!RdmBase::CheckEmail(values[Keys.size() - 1])) return EventTip().SetEmailError();
    return std::nullopt;
}

void FxIphoneUserInfoUI::OnSaveClick() {
    std::vector<std::string> values;
    for (const auto& field : _fields) values.push_back(field->GetText());
    if (auto refusal = CheckForm(values)) {
        _bus.Publish(*refusal);
        return;
    }
    // The claim is recorded before the events go out, so a listener that asks the database already
    // sees it.
    _registry.Get<IphoneDb>().GetIphoneSuc();
    _bus.Publish(EventTip().SetFillIphoneInfoSuc());
    _bus.Publish(EventNames::EventIphoneGetSuc);
    _bus.Publish(EventIphoneUseInfo{false});
    _bus.Publish(EventGamePause{false});
}

}  // namespace pm
