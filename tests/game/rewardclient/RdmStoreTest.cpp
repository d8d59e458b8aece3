/*
 * Checks how RdmStore lays its values out in Preferences: each under a prefixed key, plus an index
 * text that GetAll goes through to find them. The raw preferences are read or written next to the
 * store, so the stored format itself is fixed by these tests and not just the round trip.
 */
#include "game/rewardclient/RdmStore.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace pm::RdmNS {
namespace {

TEST(RdmStoreTest, WritesKeepTheValueUnderThePrefixAndIndexEachKeyOnce) {
    test::TempDir dir;
    Preferences preferences(dir / "preferences.json");
    RdmStore store(preferences);

    store.SetInt("open_times", 1);
    store.SetFloat("cash_amount_PayPal", 1.5f);
    store.SetString("last_date", "2026-01-01");
    store.SetInt("open_times", 2);
    store.SetFloat("rand_cash_amount_PayPal", 0.25f);
    store.SetFloat("cash_amount_PayPal", 2.5f);

    EXPECT_EQ(preferences.GetInt("RDM_open_times"), 2);
    EXPECT_FLOAT_EQ(preferences.GetFloat("RDM_cash_amount_PayPal"), 2.5f);
    // An entry is the prefixed key, "#", a type number (1 for int, 2 for string, 3 for float) and
    // a comma. Entries stand in the order of first writing; the second writes of open_times and
    // cash_amount_PayPal change the values alone.
    EXPECT_EQ(preferences.GetString("RDM_all_keys"),
              "RDM_open_times#1,RDM_cash_amount_PayPal#3,RDM_last_date#2,RDM_rand_cash_amount_PayPal#3,");

    // Values of all types come back as text. The map sorts its keys, so the index order cannot be
    // seen here.
    auto all = store.GetAll();
    EXPECT_EQ(all, (std::map<std::string, std::string>{{"RDM_open_times", "2"},
                                                       {"RDM_cash_amount_PayPal", "2.5"},
                                                       {"RDM_last_date", "2026-01-01"},
                                                       {"RDM_rand_cash_amount_PayPal", "0.25"}}));
}

TEST(RdmStoreTest, MissingNamesReadAsZeroOrTheDefaultAndNothingIsIndexed) {
    test::TempDir dir;
    Preferences preferences(dir / "preferences.json");
    RdmStore store(preferences);
    EXPECT_EQ(store.GetInt("active_day"), 0);
    EXPECT_EQ(store.GetFloat("cash_amount_Amazon"), 0.f);
    EXPECT_EQ(store.GetString("last_date", "0000-00-00"), "0000-00-00");
    // Reading, even with a default, must not create an entry.
    EXPECT_TRUE(store.GetAll().empty());
}

TEST(RdmStoreTest, ValuesAndIndexSurviveANewRun) {
    test::TempDir dir;
    {
        Preferences preferences(dir / "preferences.json");
        RdmStore store(preferences);
        store.SetInt("cp_level", 7);
        store.SetString("review_ids", ",r1");
        // The inner scope ends after the save, so the second Preferences starts from the file and
        // shares nothing with the first.
        ASSERT_TRUE(store.Save());
    }
    Preferences preferences(dir / "preferences.json");
    RdmStore store(preferences);
    EXPECT_EQ(store.GetAll(), (std::map<std::string, std::string>{{"RDM_cp_level", "7"}, {"RDM_review_ids", ",r1"}}));
}

TEST(RdmStoreTest, DamagedIndexEntriesAreSkipped) {
    test::TempDir dir;
    Preferences preferences(dir / "preferences.json");
    preferences.SetInt("RDM_a", 4);
    // One good entry is followed by one without a type, one with a type number that the setters do
    // not write, and one with no name.
    preferences.SetString("RDM_all_keys", "RDM_a#1,garbage,RDM_b#9,#,");
    RdmStore store(preferences);
    EXPECT_EQ(store.GetAll(), (std::map<std::string, std::string>{{"RDM_a", "4"}}));
    // A key whose entry exists with another type is indexed again, not taken for present.
    store.SetFloat("a", 1.f);
    // The damaged entries stay where they are and the new one goes at the end. Key and type are
    // compared together, so RDM_a#1 does not stand in for RDM_a#3.
    EXPECT_EQ(preferences.GetString("RDM_all_keys"), "RDM_a#1,garbage,RDM_b#9,#,RDM_a#3,");
}

}  // namespace
}  // namespace pm::RdmNS
