/*
 * Turns game events into HUD changes. The constructor subscribes one handler per event, PreLoad
 * loads the panel and fills it, and from then on handlers read the current state from the game
 * services and push it to the panel. Work that must wait for a frame, a delay or a resting board
 * runs as detached coroutines bound to a lifetime, which Dispose ends before it clears the service
 * pointers. The flying gift is a loop driven by its own event: countdown, flight, then countdown
 * again.
 */
#include "game/ui/GameUIController.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "engine/tween/Tweener.h"
#include "game/ads/IGameAD.h"
#include "game/board/AdapScreenHelper.h"
#include "game/board/INode.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/board/NodeView.h"
#include "game/level/ILevel.h"
#include "game/persist/IGlobal.h"
#include "game/reward/IEffect.h"
#include "game/reward/IFxController.h"
#include "game/reward/IRewardAnimationCon.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/CsEx.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"
#include "game/ui/IAudio.h"

#include <algorithm>
#include <limits>

namespace pm {

namespace {

using Handler = void (GameUIController::*)(const std::any&);
struct Registration {
    const char* event;
    Handler handler;
};
// One table serves both the constructor and Dispose, so a handler added here is registered and
// removed with the same arguments.
constexpr Registration kRegistrations[] = {
    {EventFlyGift::kEventName, &GameUIController::OnFlyGift},
    {EventNames::GameStart, &GameUIController::OnGameStart},
    {EventNames::U2GReset, &GameUIController::OnReset},
    {EventNames::GameEnd, &GameUIController::OnGameEnd},
    {EventStopFlyRewardAnim::kEventName, &GameUIController::OnStopFlyRewardAnim},
    {GameLevelUp::kEventName, &GameUIController::OnGameLevelUp},
    {EventNames::GameMultiple, &GameUIController::OnGameMultiple},
    {EFxPPMoneyChange::kEventName, &GameUIController::OnMoneyChange},
    {U2GGainProgress::kEventName, &GameUIController::OnGainProgress},
    {EFXOpen::kEventName, &GameUIController::OnFxOpen},
    {EventNames::EPropNumRefresh, &GameUIController::OnPropNumRefresh},
    {EventMagicPP::kEventName, &GameUIController::OnMagicPP},
    {EventGamePause::kEventName, &GameUIController::OnGamePause},
};

// Length of one crossing of the screen. A full flight is three crossings and the exit, 3 * 10 + 2
// = 32 seconds.
constexpr double kWaveSeconds = 10.0;
constexpr double kExitSeconds = 2.0;

}  // namespace

// Subscribes before the panel is loaded, so events can arrive while UI is still empty; that is why
// many handlers test it first. The services are kept as pointers so that Dispose can clear them.
GameUIController::GameUIController(ILevel& level, ITheme& theme, ICamera& camera, IAudio& audio, AssetLoader& vfs,
                                   IFxController& fx, IRewardAnimationCon& rewardAnimation, IGlobal& global,
                                   IGameAD& ad, ServiceRegistry& registry)
    : UIController<UIGame>(vfs, registry),
      _level(&level),
      _theme(&theme),
      _camera(&camera),
      _audio(&audio),
      _fx(&fx),
      _rewardAnimation(&rewardAnimation),
      _global(&global),
      _gameAd(&ad),
      _node(&registry.Get<INode>()),
      _bus(registry.Get<EventBus>()),
      _tweener(registry.Get<Tweener>()),
      _touch(registry.Get<ITouch>()) {
    for (const auto& r : kRegistrations) _bus.Register(r.event, EventBus::kDefaultGroup, this, r.handler);
    // Whether an advert could give a prop changes with every advert result.
    _adResults = _bus.Subscribe<EADEvent>([this](const EADEvent&) { ShowStock(); });
}

GameUIController::~GameUIController() { GameUIController::Dispose(); }

// Also called by the destructor, hence the early return once Vfs is empty. Coroutines, the
// countdown and the tweens are stopped first, because their next step would use the pointers
// cleared below.
void GameUIController::Dispose() {
    if (!Vfs) return;
    _lifetime.End();
    StopGiftTimer();
    _flygiftTween.Kill();
    _wayOutPulse.Kill();
    _adResults.Reset();
    for (const auto& r : kRegistrations) _bus.Remove(r.event, EventBus::kDefaultGroup, this, r.handler);
    _level = nullptr;
    _theme = nullptr;
    _camera = nullptr;
    _audio = nullptr;
    _fx = nullptr;
    _rewardAnimation = nullptr;
    _global = nullptr;
    _gameAd = nullptr;
    _node = nullptr;
    _effect = nullptr;
    UIController<UIGame>::Dispose();
}

// The HUD is filled even when it is not to be seen yet. It stays locked until OnGameStart unlocks
// it.
Task<void> GameUIController::PreLoad(bool visible) {
    co_await BindLifetime(_lifetime);
    co_await LoadPanel(true);
    UI->Show();
    RefreshLevelBar(true);
    UI->CheckAdBtnShow(true);
    UI->RefreshCrashPropTip(_global->PropCrashNumCanUse());
    ShowBalances();
    ShowStock();
    // Has to follow Show, which activates the root whatever the caller asked for.
    UI->Root().SetActive(visible);
    UI->Adap(AdapScreenHelper::TopMove());
    Lock();
    UI->BtnFlyGift().Root().SetActive(false);
    if (_fx->HasFx()) FlyGiftRestart();
}

void GameUIController::RefreshLevelBar(bool isInit) {
    if (!UI) return;
    UI->ShowLevelBar(_level->Level(), _level->LevelStep(), _level->Multiple(), _level->Score(), _fx->HasFx(), isInit);
}

// Each balance has its own try block, so a failure in reading or showing one still lets the other
// be updated.
void GameUIController::ShowBalances() {
    if (!UI) return;
    const bool open = _fx->HasFx();
    try {
        UI->ShowPPState(open, CsEx::FormatCash(RdmNS::RdmApi::GetCash(GameConst::Currency_PP), true));
    } catch (const std::exception&) {
        Log::Error("InitPPBtn  fx({0})", open);
    }
    try {
        UI->ShowAmazonState(open, CsEx::FormatCash(RdmNS::RdmApi::GetCash(GameConst::Currency_Amazon), true));
    } catch (const std::exception&) {
        Log::Error("InitAmazonBtn  fx({0})", open);
    }
}

// Prop counts and advert readiness go to the panel together, so this runs after a change of
// either: a prop refresh or an advert result.
void GameUIController::ShowStock() {
    if (!UI || !_global) return;
    UI->ShowStock(PropStock{_global->PropShuffleNum(), _global->PropDoubleNum(), _global->PropFilterNum(),
                            _global->PropMultipleNum(), _gameAd->IsRewardReadyAD()});
}

void GameUIController::Lock() {
    if (UI) UI->Lock();
}

void GameUIController::Unlock() {
    if (UI) UI->Unlock();
}

void GameUIController::ShowPreview(int value) {
    if (UI) UI->ShowPreview(value);
}

void GameUIController::HidePreview() {
    if (UI) UI->HidePreview();
}

void GameUIController::Reset() { RefreshLevelBar(false); }

// Without a panel the three position getters answer with a default Vec3, so callers need no check
// of their own.
Vec3 GameUIController::GetPreLevelBallPosition() { return UI ? UI->PreLevelBallPosition() : Vec3{}; }
Vec3 GameUIController::GetLevelCenterPosition() { return UI ? UI->LevelCenterPosition() : Vec3{}; }
Vec3 GameUIController::GetNextLevelBallPosition() { return UI ? UI->NextLevelBallPosition() : Vec3{}; }

// Clears what the last game left behind: the pause flag and the memory of the no-move tip, so a
// new board that is stuck from the start is reported again. Balls are asked for only when the
// tutorial is not needed.
void GameUIController::OnGameStart(const std::any&) {
    _isGamePause = false;
    if (!_global->IsNeedNovice()) _bus.Publish(EventMagicPP{2});
    Unlock();
    _deadBoardShown = false;
    CheckDeadBoard().Detach();
}

void GameUIController::OnGameEnd(const std::any&) { Lock(); }

// Back to zero, so that the next OnMagicPP is allowed to place balls again.
void GameUIController::OnReset(const std::any&) { _curPPNodeCount = 0; }

// The pointer form of any_cast gives null for a payload of another type, so such an event is
// ignored instead of throwing. The other handlers that read a payload rely on the same thing.
void GameUIController::OnGamePause(const std::any& payload) {
    if (const auto* e = std::any_cast<EventGamePause>(&payload)) _isGamePause = e->IsPause;
}

void GameUIController::OnStopFlyRewardAnim(const std::any& payload) {
    if (const auto* e = std::any_cast<EventStopFlyRewardAnim>(&payload)) _isRewardAnimStop = e->Stop;
}

// The event also comes without a level gained. The sound is kept for a real level up, while the
// bar and the dead-board check follow in both cases.
void GameUIController::OnGameLevelUp(const std::any& payload) {
    const auto* e = std::any_cast<GameLevelUp>(&payload);
    if (!e) return;
    if (e->LevelUp) _audio->PlayLevelBar();
    RefreshLevelBar(false);
    CheckDeadBoard().Detach();
}

void GameUIController::OnGameMultiple(const std::any&) { RefreshLevelBar(false); }

void GameUIController::OnPropNumRefresh(const std::any&) {
    if (UI) UI->RefreshCrashPropTip(_global->PropCrashNumCanUse());
    ShowStock();
}

void GameUIController::OnGainProgress(const std::any&) {}

// Coins fly only for a gain, and only while reward flights are not stopped. A loss or a zero
// change still refreshes the balances; an unknown currency does nothing.
void GameUIController::OnMoneyChange(const std::any& payload) {
    const auto* e = std::any_cast<EFxPPMoneyChange>(&payload);
    if (!e || !UI) return;
    const bool fly = e->Money > 0 && !_isRewardAnimStop;
    // Cuts off the fraction and adds one, so even a tiny gain sends a coin: 0.35 gives 1 and 2.6
    // gives 3.
    const int coins = static_cast<int>(e->Money) + 1;
    if (e->Currency == GameConst::Currency_PP) {
        if (fly) _rewardAnimation->PlayPPAnim(UI->PPBtnPos(), coins, nullptr);
    } else if (e->Currency == GameConst::Currency_Amazon) {
        if (fly) _rewardAnimation->PlayAmazonAnim(UI->AmazonBtnPos(), coins, nullptr);
    } else {
        return;
    }
    ShowBalances();
}

// Closing only hides the sign-in button. Opening starts a fresh gift countdown and redraws what
// depends on the effects being open, then offers the sign-in if it is not complete.
void GameUIController::OnFxOpen(const std::any& payload) {
    const auto* e = std::any_cast<EFXOpen>(&payload);
    if (!e || !UI) return;
    if (!e->Open) {
        UI->ShowBtnSign(false);
        return;
    }
    if (!_global->IsNeedNovice()) _bus.Publish(EventMagicPP{2});
    FlyGiftRestart();
    ShowBalances();
    RefreshLevelBar(false);
    const bool signOpen = !_global->CheckSignIsComplete();
    UI->ShowBtnSign(signOpen);
    if (signOpen) PopSignIfDue().Detach();
}

Task<void> GameUIController::PopSignIfDue() {
    co_await BindLifetime(_lifetime);
    // A new player learns the game first, and a pop never lands on another panel that holds the game: the
    // sign-in waits until the tutorial is over and nothing pauses the game.
    while (_global->IsNeedNovice() || _isGamePause) co_await NextFrame();
    // Asked only after the wait, so the answer belongs to the moment when the panel could really
    // open.
    const bool pop = co_await _global->CheckFocePopSign();
    if (pop) _bus.Publish(EventRdmDaily{true});
}

// Keeps the running count of balls. New ones are placed only while at most one is counted: with
// one counted and two asked for, the request is cut to the maximum less one. A refill event
// changes the count without placing anything here, and a negative count lowers it. The clamp keeps
// the result between zero and the maximum.
void GameUIController::OnMagicPP(const std::any& payload) {
    const auto* e = std::any_cast<EventMagicPP>(&payload);
    if (!e || !_fx->HasFx()) return;
    int count = e->PPCount;
    if (_curPPNodeCount <= 1 && count > 0) {
        count = std::min(count, GameConst::NodePPMaxCount - _curPPNodeCount);
        if (!e->InRefill) PlaceBalls(count).Detach();
    }
    _curPPNodeCount = std::clamp(_curPPNodeCount + count, 0, GameConst::NodePPMaxCount);
}

// Balls go on tiles that stay where they are: a move in play is first let finish, since its path's tiles are
// about to leave the board and its target becomes a plain tile. The board itself has the last word on how many
// more it may show: a saved board brings its balls back into a game whose count starts from none.
Task<void> GameUIController::PlaceBalls(int count) {
    co_await BindLifetime(_lifetime);
    while (!_touch.IsPolling()) co_await NextFrame();
    if (!_effect) _effect = _registry.TryGet<IEffect>();
    // The cast gives null both when no stage is registered and when the stage lacks this
    // interface. Balls are then still placed, but without the flight and without saving.
    auto* matrix = dynamic_cast<IStageMatrix*>(_registry.TryGet<IStage>());
    // Asks with no practical limit, because the same list serves to count the balls already shown
    // and to find plain tiles for new ones.
    std::vector<NodeView*> candidates = _node->RandomNodes(std::numeric_limits<int>::max());
    // A view counts only if the board still holds that very view at its coordinates with a value
    // above zero, which leaves out stale views and empty cells.
    const auto onBoard = [&](const NodeView* view) {
        return _node->GetNode(view->X, view->Y) == view && _node->GetValue(view->X, view->Y) > 0;
    };
    const auto shown = std::count_if(candidates.begin(), candidates.end(), [&](const NodeView* view) {
        return view->NodeState == ENodeState::EPPBall && onBoard(view);
    });
    // Can reach zero or less when the board is already full of balls; the loop below then stops
    // before its first placement.
    count = std::min(count, GameConst::NodePPMaxCount - static_cast<int>(shown));
    int placed = 0;
    const Vec3 from = UI->PPBtnPos();
    for (NodeView* view : candidates) {
        if (placed >= count) break;
        if (view->NodeState != ENodeState::ENormal || !onBoard(view)) continue;
        if (_effect && matrix) _effect->PlayAmazonMagicEffect(from, matrix->GetNodePosition(Crood{view->X, view->Y})).Detach();
        // The board's record and the view are changed together, with the tile's value carried
        // over, so that both agree on the new state.
        _node->SetValue(view->X, view->Y, view->P(), ENodeState::EPPBall);
        view->ConvertToPPBall();
        ++placed;
    }
    // Saved once after the loop, and only if something changed, so the new balls are part of the
    // stored board.
    if (placed > 0 && matrix) matrix->SaveMatrix();
}

Task<void> GameUIController::CheckDeadBoard() {
    co_await BindLifetime(_lifetime);
    auto* matrix = dynamic_cast<IStageMatrix*>(_registry.TryGet<IStage>());
    if (!matrix) co_return;
    // Lets at least one frame pass even when touches are already polled, so the board is not read
    // in the same frame as the event that started the check.
    do co_await NextFrame();
    while (!_touch.IsPolling());
    const bool dead = !matrix->GetHitCrood().has_value();
    PulseWayOut(dead);
    // The tip is shown on the change from playable to dead. A second check on the same dead board
    // stays silent; once a move exists again, the flag clears and the next dead board is
    // announced.
    if (dead && !_deadBoardShown) {
        Log::Info("GameUIController: no move left on the board");
        _bus.Publish(EventTip(kNoMoveTip));
    }
    _deadBoardShown = dead;
}

// Can be called repeatedly with the same value: a running pulse is not restarted, and switching
// off without one does nothing.
void GameUIController::PulseWayOut(bool on) {
    if (!UI) return;
    Node& shuffle = UI->GetToolBar().Shuffle().Root();
    Node& pause = UI->GetTopInfo().PauseButton();
    if (!on) {
        if (_wayOutPulse.IsActive()) {
            // Killing the pulse may leave the buttons in mid-punch, so their scale is put back by
            // hand.
            _wayOutPulse.Kill();
            pause.SetScale({1, 1, 1});
            shuffle.SetScale({1, 1, 1});
        }
        return;
    }
    if (_wayOutPulse.IsActive()) return;
    _wayOutPulse = _tweener.CreateSequence();
    // Both punches are inserted at time 0 and play together. With the pause after them, one round
    // lasts 0.8 + 0.4 = 1.2 seconds.
    _wayOutPulse.Insert(0, _tweener.PunchScale(shuffle, {0.25f, 0.25f, 0}, 0.8, 2, 1.f))
        .Insert(0, _tweener.PunchScale(pause, {0.2f, 0.2f, 0}, 0.8, 2, 1.f))
        .AppendInterval(0.4);
    _wayOutPulse.SetLoops(-1);
}

// ---- the flying gift

void GameUIController::StopGiftTimer() {
    // The waiting countdown holds the cycle too: ending it is what stops it.
    if (_corFlyGift) _corFlyGift->End();
    // An empty pointer also tells FlyGiftRemaining that no countdown runs.
    _corFlyGift.reset();
}

// Stops the old countdown first, so that two never count down the shared _giftLeft at once.
void GameUIController::FlyGiftRestart() {
    StopGiftTimer();
    _corFlyGift = std::make_shared<Lifetime>();
    FlyGiftTimer(_corFlyGift).Detach();
}

// Holds its own share of the lifetime it is bound to, since the member may be reset or replaced
// while the coroutine waits.
Task<void> GameUIController::FlyGiftTimer(std::shared_ptr<Lifetime> cycle) {
    co_await BindLifetime(*cycle);
    _giftLeft = GameConst::FlyGiftInterval;
    while (_giftLeft > 0) {
        co_await Delay(1000);
        // The pause flag is looked at once per second: a tick that finds the game paused takes
        // nothing off, so the countdown stretches by that second.
        if (!_isGamePause) _giftLeft -= 1.f;
    }
    // Cleared only if it still belongs to this cycle, and before the event goes out, so the
    // countdown reads as finished when the flight starts.
    if (_corFlyGift == cycle) _corFlyGift.reset();
    _bus.Publish(EventFlyGift{EFlyGiftState::EStartFly});
}

// A click ends the flight and any countdown, and the next round then waits for EEnterNextCycle. A
// gift that flies off unclicked starts the next countdown by itself through ETimeUp.
void GameUIController::OnFlyGift(const std::any& payload) {
    const auto* e = std::any_cast<EventFlyGift>(&payload);
    if (!e || !UI) return;
    switch (e->State) {
        case EFlyGiftState::EStartFly:
            StartGiftFlight();
            break;
        case EFlyGiftState::EGiftClick:
            StopGiftFlight();
            StopGiftTimer();
            break;
        case EFlyGiftState::ETimeUp:
        case EFlyGiftState::EEnterNextCycle:
            FlyGiftRestart();
            break;
    }
}

// Builds one zigzag crossing from four straight moves of equal length in time, meant to start near
// -targetX. With targetX 400 and 10 seconds, x goes through -200, 0, 200 and 400, 2.5 seconds
// each, while y alternates between yH and yL. A negative targetX gives the way back.
Sequence GameUIController::DoMoveYCurve(Node& gift, float targetX, float yL, float yH, double duration) {
    const double quarter = duration / 4;
    Sequence wave = _tweener.CreateSequence();
    wave.Append(_tweener.Move(gift, {-targetX / 2, yH, 0}, quarter).SetEase(Ease::Linear))
        .Append(_tweener.Move(gift, {0, yL, 0}, quarter).SetEase(Ease::Linear))
        .Append(_tweener.Move(gift, {targetX / 2, yH, 0}, quarter).SetEase(Ease::Linear))
        .Append(_tweener.Move(gift, {targetX, yL, 0}, quarter).SetEase(Ease::Linear));
    return wave;
}

// The edges are worked out from the panel's size with x = 0 in the middle. For a width of 1080 and
// a gift of 200, xL is -440 and xR is 440; the gift starts one width further out at -640 and
// leaves at 640, fully outside the panel.
void GameUIController::StartGiftFlight() {
    Node& gift = UI->BtnFlyGift().Root();
    const float W = UI->Root().Size().x, H = UI->Root().Size().y, g = gift.Size().x;
    const float yL = H / 6, yH = H / 4;
    const float xL = g / 2 - W / 2, xR = W / 2 - g / 2;
    // A flight still under way would go on moving the same node against the new one.
    _flygiftTween.Kill();
    gift.SetActive(true);
    gift.SetPosition({xL - g, yL, 0});
    _flygiftTween = _tweener.CreateSequence();
    _flygiftTween.Append(DoMoveYCurve(gift, xR, yL, yH, kWaveSeconds))
        .Append(DoMoveYCurve(gift, xL, yL, yH, kWaveSeconds))
        .Append(DoMoveYCurve(gift, xR, yL, yH, kWaveSeconds))
        .Append(_tweener.MoveX(gift, xR + g, kExitSeconds).SetEase(Ease::Linear))
        .AppendCallback([this] {
            if (UI) UI->BtnFlyGift().Root().SetActive(false);
            _bus.Publish(EventFlyGift{EFlyGiftState::ETimeUp});
        });
}

// Killing the sequence drops its closing callback, so no ETimeUp follows and the gift has to be
// hidden here.
void GameUIController::StopGiftFlight() {
    _flygiftTween.Kill();
    UI->BtnFlyGift().Root().SetActive(false);
}

}  // namespace pm
