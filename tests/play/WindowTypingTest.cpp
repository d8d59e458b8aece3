// Typing into the cash-out account form of the game in a real SDL window on a virtual X display: clicks, typed
// text, editing keys and a paste from the X clipboard reach the reward server as the player entered them.
#include "engine/io/SqliteDatabase.h"
#include "engine/io/SqliteStatement.h"
#include "game/persist/IGlobal.h"
#include "game/reward/IFxController.h"
#include "game/rewardclient/RdmApi.h"
#include "game/wallet/IWalletDb.h"
#include "game/wallet/RdmUIController.h"
#include "game/wallet/UICashoutLogin.h"
#include "game/wallet/UIRdmWallet.h"
#include "tests/play/VirtualDisplay.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/RewardServerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace pm;
using namespace pm::test;
using RdmNS::RdmApi;
using namespace std::chrono_literals;

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr const char* kAccount = "Player.Two@example.com";
constexpr const char* kPasted = "@example.com";

// Where the player clicks, in window pixels.
struct Clicks {
    Vec2 walletButton, redeem, account, email, sure;
};

RdmUIController& Panels(HeadlessGame& game) { return dynamic_cast<RdmUIController&>(game.Get<IPPUI>()); }
bool Shown(HeadlessGame& game, const char* panel) {
    BaseUI* p = Panels(game).Panel(panel);
    return p && p->Root().ActiveInHierarchy();
}
bool RunUntilOpen(HeadlessGame& game) {
    return game.RunUntil([] { return RdmApi::GetRdmStatus() == RdmStatus::RDM_OPEN; }, 60 * 40) &&
           game.RunUntil([&] { return Panels(game).Panel(UIRdmWallet::kUIName) != nullptr; });
}

// The first start: the tutorial closed and today's sign-in taken, so that nothing pops over the next starts,
// and a balance and coupons for a cash-out of "pp_10".
void PrepareCashout(const std::filesystem::path& data, const std::string& url) {
    HeadlessGame game(data, AgainstServer(url), kWidth, kHeight);
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(RunUntilOpen(game));
    game.CloseSignInPop();
    game.Get<IGlobal>().SureSignIn(1);
    game.Get<IFxController>().LocalAddMoney("PayPal", 12.5f);
    game.Get<IFxController>().LocalAddMoney("Custom_Coupon", 2);
    game.Frames(30);
}

// A second start walks headless through the same layout at the same size to the form, through the pointer,
// noting where each press landed: the window's game, started the same way, shows the same.
void RehearseClicks(const std::filesystem::path& data, const std::string& url, Clicks& clicks) {
    HeadlessGame game(data, AgainstServer(url), kWidth, kHeight);
    ASSERT_TRUE(game.StartShowingTutorial());
    ASSERT_TRUE(RunUntilOpen(game));
    game.Frames(60);
    ASSERT_FALSE(Shown(game, "UIRdmDaily"));
    Node* walletButton = game.GetEngine().UIRoot().Find("UIGame/TopInfo/PP");
    ASSERT_NE(walletButton, nullptr);
    clicks.walletButton = game.ScreenPointOf(*walletButton);
    game.Tap(*walletButton);
    game.Frames(30);
    ASSERT_TRUE(Shown(game, UIRdmWallet::kUIName));
    for (const auto& row : Panels(game).PanelAs<UIRdmWallet>()->Rows()) {
        if (row->Data().name != "pp_10") continue;
        clicks.redeem = game.ScreenPointOf(row->BtnRedeem().Root());
        game.Tap(row->BtnRedeem().Root());
    }
    game.Frames(30);
    ASSERT_TRUE(Shown(game, UICashoutLogin::kUIName));
    UICashoutLogin& form = *Panels(game).PanelAs<UICashoutLogin>();
    clicks.account = game.ScreenPointOf(form.InputAccount().Root());
    clicks.email = game.ScreenPointOf(form.InputEmail().Root());
    clicks.sure = game.ScreenPointOf(*game.GetEngine().UIRoot().Find("UICashoutLogin/Card/BtnSure"));
    form.OnBtnClose();
    game.Frames(30);
}

std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Times the reward layer has opened in this data folder, as its analytics log has them.
int RewardLayerOpenings(const std::filesystem::path& data) {
    std::istringstream lines(Slurp(data / "analytics.jsonl"));
    int n = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"event\":\"rdm_open\"") != std::string::npos &&
            line.find("\"is_open\":\"True\"") != std::string::npos)
            ++n;
    return n;
}

struct Review {
    std::string account, email, item;
};

std::optional<Review> FirstReview(const std::filesystem::path& db) {
    if (!std::filesystem::exists(db)) return std::nullopt;
    SqliteDatabase reviews(db, false);
    reviews.SetBusyTimeout(2000);
    SqliteStatement first = reviews.Prepare("SELECT account, email, item FROM reviews ORDER BY id LIMIT 1");
    if (!first.Step()) return std::nullopt;
    return Review{first.ColumnText(0), first.ColumnText(1), first.ColumnText(2)};
}

