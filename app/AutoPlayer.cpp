#include "app/AutoPlayer.h"

#include "engine/platform/SceneRoots.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/prize/FxIphoneUserInfoUI.h"
#include "game/prize/RdmIphoneMainUI.h"
#include "game/spin/UISpin.h"
#include "game/wallet/IPPUI.h"
#include "game/wallet/RdmUIController.h"

#include <algorithm>

namespace pm::app {
namespace {

// Frames of unlocked, quiet input before the bot trusts that a move (merge, then fall) has ended.
constexpr int kSettleFrames = 3;
// Ten seconds of virtual time without input: longer than any move, prop or advert takes.
constexpr int kStuckFrames = 600;
// Path extensions tried per search; enough to find long paths on any board in well under a millisecond.
constexpr int kSearchBudget = 20000;

// A panel stays this long before the bot answers it: its enter animation has played and a photo can show it.
constexpr int kPanelLookFrames = 45;
// Every so many moves the bot pauses, looks at the reset question, declines it and plays on.
constexpr int kPauseEveryMoves = 50;
// The bot spins the wheel at this move and then every so many moves; it plays the phone-prize event halfway
// between.
constexpr int kFirstSpinMove = 3;
constexpr int kRewardScreensEveryMoves = 40;
// A valid shipping address, field by field, as a player would type it.
constexpr const char* kAddress[] = {"1 Harbour Street", "Flat 2", "Portsmouth", "Hampshire", "GB",
                                    "PO1 2AB",          "Sam Player", "+44 7700 900123", "sam.player@example.com"};

constexpr Crood kDirections[] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

struct Search {
    Search(IStageMatrix& m, int r, int c) : matrix(m), rows(r), columns(c), used(static_cast<size_t>(r * c), 0) {}

    IStageMatrix& matrix;
    int rows, columns;
    int budget = kSearchBudget;
    std::vector<Crood> path, best;
    std::vector<char> used;

