/*
 * Runs the four prop buttons and the merge preview. A click locks its button, publishes that
 * prop's event and starts a timed unlock; what the prop does is left to the event's handlers.
 * ShowStock drives the badges and greying, while ShowPreview and HidePreview share the preview
 * nodes and the one punch tween on their parent.
 */
#include "game/ui/ToolBar.h"

#include "engine/core/FrameScheduler.h"
#include "engine/tween/Tweener.h"
#include "game/shell/Events.h"
#include "game/shell/Utils.h"

#include <stdexcept>
#include <string>

namespace pm {

namespace {
// Throws on a missing part, so a broken template stops construction instead of leaving a null to
// be met later.
Node& Part(Node& node, const char* path) {
    Node* n = node.Find(path);
    if (!n) throw std::runtime_error(std::string("tool bar has no part ") + path);
    return *n;
}
constexpr int kClickCooldownMs = 330;
}  // namespace

// Members are initialised in the order the class declares them, so the preview nodes must stay
// declared before the sprite and text pointers taken from them.
ToolBar::ToolBar(Node& node, EventBus& bus, Tweener& tweener)
    : _bus(bus),
      _tweener(tweener),
      _multipleBtn(std::make_unique<ImageButton>(Part(node, "Multiple"))),
      _doubleBtn(std::make_unique<ImageButton>(Part(node, "Double"))),
      _filterBtn(std::make_unique<ImageButton>(Part(node, "Filter"))),
      _shuffleBtn(std::make_unique<ImageButton>(Part(node, "Shuffle"))),
      _parent(Part(node, "Preview")),
      _previewA(Part(node, "Preview/A")),
      _previewB(Part(node, "Preview/B")),
      _previewText(Part(node, "Preview/Text")),
      _previewAImage(&_previewA.AddSprite()),
      _previewBImage(&_previewB.AddSprite()),
      _previewTextText(&_previewText.AddText()) {
    _multipleBtn->AddHandler([this] { OnMultipleClick(); });
    _doubleBtn->AddHandler([this] { OnDoubleClick(); });
    _filterBtn->AddHandler([this] { OnFilterClick(); });
    _shuffleBtn->AddHandler([this] { OnShuffleClick(); });
}

ToolBar::~ToolBar() {
    // The cooldowns are detached and hold raw button pointers, so their lifetime is ended before
    // the buttons are destroyed.
    _lifetime.End();
    _punch.Kill();
}

void ToolBar::Click(ImageButton& button, const char* event) {
    // Locked before the event goes out, so the button is already locked while its handlers run.
    button.Lock();
    _bus.Publish(event);
    Cooldown(&button).Detach();
}

Task<void> ToolBar::Cooldown(ImageButton* button) {
    co_await BindLifetime(_lifetime);
    co_await Delay(kClickCooldownMs);
    button->Unlock();
}

void ToolBar::OnMultipleClick() { Click(*_multipleBtn, EventNames::U2GMultipleProp); }
void ToolBar::OnDoubleClick() { Click(*_doubleBtn, EventNames::U2GDoubleProp); }
void ToolBar::OnFilterClick() { Click(*_filterBtn, EventNames::U2GFilterProp); }
void ToolBar::OnShuffleClick() { Click(*_shuffleBtn, EventNames::U2GShuffleProp); }

void ToolBar::ShowPreview(int p) {
    // The parity of the tens picks the shape: p = 12 gives 1, odd, so B shows; p = 25 gives 2,
    // even, so A shows.
    const bool second = (p / 10) % 2 == 1;
    _previewA.SetActive(!second);
    _previewB.SetActive(second);
    (second ? _previewBImage : _previewAImage)->SetColor(Utils::ConvertNodeColor(p));
    _previewTextText->SetString(Utils::ConvertNodeString(p));
    // The size depends on the text, so the string must be set first.
    _previewTextText->SetFontSize(static_cast<float>(Utils::ConvertPreviewFontSize(_previewTextText->String())));
    _punch.Kill(true);
    // A punch stopped midway can leave the parent off scale; resetting it keeps quick successive
    // previews from building on that.
    _parent.SetScale({1, 1, 1});
    _punch = _tweener.PunchScale(_parent, {0.1f, 0.1f, 0.1f}, 0.222, 1, 0.5f);
    _previewText.SetActive(true);
}

void ToolBar::HidePreview() {
    _punch.Kill();
    _parent.SetScale({1, 1, 1});
    _previewA.SetActive(false);
    _previewB.SetActive(false);
    _previewText.SetActive(false);
}

// The text node's own active flag doubles as the preview state, so ShowPreview and HidePreview
// must both keep setting it.
bool ToolBar::PreviewShown() const { return _previewText.ActiveSelf(); }

void ToolBar::Lock() {
    for (ImageButton* b : {_multipleBtn.get(), _doubleBtn.get(), _filterBtn.get(), _shuffleBtn.get()}) b->Lock();
}

void ToolBar::Unlock() {
    for (ImageButton* b : {_multipleBtn.get(), _doubleBtn.get(), _filterBtn.get(), _shuffleBtn.get()}) b->Unlock();
}

void ToolBar::SetPositiveColor(Rgba color) {
    for (ImageButton* b : {_multipleBtn.get(), _doubleBtn.get(), _filterBtn.get(), _shuffleBtn.get()})
        b->MIcon().SetColor(color);
}

void ToolBar::SetNegativeColor(Rgba color) {
    for (ImageButton* b : {_multipleBtn.get(), _doubleBtn.get(), _filterBtn.get(), _shuffleBtn.get()})
        if (b->BackGround()) b->BackGround()->SetColor(color);
}

// With count 2 the number shows and the advert badge is hidden; with 0 and an advert ready only
// the advert badge shows; with 0 and no advert both are hidden and the button is grey. Either
// badge node may be absent from the template.
void ToolBar::ShowBadge(ImageButton& button, int count, bool adReady) {
    Node& root = button.Root();
    Node* badge = root.Find("Count");
    Node* ad = root.Find("Ad");
    if (badge) {
        badge->SetActive(count > 0);
        if (Node* text = badge->Find("Text"); text && text->GetText())
            text->GetText()->SetString(std::to_string(count));
    }
    if (ad) ad->SetActive(count <= 0 && adReady);
    const bool usable = count > 0 || adReady;
    if (button.BackGround()) button.BackGround()->SetGrey(!usable);
    button.MIcon().SetGrey(!usable);
}

void ToolBar::ShowStock(const PropStock& stock) {
    ShowBadge(*_shuffleBtn, stock.Shuffle, stock.AdReady);
    ShowBadge(*_doubleBtn, stock.Double, stock.AdReady);
    ShowBadge(*_filterBtn, stock.Filter, stock.AdReady);
    ShowBadge(*_multipleBtn, stock.Multiple, stock.AdReady);
}

}  // namespace pm