template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The game's window on the display, driven through xdotool as a player's mouse and keyboard.
class Window {
public:
    Window(VirtualDisplay& display, pid_t game) : _display(display) {
        WaitFor(
            [&] {
                ProcessResult found =
                    _display.Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(game)});
                std::istringstream(found.out) >> _id;
                return !_id.empty();
            },
            20s);
    }
    bool Found() const { return !_id.empty(); }
    void Click(Vec2 at) {
        // Down and up a frame apart, as a hand does.
        Do({"mousemove", "--window", _id, std::to_string(static_cast<int>(at.x)),
            std::to_string(static_cast<int>(at.y)), "mousedown", "1", "sleep", "0.1", "mouseup", "1"});
        // No window manager gives the window the keyboard on a click.
        Do({"windowfocus", _id});
    }
    void Type(const std::string& text) { Do({"type", "--delay", "30", text}); }
    void Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> args = {"key", "--delay", "60"};
        args.insert(args.end(), keys.begin(), keys.end());
        Do(args);
    }

private:
    void Do(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ProcessResult r = _display.Run(args);
        EXPECT_EQ(r.status, 0) << args[1] << ": " << r.err;
    }
    VirtualDisplay& _display;
    std::string _id;
};

}  // namespace

TEST(WindowTyping, ClicksTypingEditingKeysAndAPasteReachTheServerAsEntered) {
    if (std::string missing = VirtualDisplay::Missing({"Xvfb", "xdotool"}); !missing.empty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";
    const bool canPaste = VirtualDisplay::Missing({"xclip"}).empty();
    TempDir dir;
    const auto data = dir / "data";
    RewardServerProcess server(dir.Path());
    PrepareCashout(data, server.BaseUrl());
    if (HasFatalFailure()) return;
    Clicks clicks;
    RehearseClicks(data, server.BaseUrl(), clicks);
    if (HasFatalFailure()) return;
    const int openedBefore = RewardLayerOpenings(data);

    VirtualDisplay display(dir / "xvfb.log");
    if (canPaste) {
        std::ofstream(dir / "clip.txt") << kPasted;
        // xclip owns the clipboard and hands its text to whoever asks, until it is ended.
        display.Start({"xclip", "-quiet", "-selection", "clipboard", (dir / "clip.txt").string()}, {},
                      dir / "xclip.log");
        ASSERT_TRUE(
            WaitFor([&] { return display.Run({"xclip", "-o", "-selection", "clipboard"}).out == kPasted; }, 10s));
    }
    // The headless games before set SDL's driver to none in this process. The X and D-Bus libraries under a window
    // keep allocations to the end, which a sanitizer build calls leaks.
    pid_t game = display.Start({GameBinary(), "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                "--seed", "1", "--data-dir", data.string(), "--reward-url", server.BaseUrl(),
                                "--time-url", server.BaseUrl()},
                               {"SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"}, dir / "game.log");
    Window window(display, game);
    ASSERT_TRUE(window.Found()) << Slurp(dir / "game.log");
    ASSERT_TRUE(WaitFor([&] { return RewardLayerOpenings(data) > openedBefore; }, 30s))
        << Slurp(data / "pathmerge.log");
    // Panels animate in on the wall clock here.
    const auto settle = 1s;
    std::this_thread::sleep_for(settle);
    window.Click(clicks.walletButton);
    std::this_thread::sleep_for(settle);
    window.Click(clicks.redeem);
    std::this_thread::sleep_for(settle);

    window.Click(clicks.account);
    std::this_thread::sleep_for(300ms);
    window.Type(kAccount);
    // The second field, which the game keeps as the account for next time, gets the edits and the paste.
    window.Click(clicks.email);
    std::this_thread::sleep_for(300ms);
    window.Type("Player.Twx");
    window.Keys({"BackSpace"});
    window.Type("o");
    // Return means nothing in a one-line field: it must not end up in the text.
    window.Keys({"Return"});
    if (canPaste) {
        window.Keys({"ctrl+v"});
    } else {
        window.Type(kPasted);
    }
    std::this_thread::sleep_for(300ms);
    window.Click(clicks.sure);

    std::optional<Review> review;
    EXPECT_TRUE(WaitFor([&] { return (review = FirstReview(dir / "reviews.db")).has_value(); }, 20s))
        << "no cash-out request reached the server";
    if (review) {
        EXPECT_EQ(review->account, kAccount);
        EXPECT_EQ(review->email, kAccount);
        EXPECT_EQ(review->item, "pp_10");
    }
    window.Keys({"Escape"});
    std::optional<int> status = display.Wait(game, 20s);
    EXPECT_EQ(status, std::optional<int>(0)) << Slurp(dir / "game.log");
    if (!canPaste) std::cout << "xclip is not installed: the paste was typed instead\n";

    // The game kept what was typed as the account for the next cash-out.
    HeadlessGame after(data, AgainstServer(server.BaseUrl()), kWidth, kHeight);
    ASSERT_TRUE(after.StartShowingTutorial());
    EXPECT_EQ(after.Get<IWalletDb>().PPEmail(), std::optional<std::string>(kAccount));
}
