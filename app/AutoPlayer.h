#pragma once
// A bot that plays moves through the real pointer: press on a tile, drag through a path, release.
#include "engine/core/ServiceRegistry.h"
#include "engine/platform/Pointer.h"
#include "engine/scene/Node.h"
#include "game/shell/Crood.h"

#include <string>
#include <vector>

namespace pm::app {

class AutoPlayer {
public:
    AutoPlayer(ServiceRegistry& registry, Pointer& pointer, int moves);

    // Called before every frame once the game has started; feeds the pointer for that frame.
    void BeforeFrame();
    bool Finished() const { return _state == State::Done; }
    int MovesPlayed() const { return _played; }
    // Why the bot stopped early, or empty.
    const std::string& StopReason() const { return _stopReason; }
    // The board stopped taking input for good (a fault, not the end of the game).
    bool Stuck() const { return _stuck; }

    // The longest path that the board's own rules allow, searched within a budget.
    static std::vector<Crood> FindPath(ServiceRegistry& registry);

private:
    enum class State { Settling, Dragging, Tapping, Done };
    Vec2 ScreenPointOf(Crood cell);
    Vec2 ScreenPointOf(const Node& uiNode);
    // What a player does next about the panels that are open: press a button, wait for one to finish
    // (a turning wheel, a running light, an advert's countdown), or nothing when no panel asks for anything.
    struct PanelReply {
        Node* button = nullptr;
        bool wait = false;
    };
    PanelReply PanelAnswer();
    PanelReply SpinAnswer(Node& panel);
    PanelReply PhoneAnswer(Node& panel);
    PanelReply FormAnswer(Node& panel);
    // Opens the spin screen or the phone-prize event from the HUD when their turn has come.
    bool VisitRewardScreens();
    void Tap(Node& button);

    ServiceRegistry& _registry;
    Pointer& _pointer;
    int _target;
    int _played = 0;
    State _state = State::Settling;
    int _settledFrames = 0;
    int _waitingFrames = 0;
    bool _stuck = false;
    std::vector<Crood> _path;
    size_t _next = 0;
    NodeHandle _tapping;
    // Frames an opened panel is left on screen before the bot answers it, so that it can be seen.
    int _panelFrames = 0;
    // The last move count at which the bot opened the pause panel.
    int _pausedAt = 0;
    bool _visitReset = false;
    int _shuffledAt = -1;
    // The move counts at which the spin screen and the phone-prize event were last visited.
    int _spinVisitAt = -1;
    int _phoneVisitAt = -1;
    // What the bot already did on the screen that is open now.
    bool _spinTapped = false;
    bool _signTried = false;
    bool _drawTried = false;
    size_t _fieldsFilled = 0;
    std::string _stopReason;
};

}  // namespace pm::app
