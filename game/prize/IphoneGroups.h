#pragma once
// The phone-prize screen's sections: the prize bar, the seven-day sign-in by video, the level tasks and the
// lucky draw.
#include "engine/core/Task.h"
#include "engine/assets/AssetLoader.h"
#include "engine/scene/Texture.h"
#include "engine/tween/Sequence.h"
#include "game/prize/AIphoneGroup.h"
#include "game/prize/IphoneWidgets.h"

#include <any>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pm {

class IphoneGroup_Prize final : public AIphoneGroup {
public:
    using AIphoneGroup::AIphoneGroup;
    ~IphoneGroup_Prize() override;
    void Init() override;
    void OnShow() override;
    void OnHide() override;
    void Refresh();

    Node& GetButton() const { return _get->Root(); }
    const Text& Progress() const { return *_progress; }
    float Fill() const { return _fill->FillAmount(); }

private:
    void OnMoneyChange(const std::any& payload);

    std::unique_ptr<SimpleButton> _get;
    Text* _progress = nullptr;
    FilledImage* _fill = nullptr;
};

class IphoneGroup_Signin final : public AIphoneGroup {
public:
    // Pieces shown for days 1 to 7 before the reward client answers.
    static constexpr std::array<int, 7> RewardNumber = {2, 3, 5, 6, 8, 10, 15};

    using AIphoneGroup::AIphoneGroup;
    ~IphoneGroup_Signin() override;
    void Init() override;
    void OnShow() override;
    void OnHide() override;
    Task<void> Refresh();

    Node& SignButton() const { return _signBtn->Root(); }
    const ItemIphoneSignin& Day(int i) const { return *_days.at(static_cast<size_t>(i)); }

private:
    void OnSignClick();
    void OnAdEvent(const std::any& payload);
    Task<void> SignGranted();
    SpriteFrame TitleSprite(const std::string& name) const;

    std::shared_ptr<Atlas> _atlas;
    std::vector<std::unique_ptr<ItemIphoneSignin>> _days;
    std::array<int, 7> _counts = RewardNumber;
    std::unique_ptr<SimpleButton> _signBtn;
    Lifetime _lifetime;
};

class IphoneGroup_Puzzle final : public AIphoneGroup {
public:
    struct TaskInfo {
        int FragCount;
        int TargetLevel;
    };
    static constexpr std::array<TaskInfo, 5> Tasks = {{{2, 3}, {3, 7}, {5, 10}, {8, 15}, {10, 20}}};

    using AIphoneGroup::AIphoneGroup;
    ~IphoneGroup_Puzzle() override;
    void Init() override;
    void OnShow() override;
    void OnHide() override;

    ItemIphoneTask& Item(int i) const { return *_items.at(static_cast<size_t>(i)); }

private:
    void OnAdEvent(const std::any& payload);

    std::vector<std::unique_ptr<ItemIphoneTask>> _items;
    ItemIphoneTask* _pending = nullptr;
};

class IphoneGroup_Lucky final : public AIphoneGroup {
public:
    // Child positions of the 3 x 3 board (4 is the draw button), and the light's clockwise round.
    static constexpr std::array<int, 4> fragIndexs = {0, 1, 2, 5};
    static constexpr std::array<int, 4> ppIndexs = {3, 6, 7, 8};
    static constexpr std::array<int, 8> moveSortIndexs = {0, 1, 2, 5, 8, 7, 6, 3};
    static constexpr int SpinMinTimes = 2;
    static constexpr double totalAnimDuration = 2.5;

    // What one draw gives: the cell the light stops on and the reward event it pays.
    struct Outcome {
        int cell;
        std::string currency;
        std::string eventName;
    };
    // 39 %: a piece cell, 60 %: a PayPal cell, each cell of a kind alike; 1 %: nothing at all.
    static std::optional<Outcome> DrawOutcome(Random& random);
    // The moments, in seconds from the start of the run, at which the light jumps, ending on `cell`.
    static std::vector<double> LightSteps(int cell);

    using AIphoneGroup::AIphoneGroup;
    ~IphoneGroup_Lucky() override;
    void Init() override;
    void OnShow() override;
    void OnHide() override;

    Node& DrawButton() const { return _drawBtn->Root(); }
    bool Drawing() const { return _drawing; }
    bool AdIconShown() const { return _adIcon->ActiveSelf(); }
    // The selected cell's child position, or -1.
    int SelectedCell() const { return _selected; }

private:
    Task<void> UpdateAdIcon();
    Task<void> DrawClicked();
    void OnAdEvent(const std::any& payload);
    void Draw();
    void LightRun(const Outcome& outcome);
    Task<void> PrizeStep(Outcome outcome);
    void MoveLightTo(int cell);
    void Unselect();

    std::vector<std::unique_ptr<ItemLuck>> _cells;  // by child position; none at 4
    std::unique_ptr<SimpleButton> _drawBtn;
    Node* _adIcon = nullptr;
    Node* _grid = nullptr;
    Node* _moveLight = nullptr;
    int _selected = -1;
    bool _drawing = false;
    Sequence _run;
    Lifetime _lifetime;
};

}  // namespace pm
