#pragma once
// The phone prize's shipping-address form: nine fields, all required, the e-mail address checked; a valid form
// claims the phone and ends the event for good. The fields are only checked: never stored or sent.
#include "engine/core/EventBus.h"
#include "game/prize/IphoneWidgets.h"
#include "game/shell/EventTip.h"
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pm {

class FxIphoneUserInfoUI final : public BaseUI {
public:
    static constexpr const char* kUIName = "FxIphoneUserInfoUI";
    // In form order; each key is also its field's title.
    static constexpr std::array<const char*, 9> Keys = {"Address Line1", "Address Line2", "City",
                                                        "State",         "Country Code",  "Post Code",
                                                        "Name",          "Phone Number",  "Email Address"};
    // Height of one field row in the form, in canvas pixels.
    static constexpr float kRowHeight = 118;

    FxIphoneUserInfoUI(Node& root, ServiceRegistry& registry);
    ~FxIphoneUserInfoUI() override;

    // The tip that refuses the form, or none when every field is filled and the e-mail address is valid.
    static std::optional<EventTip> CheckForm(const std::vector<std::string>& values);

    void OnSaveClick();
    void OnCloseClick();

    ItemFxAccount& Field(size_t i) const { return *_fields.at(i); }
    Node& SaveButton() const { return _saveBtn->Root(); }
    Node& CloseButton() const { return _closeBtn->Root(); }

protected:
    void InternalInit() override;
    void InternalAnimShow(const std::any& obj) override;

private:
    EventBus& _bus;
    std::vector<std::unique_ptr<ItemFxAccount>> _fields;
    std::unique_ptr<SimpleButton> _saveBtn, _closeBtn;
};

}  // namespace pm
