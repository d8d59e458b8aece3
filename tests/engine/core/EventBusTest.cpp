/*
 * Checks how an event bus delivers payloads to handlers keyed by event name and group, and how
 * handlers come and go. Publishing is synchronous: handlers have run by the time the call returns,
 * even when one handler publishes another event. Handlers are added either as a callable, which
 * yields a subscription object that removes it, or as an object and method, which are named again
 * to remove it.
 */
#include "engine/core/EventBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pm;

namespace {
struct EventTipLike {
    static constexpr const char* kEventName = "EventTipLike";
    std::string text;
};

struct Listener {
    std::vector<std::string> seen;
    void OnTip(const EventTipLike& e) { seen.push_back(e.text); }
    // An event published without a payload arrives as an empty any, which this records as "empty".
    void OnAny(const std::any& p) { seen.push_back(p.has_value() ? "payload" : "empty"); }
};
}  // namespace

TEST(EventBus, NestedPublishCompletesBeforeOuterHandlerGoesOn) {
    EventBus bus;
    std::vector<std::string> order;
    auto inner = bus.Subscribe("Inner", "default", [&](const std::any&) { order.push_back("inner"); });
    auto outer = bus.Subscribe("Outer", "default", [&](const std::any&) {
        order.push_back("outer before");
        bus.Publish("Inner");
        order.push_back("outer after");
    });
    bus.Publish("Outer");
    EXPECT_EQ(order, (std::vector<std::string>{"outer before", "inner", "outer after"}));
}

TEST(EventBus, RemovalDuringDispatchIsSafeAndAddedHandlersWaitForNextPublish) {
    EventBus bus;
    std::vector<std::string> order;
    Subscription second;
    Subscription added;
    auto first = bus.Subscribe("E", "default", [&](const std::any&) {
        order.push_back("first");
        second.Reset();
        // The first publish leaves one entry here, so the handler is added once. On the second
        // publish the list already holds two entries and no other copy is added.
        if (order.size() == 1)
            added = bus.Subscribe("E", "default", [&](const std::any&) { order.push_back("added"); });
    });
    second = bus.Subscribe("E", "default", [&](const std::any&) { order.push_back("second"); });
    bus.Publish("E");
    // The second handler was subscribed when this publish began, yet it does not run, because the
    // first one reset it before its turn.
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    bus.Publish("E");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "first", "added"}));
}

TEST(EventBus, TypedHandlersIgnoreOtherPayloadTypesAndGroupsAreSeparate) {
    EventBus bus;
    Listener l;
    bus.Register("EventTipLike", "default", &l, &Listener::OnTip);
    // The name and group match but the payload is a string, so the typed handler is skipped
    // without an error.
    bus.Publish("EventTipLike", "default", std::any(std::string("not a tip")));
    bus.Publish("EventTipLike", "other", std::any(EventTipLike{"other group"}));
    // This form takes the name from kEventName and reaches the "default" group, so it meets the
    // handler registered under the plain string.
    bus.Publish(EventTipLike{"hello"});
    EXPECT_EQ(l.seen, (std::vector<std::string>{"hello"}));
}

TEST(EventBus, RemovalTakesTheSameHandlerNameAndGroup) {
    EventBus bus;
    Listener a, b;
    bus.Register("X", "default", &a, &Listener::OnAny);
    bus.Register("X", "default", &b, &Listener::OnAny);
    bus.Remove("X", "other", &a, &Listener::OnAny);    // wrong group: stays
    bus.Remove("Y", "default", &a, &Listener::OnAny);  // wrong name: stays
    bus.Remove("X", "default", &a, &Listener::OnTip);  // another method: stays
    bus.Publish("X");
    bus.Remove("X", "default", &a, &Listener::OnAny);
    bus.Publish("X", "default", std::any(1));
    // The three mismatched removals left the handler in place for the first publish. The exact one
    // took away a's handler and left b's, although both use the same method.
    EXPECT_EQ(a.seen, (std::vector<std::string>{"empty"}));
    EXPECT_EQ(b.seen, (std::vector<std::string>{"empty", "payload"}));
}

TEST(EventBus, SubscriptionRemovesItselfWithItsOwnerAndOutlivingTheBusIsSafe) {
    EventBus bus;
    int calls = 0;
    {
        auto sub = bus.Subscribe<EventTipLike>([&](const EventTipLike&) { ++calls; });
        // The subscription is still in scope and counts this event; leaving the block removes the
        // handler, so the next publish adds nothing.
        bus.Publish(EventTipLike{});
    }
    bus.Publish(EventTipLike{});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bus.HandlerCount("EventTipLike", "default"), 0u);

    Subscription survivor;
    {
        EventBus shortLived;
        survivor = shortLived.Subscribe("E", "default", [](const std::any&) {});
    }
    survivor.Reset();  // the bus is gone: nothing to do, nothing to crash
}
