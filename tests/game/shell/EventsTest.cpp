/*
 * Checks the event records of the shell and their way through the EventBus. The setters of
 * EventTip fill in fixed messages, and the other tests publish records and collect what the typed
 * subscribers receive. A record may be published directly, or as a name with a type-erased
 * payload, and both ways must reach the same subscriber.
 */
#include "game/shell/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/EventBus.h"
#include "engine/core/Math.h"

namespace pm {
namespace {

TEST(EventTipTest, SettersWriteTheFixedMessages) {
    using Setter = std::function<EventTip&(EventTip&)>;
    // The argument of SetCheckUserInfo is put into lower case inside the message, so "PayPal
    // Account" becomes "paypal account". The other texts are compared character for character.
    const std::vector<std::pair<Setter, std::string>> cases{
        {[](EventTip& t) -> EventTip& { return t.SetFailLoadTime(); }, "Server time is loading"},
        {[](EventTip& t) -> EventTip& { return t.SetFillIphoneInfoSuc(); },
         "Congratulation！The iPhone 12 Pro will deliver after 30 working days."},
        {[](EventTip& t) -> EventTip& { return t.SetCheckUserInfo("Email"); }, "Please enter email"},
        {[](EventTip& t) -> EventTip& { return t.SetCheckUserInfo("PayPal Account"); }, "Please enter paypal account"},
        {[](EventTip& t) -> EventTip& { return t.SetEmailError(); },
         "Incorrect email address format. It should be user@example.com"},
        {[](EventTip& t) -> EventTip& { return t.SetSendReviewFail(); }, "Server not responding"},
        {[](EventTip& t) -> EventTip& { return t.SetNotEnoughMoney(); }, "Not enought money"},
    };
    for (const auto& [set, text] : cases) {
        EventTip tip("NO ADS");
        EventTip& returned = set(tip);
        // Returning the same object is what lets a caller build and publish a tip in one
        // expression, as the bus test below does.
        EXPECT_EQ(&returned, &tip);
        EXPECT_EQ(tip.TipInfo, text);
    }
}

TEST(EventTipTest, ConstructorKeepsTheText) { EXPECT_EQ(EventTip("NO ADS").TipInfo, "NO ADS"); }

TEST(EventsTest, RecordsTravelUnderTheirClassName) {
    EventBus bus;
    std::vector<std::string> got;
    auto pause = bus.Subscribe<EventGamePause>([&](const EventGamePause& e) { got.push_back(e.IsPause ? "pause" : "go"); });
    auto tip = bus.Subscribe<EventTip>([&](const EventTip& e) { got.push_back(e.TipInfo); });
    auto money = bus.Subscribe<EFxPPMoneyChange>([&](const EFxPPMoneyChange& e) {
        // The pointer form of any_cast yields null for an empty or differently typed value instead
        // of throwing, so this handler copes with both money events below.
        auto* from = std::any_cast<Vec3>(&e.OtherInfo);
        got.push_back(e.Currency + (from ? " from " + std::to_string(static_cast<int>(from->x)) : ""));
    });

    bus.Publish(EventGamePause{.IsPause = true});
    bus.Publish(EventTip().SetSendReviewFail());
    bus.Publish(EFxPPMoneyChange{.Money = 1.5f, .Currency = "PayPal", .OtherInfo = Vec3(4, 5, 10)});
    bus.Publish(EFxPPMoneyChange{.Money = 1.5f, .Currency = "Amazon", .OtherInfo = {}});
    // The name matches the pause subscriber but the payload is a different type. The handler must
    // be skipped without an error, which is why the expected list has four entries for five
    // publications.
    bus.Publish("EventGamePause", "default", std::any(EventTip("wrong type")));

    EXPECT_EQ(got, (std::vector<std::string>{"pause", "Server not responding", "PayPal from 4", "Amazon"}));
}

TEST(EventsTest, HeldRecordIsPublishedLaterUnderItsOwnName) {
    EventBus bus;
    int opened = 0;
    auto wallet = bus.Subscribe<EventRdmWallet>([&](const EventRdmWallet& e) {
        if (e.Open && e.Currency == "Amazon") ++opened;
    });

    // AnyEvent::Of stores the wallet record with its own name, so the spin event can carry a
    // follow-up whose type its holder need not know.
    EventSpin spin{.Open = true, .ReturnInfo = AnyEvent::Of(EventRdmWallet{.Open = true, .Currency = "Amazon"})};
    ASSERT_TRUE(spin.ReturnInfo.has_value());
    EXPECT_EQ(spin.ReturnInfo->Name, "EventRdmWallet");
    // The stored name and payload are enough to reach the typed wallet handler, and its fields
    // arrive intact.
    bus.Publish(spin.ReturnInfo->Name, EventBus::kDefaultGroup, spin.ReturnInfo->Payload);

    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace pm
