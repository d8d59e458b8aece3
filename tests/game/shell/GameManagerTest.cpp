#include "game/shell/GameManager.h"

#include "game/shell/Events.h"

#include <gtest/gtest.h>

using namespace pm;

TEST(GameManager, RegistersItsSevenHandlersAndRemovesExactlyThose) {
    ServiceRegistry registry;
    EventBus bus;
    Vibration vibration;
    const std::vector<std::string> events = {"U2GDoubleProp", "U2GFilterProp", "U2GMultipleProp", "U2GShuffleProp",
                                             "U2GCrashProp",  "U2GReset",      "EADEvent"};
    auto other = bus.Subscribe("EADEvent", "default", [](const std::any&) {});  // someone else's stays
    {
        GameManager manager(registry, bus, vibration);
        for (auto& e : events) EXPECT_EQ(bus.HandlerCount(e, "default"), e == "EADEvent" ? 2u : 1u) << e;
        // An advert result that is not GIVEN is ignored before any service is asked for.
        bus.Publish(EADEvent{"ShuffleProp", ADStatus::CLOSE});
    }
    for (auto& e : events) EXPECT_EQ(bus.HandlerCount(e, "default"), e == "EADEvent" ? 1u : 0u) << e;
}
