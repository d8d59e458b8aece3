#pragma once
// The HUD's tool bar: the prop buttons with their stock or advert badges, and the merge preview.
#include "engine/core/EventBus.h"
#include "engine/core/Task.h"
#include "engine/tween/Tween.h"
#include "game/ui/SimpleButton.h"

#include <memory>

namespace pm {

class Tweener;

// Uses in stock of each prop; an advert can give one when there is none.
struct PropStock {
    int Shuffle = 0;
    int Double = 0;
    int Filter = 0;
    int Multiple = 0;
    bool AdReady = false;
};

class ToolBar {
public:
    ToolBar(Node& node, EventBus& bus, Tweener& tweener);
    ~ToolBar();
    ToolBar(const ToolBar&) = delete;
    ToolBar& operator=(const ToolBar&) = delete;

    void OnMultipleClick();
    void OnDoubleClick();
    void OnFilterClick();
    void OnShuffleClick();
    void ShowPreview(int p);
    void HidePreview();
    void Lock();
    void Unlock();
    void SetPositiveColor(Rgba color);
    void SetNegativeColor(Rgba color);
    void RefreshBar(int, int, int, int) {}
    // Each button shows its count, or the advert badge when it has none and an advert is ready; a button that
    // can give nothing is drawn grey.
    void ShowStock(const PropStock& stock);

    ImageButton& Multiple() const { return *_multipleBtn; }
    ImageButton& Double() const { return *_doubleBtn; }
    ImageButton& Filter() const { return *_filterBtn; }
    ImageButton& Shuffle() const { return *_shuffleBtn; }
    bool PreviewShown() const;
    const Text& PreviewText() const { return *_previewTextText; }

private:
    void Click(ImageButton& button, const char* event);
    Task<void> Cooldown(ImageButton* button);
    static void ShowBadge(ImageButton& button, int count, bool adReady);

    EventBus& _bus;
    Tweener& _tweener;
    std::unique_ptr<ImageButton> _multipleBtn, _doubleBtn, _filterBtn, _shuffleBtn;
    Node& _parent;
    Node& _previewA;
    Node& _previewB;
    Node& _previewText;
    Sprite* _previewAImage;
    Sprite* _previewBImage;
    Text* _previewTextText;
    Tween _punch;
    Lifetime _lifetime;
};

}  // namespace pm
