/*
 * Checks the UI path built from a panel type and the shuffle UpsetList. The shuffle returns a new
 * list, takes its randomness from the generator passed in, and must keep the elements and leave
 * its source untouched.
 */
#include "game/shell/GameConst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Random.h"

namespace pm {
namespace {

// GetUIPath needs nothing from the type but this static name.
struct UIGame {
    static constexpr const char* kUIName = "UIGame";
};

TEST(GameConstTest, UIPathIsThePanelNameUnderTheUIFolder) { EXPECT_EQ(GameConst::GetUIPath<UIGame>(), "UI/UIGame"); }

TEST(GameConstTest, UpsetListKeepsTheElementsAndLeavesTheSourceAlone) {
    // Repeated elements make the permutation check count copies, so a shuffle that lost one "e"
    // and doubled a "b" would fail.
    const std::vector<std::string> source{"a", "b", "b", "c", "d", "e", "e", "e"};
    const auto before = source;
    Random random(7);
    for (int round = 0; round < 20; ++round) {
        auto shuffled = GameConst::UpsetList(source, random);
        EXPECT_EQ(source, before);
        ASSERT_EQ(shuffled.size(), source.size());
        EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), source.begin()));
    }
}

TEST(GameConstTest, UpsetListReachesEveryOrder) {
    const std::vector<int> source{1, 2, 3};
    Random random(11);
    std::set<std::vector<int>> seen;
    // Three distinct elements have 3! = 6 orders. With 300 draws from a fixed seed, a missing
    // order points to a biased shuffle and not to bad luck.
    for (int round = 0; round < 300; ++round) seen.insert(GameConst::UpsetList(source, random));
    EXPECT_EQ(seen.size(), 6u);
}

TEST(GameConstTest, UpsetListOfNothingIsEmpty) {
    Random random(1);
    EXPECT_TRUE(GameConst::UpsetList(std::vector<int>{}, random).empty());
}

TEST(GameConstTest, UpsetListDependsOnlyOnTheRandomSource) {
    const std::vector<int> source{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Random first(42), second(42);
    EXPECT_EQ(GameConst::UpsetList(source, first), GameConst::UpsetList(source, second));
}

}  // namespace
}  // namespace pm
