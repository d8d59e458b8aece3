/*
 * Plays the game as a player would, one pointer event a frame at most. Each frame runs one step of
 * a state machine: settling answers any open panel first, then waits for the board to be quiet and
 * picks the next action, which is a tap on a button or a drag along the longest path found. A tap
 * is pressed in one frame and released in the next; a drag visits one cell a frame and counts as a
 * move when released. What the bot has already tried on a panel is kept in members that are
 * cleared once that panel is no longer open.
 */
#include "app/AutoPlayer.h"

#include "engine/platform/SceneRoots.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/prize/FxIphoneUserInfoUI.h"
#include "game/prize/RdmIphoneMainUI.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/GameConst.h"
#include "game/spin/UISpin.h"
#include "game/wallet/IWalletDb.h"
#include "game/wallet/RdmUIController.h"
#include "game/wallet/UICashoutLogin.h"
#include "game/wallet/UIRdmDaily.h"
#include "game/wallet/UIRdmLottery.h"
#include "game/wallet/UIRdmWallet.h"

#include <algorithm>

namespace pm::app {
namespace {

// Frames of unlocked, quiet input before the bot trusts that a move (merge, then fall) has ended.
constexpr int kSettleFrames = 3;
// Ten seconds of virtual time without input: longer than any move, prop or advert takes.
constexpr int kStuckFrames = 600;
// A minute of virtual time: longer than any advert or reply keeps a panel waiting.
constexpr int kPanelStuckFrames = 3600;
// Path extensions tried per search; enough to find long paths on any board in well under a millisecond.
constexpr int kSearchBudget = 20000;

// A panel stays this long before the bot answers it: its enter animation has played and a photo can show it.
constexpr int kPanelLookFrames = 45;
// Every so many moves the bot pauses, looks at the reset question, declines it and plays on.
constexpr int kPauseEveryMoves = 50;
// Cash-out visits a run makes at most: a refused request is not retried for ever.
constexpr int kMaxCashoutTries = 3;
// The bot spins the wheel and then plays the phone-prize event early in a run, and again every so many moves.
constexpr int kFirstSpinMove = 3;
constexpr int kFirstPhoneMove = 6;
// With these values the wheel's turn comes at moves 3, 43, 83 and the phone event's at 6, 46, 86,
// so the two never fall due together.
constexpr int kPrizeScreensEveryMoves = 40;
// A valid shipping address, field by field, as a player would type it.
constexpr const char* kAddress[] = {"1 Harbour Street", "Flat 2",     "Portsmouth",      "Hampshire",
                                    "GB",               "PO1 2AB",    "Sam Player",      "+44 7700 900123",
                                    "sam.player@example.com"};

// A node without a button component counts as disabled. Visibility is not tested here.
bool Enabled(const Node& button) { return button.GetButton() && button.GetButton()->interactable; }

// Straight steps come before diagonal ones. The order matters: it decides which of several equally
// long paths is kept, and what gets tried before the budget runs out.
constexpr Crood kDirections[] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Depth-first search with backtracking for the longest path. Cells are marked in `used` row by
// row, at x + y * columns, so x is the column and y the row.
struct Search {
    Search(IStageMatrix& m, int r, int c) : matrix(m), rows(r), columns(c), used(static_cast<size_t>(r * c), 0) {}

    IStageMatrix& matrix;
    int rows, columns;
    int budget = kSearchBudget;
    std::vector<Crood> path, best;
    std::vector<char> used;

