#pragma once
// The tip panel: a short text that stays 2 s and fades out over half a second.
#include "engine/tween/Sequence.h"
#include "game/ui/BaseUI.h"

#include <string>

namespace pm {

class TipUI final : public BaseUI {
public:
    static constexpr const char* kUIName = "TipUI";
    static constexpr double kShowSeconds = 2.0;
    static constexpr double kFadeSeconds = 0.5;

    // The template supplies "Background" and "Text": the tip is shown without Show, so without InternalInit.
    TipUI(Node& root, ServiceRegistry& registry);
    ~TipUI() override { se.Kill(); }

    // A new tip replaces a running one and starts its 2 s again.
    void Show(const std::string& tipInfo);

    Node* Background;
    Text* TipText;

protected:
    void InternalInit() override;

private:
    Sequence se;
};

}  // namespace pm
