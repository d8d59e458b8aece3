#include "app/AutoPlayer.h"

#include "engine/platform/SceneRoots.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"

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

Node* AutoPlayer::PanelAnswer() {
    Node& ui = _registry.Get<SceneRoots>().ui;
    auto open = [&](const char* name) -> Node* {
        Node* panel = ui.Find(name);
        return panel && panel->ActiveInHierarchy() ? panel : nullptr;
    };
    if (Node* guide = open("UIGuide")) return guide->Find("Card/Got");
    if (Node* reset = open("UIReset")) return reset->Find("Card/Close");
    if (Node* pause = open("UIPause")) {
        if (_visitReset) {
            _visitReset = false;
            return pause->Find("Card/Reset");
        }
        return pause->Find("Card/Return");
    }
    return nullptr;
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
        if (Node* answer = PanelAnswer()) {
            _waitingFrames = 0;
            if (++_panelFrames >= kPanelLookFrames) Tap(*answer);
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