    // Needs a path that already holds at least its start cell, with that cell marked in `used`.
    // Both are back as they were on return, even when the budget runs out deep down, because each
    // level still undoes its own step while the recursion unwinds.
    void Walk() {
        // Only a strictly longer path replaces the best, so the first one found wins a tie.
        if (path.size() > best.size()) best = path;
        for (Crood d : kDirections) {
            // Every direction looked at costs one, including those off the board or refused by its
            // rules. Once spent, the count goes on below zero as the outer levels return, hence
            // the test with <=.
            if (--budget <= 0) return;
            Crood next = path.back() + d;
            if (!matrix.IsValidCrood(next)) continue;
            // The reference stays good through the recursion because `used` never changes size.
            char& u = used[static_cast<size_t>(next.x + next.y * columns)];
            // The first argument is the number of cells already on the path, which is also the
            // index the next cell would get.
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
    // With zero or fewer moves asked for, the bot is finished before its first frame and presses
    // nothing.
    if (_target <= 0) _state = State::Done;
}

std::vector<Crood> AutoPlayer::FindPath(ServiceRegistry& registry) {
    IStage& stage = registry.Get<IStage>();
    auto* matrix = dynamic_cast<IStageMatrix*>(&stage);
    // A stage without a matrix gives an empty path, which BeforeFrame treats like a board with no
    // move left.
    if (!matrix) return {};
    Search search(*matrix, stage.Row(), stage.Column());
    // All start cells share one budget. When it is spent, the remaining cells are not tried as
    // starts and the best path so far stands.
    for (int y = 0; y < search.rows && search.budget > 0; ++y) {
        for (int x = 0; x < search.columns && search.budget > 0; ++x) {
            if (matrix->GetValue(Crood{x, y}) <= 0) continue;
            search.path = {Crood{x, y}};
            search.used[static_cast<size_t>(x + y * search.columns)] = 1;
            search.Walk();
            // Frees the start cell again, so that paths from later starts may run through it.
            search.used[static_cast<size_t>(x + y * search.columns)] = 0;
        }
    }
    // Walk also records a lone start cell as a path of one. A move needs two cells, so that case
    // is turned into the same empty result as finding nothing.
    if (search.best.size() < 2) return {};
    return search.best;
}

// Board cells are placed in the world and go through the main camera, unlike the UI nodes of the
// other overload. The cell must come from FindPath, which returns cells only when the stage is a
// matrix.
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

// Asks the panels from the topmost down and stops at the first that is open. A null result has two
// meanings: with _panelBusy set the bot must wait, without it no panel wants anything and the
// board may be played.
Node* AutoPlayer::PanelAnswer() {
    Node& ui = _registry.Get<SceneRoots>().ui;
    auto open = [&](const char* name) -> Node* {
        Node* panel = ui.Find(name);
        return panel && panel->ActiveInHierarchy() ? panel : nullptr;
    };
    // Both are set anew on each call, so they describe the panels as they are in this frame only.
    _panelBusy = false;
    _onAnswer = nullptr;
    // A test advert sits above everything: close it once its video is over.
    if (Node* advert = open("TestAdvert")) {
        Node* close = advert->Find("Close");
        if (close && close->ActiveSelf()) return close;
        _panelBusy = true;
        return nullptr;
    }
    if (Node* answer = RewardPanelAnswer(ui)) return answer;
    // A busy reward panel ends the search here; otherwise a panel further down could be answered
    // while it waits.
    if (_panelBusy) return nullptr;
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

std::string AutoPlayer::CashoutCurrency() const {
    auto* wallet = _registry.TryGet<IWalletDb>();
    bool hasCoupon = RdmNS::RdmApi::GetCash(GameConst::Spin_Currency_Coupon) > 0;
    // Without a coupon one visit is the limit. If a coupon turns up after that visit, two more
    // become possible, up to the three of kMaxCashoutTries.
    if (!wallet || _cashoutTries >= (hasCoupon ? kMaxCashoutTries : 1) || !wallet->IsCanCashout()) return {};
    for (const char* currency : {GameConst::Currency_PP, GameConst::Currency_Amazon}) {
        float cash = RdmNS::RdmApi::GetCash(currency);
        RedeemAfterInfo order;
        // Looks for an item that the cash covers and that has no order yet. A currency whose item
        // list is not available counts as having no items.
        for (const RdmItem& item : RdmNS::RdmApi::GetAllItems(currency).value_or(std::vector<RdmItem>{}))
            if (item.value <= cash && !wallet->TryGetRedeemInfo(currency, item.name, order)) return currency;
    }
    return {};
}

// The order of the checks is also what keeps or clears the bot's memory. Each flag is reset just
// after the check for its own panel, so it is cleared only when neither that panel nor one checked
// earlier is open. A collect panel over the spin screen, for example, returns before _spinTapped
// is reset, and the wheel is not spun a second time afterwards.
Node* AutoPlayer::RewardPanelAnswer(Node& ui) {
    auto* panels = dynamic_cast<RdmUIController*>(_registry.TryGet<IPPUI>());
    if (!panels) return nullptr;
    auto open = [&](const char* name) -> Node* {
        BaseUI* panel = panels->Panel(name);
        return panel && panel->Root().ActiveInHierarchy() ? &panel->Root() : nullptr;
    };
    if (Node* rule = open("UIRdmRule")) return rule->Find("Card/BtnClose");
    if (Node* tip = open("UICouponTip")) return tip->Find("Card/BtnClose");
    if (Node* form = open("UICashoutLogin")) return CashoutFormAnswer(*form);
    _submitted = false;
    if (Node* collect = open("UIRdmCollect")) {
        Node* free = collect->Find("Card/FreeState");
        if (free && free->ActiveSelf()) return free->Find("BtnFree");
        if (!_askedVideo) {
            // Set by the press and not by this look: the panel is looked at for 45 frames before
            // it is answered, and a flag set at the first look would turn the answer into a
            // decline at the second.
            _onAnswer = [this] { _askedVideo = true; };
            return collect->Find("Card/AdState/BtnAd");
        }
        // No video came: decline once the button has grown in.
        Node* decline = collect->Find("Card/BtnDecline");
        if (decline && decline->GetButton() && decline->GetButton()->interactable) return decline;
        _panelBusy = true;
        return nullptr;
    }
    _askedVideo = false;
    if (Node* daily = open("UIRdmDaily")) {
        // Today's entry is taken first. Once no item is in that state, the panel is closed.
        for (const auto& item : panels->PanelAs<UIRdmDaily>()->Items())
            if (item->State() == ESignStaus::ESignToday) return &item->Root();
        return daily->Find("Card/BtnClose");
    }
    if (Node* lottery = open("UIRdmLottery")) {
        UIRdmLottery& panel = *panels->PanelAs<UIRdmLottery>();
        if (panel.Opened()) return lottery->Find("Card/BtnReturn");
        if (!panel.Dealt()) {
            _panelBusy = true;
            return nullptr;
        }
        const auto& boxes = panel.Boxes();
        // The move count picks the box, so the choice varies through a run yet repeats for the
        // same run: after 7 moves with 3 boxes it is index 1.
        return &boxes[static_cast<size_t>(_played) % boxes.size()]->Root();
    }
    if (open(FxIphoneUserInfoUI::kUIName)) return PhoneFormAnswer(*panels->PanelAs<FxIphoneUserInfoUI>());
    _fieldsFilled = 0;
    if (open(UISpin::kUIName)) return SpinAnswer(*panels->PanelAs<UISpin>());
    _spinTapped = false;
    if (open(RdmIphoneMainUI::kUIName)) return PhoneAnswer(*panels->PanelAs<RdmIphoneMainUI>());
    _signTried = _drawTried = false;
    if (Node* wallet = open("UIRdmWallet")) {
        UIRdmWallet& panel = *panels->PanelAs<UIRdmWallet>();
        // Redeems only if this wallet shows the currency that CashoutCurrency would choose now. A
        // wallet opened just to look at a finished order is closed instead, and costs no try when
        // there is nothing to cash out.
        if (CashoutCurrency() == panel.WalletCurrency()) {
            float cash = RdmNS::RdmApi::GetCash(panel.WalletCurrency());
            for (const auto& row : panel.Rows())
                if (row->Root().ActiveSelf() && row->State() == EWalletRowState::Normal && row->Data().value <= cash)
                    return &row->BtnRedeem().Root();
        }
        // A visit that found nothing to cash out counts, so the bot never shuttles in and out for ever.
        if (!CashoutCurrency().empty()) _onAnswer = [this] { ++_cashoutTries; };
        return wallet->Find("Container/BtnClose");
    }
    (void)ui;
    return nullptr;
}

// Takes one step per call: dismiss a message, wait out a block, give up after a refusal, fill the
// next wrong field, then send. The form's own state tells which step is due.
Node* AutoPlayer::CashoutFormAnswer(Node& form) {
    auto* panel = dynamic_cast<RdmUIController&>(_registry.Get<IPPUI>()).PanelAs<UICashoutLogin>();
    if (!panel->Message().empty()) return form.Find("ContainerMsg/Info/BtnOk");
    if (panel->Blocked()) {
        _panelBusy = true;
        return nullptr;
    }
    // A request that was answered and left the form open was refused: give up on it.
    if (_submitted) {
        _onAnswer = [this] { _submitted = false; };
        return form.Find("Card/BtnClose");
    }
    TextInput& keyboard = _registry.Get<TextInput>();
    for (TextField* field : {&panel->InputAccount(), &panel->InputEmail()}) {
        if (field->GetText() == kCashoutAccount) continue;
        // The keys go to the focused field, so a tap has to focus it before anything is typed.
        if (!field->Focused()) return &field->Root();
        // One Backspace for each character, not for each byte, clears what the field held.
        for (size_t i = TextField::CharCount(field->GetText()); i > 0; --i) keyboard.Press(TextKey::Backspace);
        keyboard.Type(kCashoutAccount);
        // Waiting a frame lets the form take the keys before its text is compared again.
        _panelBusy = true;
        return nullptr;
    }
    _onAnswer = [this] {
        ++_cashoutTries;
        // Read before the button is pressed, while the coupon is still unspent. Without a coupon
        // the press counts as a try, but a form that stays open is not taken for a refusal.
        _submitted = RdmNS::RdmApi::GetCash(GameConst::Spin_Currency_Coupon) > 0;
    };
    return form.Find("Card/BtnSure");
}

Node* AutoPlayer::SpinAnswer(UISpin& spin) {
    if (spin.IsSpinning()) {
        _panelBusy = true;
        return nullptr;
    }
    // One spin for each visit; the next look after the wheel stops leads back out.
    if (!_spinTapped) {
        _onAnswer = [this] { _spinTapped = true; };
        return &spin.SpinButton();
    }
    return &spin.ReturnButton();
}

Node* AutoPlayer::PhoneAnswer(RdmIphoneMainUI& phone) {
    if (phone.Lucky().Drawing()) {
        _panelBusy = true;
        return nullptr;
    }
    // The flag limits sign-in to one press a visit, even if the button stays enabled.
    if (!_signTried && Enabled(phone.Signin().SignButton())) {
        _onAnswer = [this] { _signTried = true; };
        return &phone.Signin().SignButton();
    }
    // The button's state is not asked: the press uses up this visit's one draw whatever comes of
    // it.
    if (!_drawTried) {
        _onAnswer = [this] { _drawTried = true; };
        return &phone.Lucky().DrawButton();
    }
    if (Enabled(phone.Prize().GetButton())) return &phone.Prize().GetButton();
    return &phone.ReturnButton();
}

// _fieldsFilled is the first field not yet known to be right, and it moves on only when the text
// read back matches. An empty first field is tapped, then typed into, and passed on a later frame.
// The form's field order must match kAddress.
Node* AutoPlayer::PhoneFormAnswer(FxIphoneUserInfoUI& form) {
    for (; _fieldsFilled < std::size(kAddress); ++_fieldsFilled) {
        ItemFxAccount& field = form.Field(_fieldsFilled);
        if (field.GetText() == kAddress[_fieldsFilled]) continue;
        if (!field.Field().Focused()) return &field.Field().Root();
        TextInput& keyboard = _registry.Get<TextInput>();
        for (size_t i = TextField::CharCount(field.GetText()); i > 0; --i) keyboard.Press(TextKey::Backspace);
        keyboard.Type(kAddress[_fieldsFilled]);
        _panelBusy = true;
        return nullptr;
    }
    return &form.SaveButton();
}

Node* AutoPlayer::PrizeScreenOpening(Node& ui) {
    // Due at firstMove and every 40 moves after it, once for each move count. The bot comes back
    // here with the same count after leaving the screen, and the visitedAt test keeps it from
    // going straight in again.
    auto due = [&](int firstMove, int visitedAt) {
        return _played >= firstMove && (_played - firstMove) % kPrizeScreensEveryMoves == 0 && visitedAt != _played;
    };
    auto shown = [&](const char* path) -> Node* {
        Node* button = ui.Find(path);
        return button && button->ActiveInHierarchy() ? button : nullptr;
    };
    if (due(kFirstSpinMove, _spinVisitAt)) {
        // Noted before the button is looked up, so a button that is not shown costs the turn and
        // the next chance comes 40 moves later.
        _spinVisitAt = _played;
        if (Node* spin = shown("UIGame/TopInfo/Spin")) return spin;
    }
    if (due(kFirstPhoneMove, _phoneVisitAt)) {
        _phoneVisitAt = _played;
        if (Node* phone = shown("UIGame/TopInfo/Iphone")) return phone;
    }
    return nullptr;
}

std::string AutoPlayer::ReadyOrderCurrency() {
    auto* wallet = _registry.TryGet<IWalletDb>();
    if (!wallet) return {};
    for (std::string currency : {GameConst::Currency_PP, GameConst::Currency_Amazon}) {
        for (const RdmItem& item : RdmNS::RdmApi::GetAllItems(currency).value_or(std::vector<RdmItem>{})) {
            RedeemAfterInfo order;
            // Passes over items without an order and orders whose TimeStamp_Des is already set.
            if (!wallet->TryGetRedeemInfo(currency, item.name, order) || order.TimeStamp_Des != 0) continue;
            // One look per order: showing it starts its processing.
            if (order.AdNumber >= ItemWallet::RequiredAds(item) && _ordersSeen.insert(currency + "/" + item.name).second)
                return currency;
        }
    }
    return {};
}

Node* AutoPlayer::RewardOpening(Node& ui) {
    if (Node* gift = ui.Find("UIGame/FlyGift"); gift && gift->ActiveInHierarchy() && gift->GetButton() &&
                                                gift->GetButton()->interactable)
        return gift;
    if (Node* prize = PrizeScreenOpening(ui)) return prize;
    if (!_visitedDaily && _played > 0) {
        // Set whether or not the button is found, so the daily panel is looked for once a run.
        _visitedDaily = true;
        if (Node* daily = ui.Find("UIGame/TopInfo/Daily")) return daily;
    }
    std::string currency = CashoutCurrency();
    // Asked only when no cash-out is due, because the call marks the order it returns as seen and
    // its one look would otherwise be lost.
    if (currency.empty()) currency = ReadyOrderCurrency();
    if (currency == GameConst::Currency_PP) return ui.Find("UIGame/TopInfo/PP");
    if (currency == GameConst::Currency_Amazon) return ui.Find("UIGame/TopInfo/Amazon");
    return nullptr;
}

void AutoPlayer::Tap(Node& button) {
    _waitingFrames = 0;
    _pointer.Press(ScreenPointOf(button));
    // Kept as a handle because the node may be gone by the next frame, when the release is due.
    _tapping = button.Handle();
    _state = State::Tapping;
}

void AutoPlayer::BeforeFrame() {
    if (_state == State::Tapping) {
        // The position is worked out again, so the release follows a button that has moved since
        // the press.
        if (Node* button = _tapping.Get()) _pointer.Release(ScreenPointOf(*button));
        _tapping = NodeHandle();
        _panelFrames = 0;
        _state = State::Settling;
        return;
    }
    if (_state == State::Settling) {
        // Panels are answered before the board is asked whether it takes input, so an open panel
        // can be dealt with while the board is locked.
        if (Node* answer = PanelAnswer()) {
            if (++_panelFrames >= kPanelLookFrames) {
                // Runs the note that belongs to this answer and empties the member in the same
                // step, so that it cannot run twice.
                if (_onAnswer) std::exchange(_onAnswer, nullptr)();
                Tap(*answer);
            }
            return;
        }
        if (_panelBusy) {
            // A panel may wait for a video or a reply, but never for a minute.
            if (++_waitingFrames > kPanelStuckFrames) {
                _stopReason = "a panel waited a minute without anything to press after " + std::to_string(_played) +
                              " moves";
                _stuck = true;
                _state = State::Done;
            }
            return;
        }
    }
    switch (_state) {
        case State::Done:
        case State::Tapping:
            return;
        case State::Settling: {
            // The quiet frames must be consecutive. Input that reads open, open, locked, open,
            // open, open settles on the sixth frame, not the third.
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
            // Checked only after settling, so the last move has played out and its panels are
            // answered before the run ends.
            if (_played >= _target) {
                _state = State::Done;
                return;
            }
            // Both extra tests matter: 0 is also a multiple of 50, and without _pausedAt the bot
            // would open the panel again at the same count after closing it.
            if (_played > 0 && _played % kPauseEveryMoves == 0 && _pausedAt != _played) {
                if (Node* pause = _registry.Get<SceneRoots>().ui.Find("UIGame/TopInfo/Pause")) {
                    _pausedAt = _played;
                    _visitReset = true;
                    Tap(*pause);
                    return;
                }
            }
            if (Node* opening = RewardOpening(_registry.Get<SceneRoots>().ui)) {
                Tap(*opening);
                return;
            }
            _path = FindPath(_registry);
            // A dead board: the player's way out is the shuffle, once; a board still dead after it ends the run.
            if (_path.empty() && _shuffledAt != _played) {
                if (Node* shuffle = _registry.Get<SceneRoots>().ui.Find("UIGame/TopProg/ToolBar/Shuffle")) {
                    // Remembers the move count, so a later dead board may be shuffled again but
                    // the same one may not.
                    _shuffledAt = _played;
                    Tap(*shuffle);
                    return;
                }
            }
            if (_path.empty()) {
                // An ordinary end of the game: a reason is given, but _stuck stays false, unlike
                // after the two timeouts.
                _stopReason = "no move left on the board after " + std::to_string(_played) + " moves";
                _state = State::Done;
                return;
            }
            _pointer.Press(ScreenPointOf(_path.front()));
            // Cell 0 has just been pressed, so the drag goes on from cell 1.
            _next = 1;
            _state = State::Dragging;
            return;
        }
        case State::Dragging:
            if (_next < _path.size()) {
                // One cell a frame lets the game see each cell in turn. A path of 4 cells takes 5
                // frames: the press, 3 moves and the release.
                _pointer.Move(ScreenPointOf(_path[_next++]));
                return;
            }
            _pointer.Release(ScreenPointOf(_path.back()));
            ++_played;
            // The count from before the drag is still at its limit; left alone, it would let the
            // next action start before this move's merge and fall.
            _settledFrames = 0;
            _state = State::Settling;
            return;
    }
}

}  // namespace pm::app
