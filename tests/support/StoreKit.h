#pragma once
// A record owner's world for tests: a real "Data.db" in a temporary folder that can be closed and reopened as a
// restart would, and a clock whose zone puts local days eight hours ahead of UTC.
#include "engine/core/Clock.h"
#include "engine/io/HttpClient.h"
#include "game/persist/TimeHelper.h"
#include "game/persist/WriteableManager.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace pm::test {

struct StoreKit {
    static constexpr int64_t kNow = 1767225600;  // 2026-01-01 08:00 local (UTC+8)
    static constexpr int64_t kDay = TimeHelper::SEC_DAY;

    StoreKit() {
        TimeHelper::Reset();
        serverTime = TimeHelper::Use(http, clock, "http://127.0.0.1:" + std::to_string(UnusedPort()));
    }
    ~StoreKit() { TimeHelper::Reset(); }

    // Opens the store afresh; the owners built on the old one must be gone first.
    IWriteable& Reopen() {
        store = std::make_unique<WriteableManager>(dir.Path());
        EXPECT_FALSE(store->Start().Get().has_value());
        return *store;
    }
    nlohmann::json Stored(const char* collection) { return store->Db().Find(collection, 1).value(); }

    TempDir dir;
    VirtualClock clock{kNow * 1000, 8 * 3600};
    HttpClient http;
    TimeHelper::Binding serverTime;
    std::unique_ptr<WriteableManager> store;
};

}  // namespace pm::test