    void Walk() {
        if (path.size() > best.size()) best = path;
        for (Crood d : kDirections) {
            if (--budget <= 0) return;
            Crood next = path.back() + d;
            if (!matrix.IsValidCrood(next)) continue;
            char& u = used[static_cast<size_t>(next.x + next.y * columns)];
            if (u || !matrix.CanConnect(static_cast<int>(path.size()), path.back(), next)) continue;
            u = 1;
            path.push_back(next);
            Walk();
            path.pop_back();
            u = 0;
        }
    }
};

}  // namespace

AutoPlayer::AutoPlayer(ServiceRegistry& registry, Pointer& pointer, int moves)
    : _registry(registry), _pointer(pointer), _target(moves) {
    if (_target <= 0) _state = State::Done;
}

std::vector<Crood> AutoPlayer::FindPath(ServiceRegistry& registry) {
    IStage& stage = registry.Get<IStage>();
    auto* matrix = dynamic_cast<IStageMatrix*>(&stage);
    if (!matrix) return {};
    Search search(*matrix, stage.Row(), stage.Column());
    for (int y = 0; y < search.rows && search.budget > 0; ++y) {
        for (int x = 0; x < search.columns && search.budget > 0; ++x) {
            if (matrix->GetValue(Crood{x, y}) <= 0) continue;
            search.path = {Crood{x, y}};
            search.used[static_cast<size_t>(x + y * search.columns)] = 1;
            search.Walk();
            search.used[static_cast<size_t>(x + y * search.columns)] = 0;
        }
    }
    if (search.best.size() < 2) return {};
    return search.best;
}

Vec2 AutoPlayer::ScreenPointOf(Crood cell) {
    auto* matrix = dynamic_cast<IStageMatrix*>(&_registry.Get<IStage>());
    Vec3 world = matrix->GetNodePosition(cell);
    Vec3 screen = _registry.Get<ICamera>().MainCamera().WorldToScreenPoint(world);
    return {screen.x, screen.y};
}

Vec2 AutoPlayer::ScreenPointOf(const Node& uiNode) {
    const Vec2 canvas = uiNode.WorldPosition();
    const Vec3 screen = _registry.Get<SceneRoots>().uiCamera.CanvasToScreenPoint({canvas.x, canvas.y, 0});
    return {screen.x, screen.y};
}

AutoPlayer::PanelReply AutoPlayer::PanelAnswer() {
    Node& ui = _registry.Get<SceneRoots>().ui;
    auto open = [&](const char* name) -> Node* {
        Node* panel = ui.Find(name);
        return panel && panel->ActiveInHierarchy() ? panel : nullptr;
    };
    if (Node* advert = open("TestAdvert")) {
        Node* close = advert->Find("Close");
        if (close && close->ActiveInHierarchy()) return {close};
        return {nullptr, true};
    }
    if (Node* guide = open("UIGuide")) return {guide->Find("Card/Got")};
    if (Node* reset = open("UIReset")) return {reset->Find("Card/Close")};
    if (Node* pause = open("UIPause")) {
        if (_visitReset) {
            _visitReset = false;
            return {pause->Find("Card/Reset")};
        }
        return {pause->Find("Card/Return")};
    }
    if (Node* form = open("FxIphoneUserInfoUI")) return FormAnswer(*form);
    _fieldsFilled = 0;
    if (Node* spin = open("UISpin")) return SpinAnswer(*spin);
    _spinTapped = false;
    if (Node* phone = open("RdmIphoneMainUI")) return PhoneAnswer(*phone);
    _signTried = _drawTried = false;
    return {};
}

namespace {

template <class T>
T* RewardPanel(ServiceRegistry& registry) {
    auto* panels = dynamic_cast<RdmUIController*>(registry.TryGet<IPPUI>());
    return panels ? panels->PanelAs<T>() : nullptr;
}

bool Enabled(const Node& button) { return button.GetButton() && button.GetButton()->interactable; }

}  // namespace

// One spin (free, or after its video), a look at the prize, then back to the board.
AutoPlayer::PanelReply AutoPlayer::SpinAnswer(Node&) {
    UISpin* spin = RewardPanel<UISpin>(_registry);
    if (!spin || spin->IsSpinning()) return {nullptr, true};
    if (!_spinTapped) {
        _spinTapped = true;
        return {&spin->SpinButton()};
    }
    return {&spin->ReturnButton()};
}

// Today's sign-in when it is open, one lucky draw, the claim once the pieces are there, then back.
AutoPlayer::PanelReply AutoPlayer::PhoneAnswer(Node&) {
    RdmIphoneMainUI* phone = RewardPanel<RdmIphoneMainUI>(_registry);
    if (!phone || phone->Lucky().Drawing()) return {nullptr, true};
    if (!_signTried) {
        _signTried = true;
        if (Enabled(phone->Signin().SignButton())) return {&phone->Signin().SignButton()};
    }
    if (!_drawTried) {
        _drawTried = true;
        return {&phone->Lucky().DrawButton()};
    }
    if (Enabled(phone->Prize().GetButton())) return {&phone->Prize().GetButton()};
    return {&phone->ReturnButton()};
}

// Each field in turn: a tap gives it the keyboard and the address is typed; then the form is sent.
AutoPlayer::PanelReply AutoPlayer::FormAnswer(Node&) {
    FxIphoneUserInfoUI* form = RewardPanel<FxIphoneUserInfoUI>(_registry);
    if (!form) return {nullptr, true};
    if (_fieldsFilled > 0 && _fieldsFilled <= std::size(kAddress)) {
        ItemFxAccount& typed = form->Field(_fieldsFilled - 1);
        if (typed.Field().Focused() && typed.GetText().empty()) _registry.Get<TextInput>().Type(kAddress[_fieldsFilled - 1]);
    }
    if (_fieldsFilled < std::size(kAddress)) return {&form->Field(_fieldsFilled++).Field().Root()};
    return {&form->SaveButton()};
}

bool AutoPlayer::VisitRewardScreens() {
    Node& ui = _registry.Get<SceneRoots>().ui;
    auto visit = [&](const char* button, int firstMove, int& visitedAt) {
        if (_played < firstMove || (_played - firstMove) % kRewardScreensEveryMoves != 0 || visitedAt == _played)
            return false;
        Node* node = ui.Find(button);
        if (!node || !node->ActiveInHierarchy()) return false;
        visitedAt = _played;
        Tap(*node);
        return true;
    };
    return visit("UIGame/TopInfo/Spin", kFirstSpinMove, _spinVisitAt) ||
           visit("UIGame/TopInfo/Iphone", kFirstSpinMove + kRewardScreensEveryMoves / 2, _phoneVisitAt);
}

void AutoPlayer::Tap(Node& button) {
    _pointer.Press(ScreenPointOf(button));
    _tapping = button.Handle();
    _state = State::Tapping;
}

void AutoPlayer::BeforeFrame() {
    if (_state == State::Tapping) {
        if (Node* button = _tapping.Get()) _pointer.Release(ScreenPointOf(*button));
        _tapping = NodeHandle();
        _panelFrames = 0;
        _state = State::Settling;
        return;
    }
    if (_state == State::Settling) {
        const PanelReply reply = PanelAnswer();
        if (reply.wait) {
            _waitingFrames = 0;
            _panelFrames = 0;
            return;
        }
        if (reply.button) {
            _waitingFrames = 0;
            if (++_panelFrames >= kPanelLookFrames) Tap(*reply.button);
            return;
        }
    }
    switch (_state) {
        case State::Done:
        case State::Tapping:
            return;
        case State::Settling: {
            _settledFrames = _registry.Get<ITouch>().IsPolling() ? _settledFrames + 1 : 0;
            if (_settledFrames < kSettleFrames) {
                if (++_waitingFrames > kStuckFrames) {
                    _stopReason = "the board took no input for ten seconds after " + std::to_string(_played) + " moves";
                    _stuck = true;
                    _state = State::Done;
                }
                return;
            }
            _waitingFrames = 0;
            if (_played >= _target) {
                _state = State::Done;
                return;
            }
            if (_played > 0 && _played % kPauseEveryMoves == 0 && _pausedAt != _played) {
                if (Node* pause = _registry.Get<SceneRoots>().ui.Find("UIGame/TopInfo/Pause")) {
                    _pausedAt = _played;
                    _visitReset = true;
                    Tap(*pause);
                    return;
                }
            }
            if (VisitRewardScreens()) return;
            _path = FindPath(_registry);
            // A dead board: the player's way out is the shuffle, once; a board still dead after it ends the run.
            if (_path.empty() && _shuffledAt != _played) {
                if (Node* shuffle = _registry.Get<SceneRoots>().ui.Find("UIGame/TopProg/ToolBar/Shuffle")) {
                    _shuffledAt = _played;
                    Tap(*shuffle);
                    return;
                }
            }
            if (_path.empty()) {
                _stopReason = "no move left on the board after " + std::to_string(_played) + " moves";
                _state = State::Done;
                return;
            }
            _pointer.Press(ScreenPointOf(_path.front()));
            _next = 1;
            _state = State::Dragging;
            return;
        }
        case State::Dragging:
            if (_next < _path.size()) {
                _pointer.Move(ScreenPointOf(_path[_next++]));
                return;
            }
            _pointer.Release(ScreenPointOf(_path.back()));
            ++_played;
            _settledFrames = 0;
            _state = State::Settling;
            return;
    }
}

}  // namespace pm::app
