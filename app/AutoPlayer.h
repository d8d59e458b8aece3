#pragma once
// A bot that plays moves through the real pointer: press on a tile, drag through a path, release.
#include "engine/core/ServiceRegistry.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/TextInput.h"
#include "engine/scene/Node.h"
#include "game/shell/Crood.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace pm {
class FxIphoneUserInfoUI;
class RdmIphoneMainUI;
class UISpin;
}  // namespace pm

namespace pm::app {

class AutoPlayer {
public:
    // The account the bot cashes out to.
    static constexpr const char* kCashoutAccount = "autoplay.bot@example.com";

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
    // The button a player would press next on the panels that are open, or null when none asks for one.
    // Sets _panelBusy when a panel is open but has nothing to press yet (a deal, a request in flight).
    Node* PanelAnswer();
    Node* RewardPanelAnswer(Node& ui);
    Node* CashoutFormAnswer(Node& form);
    // One spin (free or after its video), then back; on the phone-prize event today's sign-in, one draw and the
    // claim once the pieces are there; on its address form each field typed in turn, then the form sent.
    Node* SpinAnswer(UISpin& spin);
    Node* PhoneAnswer(RdmIphoneMainUI& phone);
    Node* PhoneFormAnswer(FxIphoneUserInfoUI& form);
    // The spin screen, then the phone-prize event, when their turn among the moves has come.
    Node* PrizeScreenOpening(Node& ui);
    // Between moves: the flying gift, and the wallet once a cash-out is within reach.
    Node* RewardOpening(Node& ui);
    // The currency the bot would cash out in now, or empty.
    std::string CashoutCurrency() const;
    // A currency with an order whose videos are all watched, which the bot has not yet looked at; marks it seen.
    std::string ReadyOrderCurrency();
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
    std::string _stopReason;
    bool _panelBusy = false;
    // What pressing the answer also means to the bot; run only when the answer is pressed.
    std::function<void()> _onAnswer;
    // Collect panels whose video the bot has asked for; a panel with no video to show is declined.
    bool _askedVideo = false;
    // Cash-out visits so far: a refused or couponless try is not repeated for ever.
    int _cashoutTries = 0;
    bool _submitted = false;
    // The move counts at which the spin screen and the phone-prize event were last opened.
    int _spinVisitAt = -1;
    int _phoneVisitAt = -1;
    // What the bot already did on the prize screen that is open now.
    bool _spinTapped = false;
    bool _signTried = false;
    bool _drawTried = false;
    size_t _fieldsFilled = 0;
    // Orders ("PayPal/pp_10") whose processing the bot has looked at in the wallet.
    std::set<std::string> _ordersSeen;
    // The bot opens the daily sign-in itself once a run, after its first move.
    bool _visitedDaily = false;
};

}  // namespace pm::app
