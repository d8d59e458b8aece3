/*
 * Runs the four sections of the phone-prize panel: the piece count with its claim button, the
 * sign-in, the level tasks and the lucky draw. Each listens on the bus from OnShow to OnHide.
 * Where a reward needs an ad, the press only shows the ad, and the section acts when an
 * ADStatus::GIVEN event with its own ad unit id comes back. Sign-in and draw also depend on server
 * time, so they run as coroutines bound to the section's _lifetime; without a time they grant
 * nothing.
 */
#include "game/prize/IphoneGroups.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/EventBus.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweener.h"
#include "game/ads/IGameAD.h"
#include "game/board/IScreen.h"
#include "game/level/ILevel.h"
#include "game/persist/TimeHelper.h"
#include "game/prize/IphoneDb.h"
#include "game/reward/IFxController.h"
#include "game/rewardclient/RdmApi.h"
#include "game/rewardclient/RdmBase.h"
#include "game/shell/CompEx.h"
#include "game/shell/CsEx.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"

#include <algorithm>
#include <stdexcept>

namespace pm {

using RdmNS::RdmApi;

Node& AIphoneGroup::Part(const char* path) const {
    Node* n = _node.Find(path);
    if (!n) throw std::runtime_error("phone-prize section " + _node.Name() + " has no " + path);
    return *n;
}

namespace {

Text& TextOf(Node& node) { return node.GetText() ? *node.GetText() : node.AddText(); }

}  // namespace

// The prize bar.

IphoneGroup_Prize::~IphoneGroup_Prize() {
    _s.bus.Remove(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Prize::OnMoneyChange);
    if (_get) _get->RemoveHandler();
}

void IphoneGroup_Prize::Init() {
    _progress = &TextOf(Part("Progress"));
    Node& fill = Part("Bar/Fill");
    _fill = fill.GetFilledImage() ? fill.GetFilledImage() : &fill.AddFilledImage();
    _get = std::make_unique<SimpleButton>(Part("Get"));
    _get->AddHandler([this] {
        _s.bus.Publish(EventIphoneMain{false});
        _s.bus.Publish(EventIphoneUseInfo{true});
    });
}

void IphoneGroup_Prize::OnShow() {
    _s.bus.Register(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Prize::OnMoneyChange);
    Refresh();
}

void IphoneGroup_Prize::OnHide() {
    _s.bus.Remove(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Prize::OnMoneyChange);
}

void IphoneGroup_Prize::Refresh() {
    const auto item = RdmApi::GetRdmItemByIndex(GameConst::Currency_iPhone12, 0);
    const float target = item ? item->value : 0.f;
    const float pieces = RdmApi::GetCash(GameConst::Currency_iPhone12);
    _progress->SetString(CsEx::FormatNumber(pieces, 0) + "/" + CsEx::FormatNumber(target, 0));
    // 45 pieces of 60 fill 0.75 of the bar. More pieces than the target stay at 1, and an unknown
    // target, held as 0, skips the division.
    _fill->SetFillAmount(target > 0 ? std::clamp(pieces / target, 0.f, 1.f) : 0.f);
    // Without a known target nothing can be claimed.
    CompEx::SetEnable(_get->Root(), target > 0 && pieces >= target);
}

void IphoneGroup_Prize::OnMoneyChange(const std::any& payload) {
    const auto* e = std::any_cast<EFxPPMoneyChange>(&payload);
    if (e && e->Currency == GameConst::Currency_iPhone12) Refresh();
}

// The seven-day sign-in.

IphoneGroup_Signin::~IphoneGroup_Signin() {
    // Refresh and SignGranted bind to _lifetime before they touch the section, so it is ended
    // before the members they use are destroyed.
    _lifetime.End();
    _s.bus.Remove(EADEvent::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Signin::OnAdEvent);
    if (_signBtn) _signBtn->RemoveHandler();
}

void IphoneGroup_Signin::Init() {
    _atlas = _s.vfs.LoadAtlas("Dynamic/Atlas_sign");
    Node& days = Part("Days");
    if (days.ChildCount() != RewardNumber.size()) throw std::runtime_error("the sign-in section needs seven days");
    for (const auto& day : days.Children()) _days.push_back(std::make_unique<ItemIphoneSignin>(*day));
    _signBtn = std::make_unique<SimpleButton>(Part("SignBtn"));
    _signBtn->AddHandler([this] { OnSignClick(); });
}

SpriteFrame IphoneGroup_Signin::TitleSprite(const std::string& name) const { return _atlas ? _atlas->Get(name) : SpriteFrame{}; }

// Event names count days from 1, _counts from 0. A day without a result keeps the count it had.
// The refresh is detached because it waits for server time, which OnShow cannot do.
void IphoneGroup_Signin::OnShow() {
    for (int day = 1; day <= static_cast<int>(_counts.size()); ++day) {
        CanShowResult result;
        if (_s.fx.TryGetEventResult(GameConst::Currency_iPhone12, GameConst::FxEvent_IphoneSign + std::to_string(day),
                                    result))
            _counts[static_cast<size_t>(day - 1)] = static_cast<int>(result.value);
    }
    _s.bus.Register(EADEvent::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Signin::OnAdEvent);
    Refresh().Detach();
}

void IphoneGroup_Signin::OnHide() {
    _s.bus.Remove(EADEvent::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Signin::OnAdEvent);
}

// After two signed days, today is 2 and needSign is true: cells 0 and 1 are marked as signed and
// cell 2 gets the "today" title unmarked. Once today is signed its index is still 2 but needSign
// is false, so cell 2 is marked too. When all seven were signed on earlier days, today is 7, which
// matches no cell, and every cell shows its numbered title.
Task<void> IphoneGroup_Signin::Refresh() {
    co_await BindLifetime(_lifetime);
    const ServerTimeData now = co_await TimeHelper::AskServerTime();
    if (!now.IsLoadSuc) {
        CompEx::SetEnable(_signBtn->Root(), false);
        co_return;
    }
    bool needSign = false;
    const int today = _s.db.GetTodayIndex(now.UnixSecTimeStamp, needSign);
    const int signedDays = _s.db.HasSignDays();
    CompEx::SetEnable(_signBtn->Root(), needSign);
    for (int i = 0; i < static_cast<int>(_days.size()); ++i) {
        const int count = _counts[static_cast<size_t>(i)];
        if (i == today) {
            _days[static_cast<size_t>(i)]->SetData(TitleSprite("today"), count, !needSign);
        } else {
            _days[static_cast<size_t>(i)]->SetData(TitleSprite(std::to_string(i + 1)), count, i < signedDays);
        }
    }
}

void IphoneGroup_Signin::OnSignClick() {
    if (_s.ad.IsRewardReadyAD()) {
        _s.ad.ShowRewardAd(GameConst::Ad_IphoneSignin, false);
    } else {
        _s.bus.Publish(EventTip("NO ADS"));
    }
}

void IphoneGroup_Signin::OnAdEvent(const std::any& payload) {
    const auto* e = std::any_cast<EADEvent>(&payload);
    if (!e || e->Status != ADStatus::GIVEN || e->ADUnitID != GameConst::Ad_IphoneSignin) return;
    SignGranted().Detach();
}

Task<void> IphoneGroup_Signin::SignGranted() {
    co_await BindLifetime(_lifetime);
    const ServerTimeData now = co_await TimeHelper::AskServerTime();
    if (!now.IsLoadSuc) co_return;
    bool needSign = false;
    _s.db.GetTodayIndex(now.UnixSecTimeStamp, needSign);
    // Checked again after the ad, since today may have been signed after the button was enabled; a
    // second grant then records and pays nothing.
    if (!needSign) co_return;
    _s.db.SignIn(now.UnixSecTimeStamp);
    // Has to follow SignIn, because the event number is the count including today: the third
    // sign-in shows the event ending in 3.
    _s.fx.ShowFxEvent(GameConst::Currency_iPhone12, GameConst::FxEvent_IphoneSign + std::to_string(_s.db.HasSignDays()));
    co_await Refresh();
}

// The level tasks.

IphoneGroup_Puzzle::~IphoneGroup_Puzzle() {
    _s.bus.Remove(EADEvent::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Puzzle::OnAdEvent);
}

void IphoneGroup_Puzzle::Init() {
    Node& list = Part("Tasks");
    if (list.ChildCount() != Tasks.size()) throw std::runtime_error("the task section needs five tasks");
    for (const auto& row : list.Children()) _items.push_back(std::make_unique<ItemIphoneTask>(*row));
}

void IphoneGroup_Puzzle::OnShow() {
    // A press left over from an earlier showing must not be paid by a later ad.
    _pending = nullptr;
    _s.bus.Register(EADEvent::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Puzzle::OnAdEvent);
    const std::vector<std::string> rewarded = _s.db.HasGetTaskNames();
    // Counts the levels before the current one: at level 6 the progress is 5, enough for a target
    // level of 5.
    const int progress = _s.level.Level() - 1;
    for (size_t i = 0; i < Tasks.size(); ++i) {
        const std::string name = GameConst::FxEvent_IphoneTask + std::to_string(i + 1);
        int count = Tasks[i].FragCount;
        CanShowResult result;
        if (_s.fx.TryGetEventResult(GameConst::Currency_iPhone12, name, result)) count = static_cast<int>(result.value);
        ItemIphoneTask& item = *_items[i];
        item.SetData(name, count, progress, Tasks[i].TargetLevel);
        const bool done = std::find(rewarded.begin(), rewarded.end(), name) != rewarded.end();
        // The handler keeps a reference to the item; it stays valid because each row is a heap
        // object of its own, owned by _items.
        item.SetGet(progress >= Tasks[i].TargetLevel && !done, [this, &item] {
            if (_s.ad.IsRewardReadyAD()) {
                _pending = &item;
                _s.ad.ShowRewardAd(GameConst::Ad_IphoneTask, false);
            } else {
                _s.bus.Publish(EventTip("NO ADS"));
            }
        });
    }
}

void IphoneGroup_Puzzle::OnHide() {
    _s.bus.Remove(EADEvent::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Puzzle::OnAdEvent);
}

void IphoneGroup_Puzzle::OnAdEvent(const std::any& payload) {
    const auto* e = std::any_cast<EADEvent>(&payload);
    if (!e || e->Status != ADStatus::GIVEN || e->ADUnitID != GameConst::Ad_IphoneTask || !_pending) return;
    // Taking _pending out first makes one press worth one reward: a second granted event finds it
    // null and returns.
    ItemIphoneTask& item = *std::exchange(_pending, nullptr);
    _s.fx.ShowFxEvent(GameConst::Currency_iPhone12, item.TaskName());
    _s.db.GetTaskReward(item.TaskName());
    item.SetGet(false, nullptr);
}

// The lucky draw.

std::optional<IphoneGroup_Lucky::Outcome> IphoneGroup_Lucky::DrawOutcome(Random& random) {
    // Both numbers are drawn up front, so each draw uses two random numbers whatever the result.
    // An r of 1 to 39 gives pieces, 40 to 99 gives Currency_PP and 100 gives no prize. With r = 50
    // and k = 2 the result is cell ppIndexs[2] and the event ending in 3.
    const int r = random.RangeInclusive(1, 100);
    const int k = random.RangeInclusive(0, 3);
    const std::string number = std::to_string(k + 1);
    if (r <= 39) return Outcome{fragIndexs[static_cast<size_t>(k)], GameConst::Currency_iPhone12,
                                GameConst::FxEvent_IphoneLuckFrag + number};
    if (r <= 99) return Outcome{ppIndexs[static_cast<size_t>(k)], GameConst::Currency_PP,
                                GameConst::FxEvent_IphoneLuckPP + number};
    return std::nullopt;
}

// Gives the time of each light move, for SpinMinTimes full rounds of eight and then on to the
// prize cell, which must be on the path. A cell at path index 3 needs SpinMinTimes * 8 + 4 moves,
// so the last move, counted from 0, is again at path index 3. InExpo packs the early moves
// together and spreads the late ones: halfway through the moves only about 3% of the time has
// passed, so the light slows down. The last move falls on totalAnimDuration.
std::vector<double> IphoneGroup_Lucky::LightSteps(int cell) {
    const auto at = std::find(moveSortIndexs.begin(), moveSortIndexs.end(), cell);
    const int n = static_cast<int>(at - moveSortIndexs.begin()) + SpinMinTimes * 8 + 1;
    std::vector<double> steps;
    for (int j = 1; j <= n; ++j) steps.push_back(totalAnimDuration * EasedValue(Ease::InExpo, static_cast<float>(j) / static_cast<float>(n)));
    return steps;
}

IphoneGroup_Lucky::~IphoneGroup_Lucky() {
    _lifetime.End();
    // The sequence's callbacks hold this, so none may be left to run.
    _run.Kill();
    _s.bus.Remove(EADEvent::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Lucky::OnAdEvent);
    if (_drawBtn) _drawBtn->RemoveHandler();
}

void IphoneGroup_Lucky::Init() {
    _grid = &Part("Grid");
    if (_grid->ChildCount() != 9) throw std::runtime_error("the lucky board needs nine cells");
    // The middle cell, 4, is the draw button. Its null entry keeps _cells in step with the grid's
    // child indexes, so no prize index may be 4.
    for (size_t i = 0; i < 9; ++i)
        _cells.push_back(i == 4 ? nullptr : std::make_unique<ItemLuck>(*_grid->Child(i), _s.tweener));
    _drawBtn = std::make_unique<SimpleButton>(*_grid->Child(4));
    _drawBtn->AddHandler([this] { DrawClicked().Detach(); });
    _adIcon = &Part("Grid/Draw/AdIcon");
    _moveLight = &Part("MoveLight");
}

void IphoneGroup_Lucky::OnShow() {
    _s.bus.Register(EADEvent::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Lucky::OnAdEvent);
    for (int k = 0; k < 4; ++k) {
        CanShowResult piece, cash;
        if (_s.fx.TryGetEventResult(GameConst::Currency_iPhone12, GameConst::FxEvent_IphoneLuckFrag + std::to_string(k + 1),
                                    piece))
            _cells[static_cast<size_t>(fragIndexs[static_cast<size_t>(k)])]->SetPrize(fmt::format("x{}", RdmBase::FloatText(piece.value)));
        if (_s.fx.TryGetEventResult(GameConst::Currency_PP, GameConst::FxEvent_IphoneLuckPP + std::to_string(k + 1), cash))
            _cells[static_cast<size_t>(ppIndexs[static_cast<size_t>(k)])]->SetPrize(fmt::format("${}", RdmBase::FloatText(cash.value)));
    }
    Unselect();
    _moveLight->SetActive(false);
    UpdateAdIcon().Detach();
}

// A light still running when the panel goes stops there: its draw was not used, so nothing is lost.
void IphoneGroup_Lucky::OnHide() {
    _s.bus.Remove(EADEvent::kEventName, EventBus::kDefaultGroup, this, &IphoneGroup_Lucky::OnAdEvent);
    _run.Kill();
    _moveLight->SetActive(false);
    // The killed sequence no longer reaches PrizeStep, which would have unlocked the button.
    _drawing = false;
}

void IphoneGroup_Lucky::Unselect() {
    if (_selected >= 0) _cells[static_cast<size_t>(_selected)]->SetSelect(false);
    _selected = -1;
}

Task<void> IphoneGroup_Lucky::UpdateAdIcon() {
    co_await BindLifetime(_lifetime);
    const ServerTimeData now = co_await TimeHelper::AskServerTime();
    if (now.IsLoadSuc) _adIcon->SetActive(!_s.db.LuckIsFree(now.UnixSecTimeStamp));
}

// One press is one draw: the button stays locked from the press until the prize step has ended.
Task<void> IphoneGroup_Lucky::DrawClicked() {
    co_await BindLifetime(_lifetime);
    if (_drawing) co_return;
    // Set before the wait for server time, so that a second press during the wait returns at the
    // test above.
    _drawing = true;
    const ServerTimeData now = co_await TimeHelper::AskServerTime();
    if (!now.IsLoadSuc) {
        _drawing = false;
        _s.bus.Publish(EventTip().SetFailLoadTime());
        co_return;
    }
    if (_s.db.LuckIsFree(now.UnixSecTimeStamp)) {
        Draw();
        co_return;
    }
    // Unlocked while the ad is shown, because OnAdEvent starts a draw only when _drawing is false;
    // with the lock kept, a granted ad would bring no draw.
    _drawing = false;
    if (_s.ad.IsRewardReadyAD()) {
        _s.ad.ShowRewardAd(GameConst::Ad_IphoneLuck, false);
    } else {
        _s.bus.Publish(EventTip("NO ADS"));
    }
}

void IphoneGroup_Lucky::OnAdEvent(const std::any& payload) {
    const auto* e = std::any_cast<EADEvent>(&payload);
    if (!e || e->Status != ADStatus::GIVEN || e->ADUnitID != GameConst::Ad_IphoneLuck || _drawing) return;
    _drawing = true;
    Draw();
}

// Expects the caller to have set _drawing. With no outcome the lock is released at once and
// nothing is recorded, so a free draw stays free; otherwise the lock is held until PrizeStep or
// OnHide releases it.
void IphoneGroup_Lucky::Draw() {
    const auto outcome = DrawOutcome(_s.random);
    if (!outcome) {
        _drawing = false;
        return;
    }
    LightRun(*outcome);
}

void IphoneGroup_Lucky::MoveLightTo(int cell) {
    // A cell's position is relative to the grid, while the light sits beside the grid in the
    // section, so the grid's own position is added.
    _moveLight->SetPosition(_grid->Child(static_cast<size_t>(cell))->Position() + _grid->Position());
}

void IphoneGroup_Lucky::LightRun(const Outcome& outcome) {
    Unselect();
    _moveLight->SetActive(true);
    _run.Kill();
    _run = _s.tweener.CreateSequence();
    const std::vector<double> steps = LightSteps(outcome.cell);
    for (size_t j = 0; j < steps.size(); ++j) {
        const int cell = moveSortIndexs[j % moveSortIndexs.size()];
        _run.InsertCallback(steps[j], [this, cell] { MoveLightTo(cell); });
    }
    // Timed with the last light move, which ends on the prize cell. The outcome is captured by
    // value because the caller's object is gone by the time this runs.
    _run.InsertCallback(totalAnimDuration, [this, outcome] {
        _selected = outcome.cell;
        _cells[static_cast<size_t>(outcome.cell)]->SetSelect(true);
        _moveLight->SetActive(false);
        PrizeStep(outcome).Detach();
    });
}

Task<void> IphoneGroup_Lucky::PrizeStep(Outcome outcome) {
    co_await BindLifetime(_lifetime);
    const ServerTimeData now = co_await TimeHelper::AskServerTime();
    // Unlocked before the time is judged, so that a failed request frees the button too. The prize
    // is shown and the draw recorded only past that test.
    _drawing = false;
    if (!now.IsLoadSuc) {
        _s.bus.Publish(EventTip().SetFailLoadTime());
        co_return;
    }
    const Vec2 canvas = _grid->Child(static_cast<size_t>(outcome.cell))->WorldPosition();
    _s.fx.ShowFxEvent(outcome.currency, outcome.eventName, _s.camera.UIScreenToWorldPoint({canvas.x, canvas.y, 0}));
    _s.db.LuckSuc(now.UnixSecTimeStamp);
    // Reads back the draw just recorded, so it has to follow LuckSuc for the ad icon to appear.
    co_await UpdateAdIcon();
}

}  // namespace pm
