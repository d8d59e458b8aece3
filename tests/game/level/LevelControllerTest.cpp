/*
 * Runs the level controller against a real store in a temporary directory and checks what ends up
 * in the LevelData record with id 1. Many tests change the controller, then close and reopen the
 * store, which proves that the change reached the disk and not only memory. The row count comes
 * from a callback over a fixture field, so a test can change the board height between two runs.
 * Other tests cover the weighted grade draws, the multiplier rule and the level passed on to the
 * reward client.
 */
#include "game/level/LevelController.h"

#include "engine/core/Log.h"
#include "game/persist/WriteableManager.h"
#include "game/rewardclient/RdmApi.h"
#include "game/rewardclient/RdmSdk.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace pm {
namespace {

constexpr int kRows = 7;

class LevelControllerTest : public ::testing::Test {
protected:
    void SetUp() override { Reopen(); }

    // A new run of the game: the store is closed and opened again, and a new controller loads its record.
    LevelController& Reopen() {
        // The controller was built on the old store, so it has to go before that store is
        // replaced.
        level.reset();
        // The new manager is constructed before the assignment destroys the old one, but it is
        // started only afterwards, when the old one is gone.
        store = std::make_unique<WriteableManager>(dir.Path());
        EXPECT_FALSE(store->Start().Get().has_value());
        // The callback reads rows each time it is called, so a test sets rows and then calls
        // Reopen to get another board height.
        level = std::make_unique<LevelController>(*store, random, [this] { return rows; });
        return *level;
    }
    // Reads the record from the store and not from the controller, so it shows what was written.
    nlohmann::json Stored() { return store->Db().Find("LevelData", 1).value(); }

    // Members are destroyed in reverse order: the controller first, then the store, and the
    // directory after both.
    test::TempDir dir;
    // The fixed seed makes the draws repeat from run to run.
    Random random{20240611};
    int rows = kRows;
    std::unique_ptr<WriteableManager> store;
    std::unique_ptr<LevelController> level;
};

// A failed size check leaves only this helper; the calling test carries on.
void ExpectFullRandomBoard(const std::vector<NodeDb>& board, size_t cells) {
    ASSERT_EQ(board.size(), cells);
    for (const NodeDb& cell : board) {
        EXPECT_GE(cell.P, 1);
        EXPECT_LE(cell.P, 6);
    }
}

TEST_F(LevelControllerTest, FirstPlayMakesAFullBoardAndStoresTheDefaultRecord) {
    // The record exists as soon as the controller does, but its board stays null until GetData
    // first needs one.
    EXPECT_TRUE(Stored()["NodeDbData"].is_null());

    auto board = level->GetData();
    ExpectFullRandomBoard(board, kRows * 5);
    for (const NodeDb& cell : board) EXPECT_EQ(cell.ENodeState, 0);

    Reopen();
    nlohmann::json doc = Stored();
    EXPECT_EQ(doc["Id"], 1);
    EXPECT_EQ(doc["Level"], 1);
    EXPECT_EQ(doc["Multiple"], 1);
    EXPECT_EQ(doc["Score"], 0.0);
    ASSERT_EQ(doc["NodeDbData"].size(), board.size());
    EXPECT_EQ(doc["NodeDbData"][3], (nlohmann::json{{"P", board[3].P}, {"ENodeState", 0}}));
    EXPECT_EQ(level->GetData(), board);
}

TEST_F(LevelControllerTest, EveryChangeSurvivesAReopen) {
    std::vector<NodeDb> saved(kRows * 5, NodeDb{3, 0});
    // Grade 11 lies outside the random range of 1 to 6, so finding it after the reopen proves that
    // the cell was restored and not drawn again.
    saved[7] = {11, 3};
    level->SaveMatrix(saved);
    // Added while the multiplier is still 1, so the score is 20. After LevelUpMultiple the same
    // call would add 40.
    level->AddScore(20);
    level->LevelUp();
    level->AddLevelStep(17);
    level->LevelUpMultiple(true);
    level->AddShuffleProp();
    level->AddDoubleProp();
    level->AddDoubleProp();
    // Indexes 0 and 34 are the first and last of the 35 cells. Only the grade is replaced; the
    // kind stays.
    level->SetData({{0, 5}, {34, 9}});

    LevelController& again = Reopen();
    EXPECT_EQ(again.Level(), 2);
    EXPECT_EQ(again.LevelStep(), 17);
    EXPECT_EQ(again.Multiple(), 2);
    EXPECT_EQ(again.Score(), 20);
    EXPECT_EQ(again.ShufflePropCount(), 1);
    EXPECT_EQ(again.DoublePropCount(), 2);
    EXPECT_EQ(again.FilterPropCount(), 0);
    auto board = again.GetData();
    EXPECT_EQ(board[0], (NodeDb{5, 0}));
    EXPECT_EQ(board[7], (NodeDb{11, 3}));
    EXPECT_EQ(board[34], (NodeDb{9, 0}));
    EXPECT_EQ(board[1], (NodeDb{3, 0}));
}

TEST_F(LevelControllerTest, RecordJsonRoundTripKeepsANullBoard) {
    LevelData data;
    data.Level = 4;
    data.Score = 1.5;
    nlohmann::json j = data;
    EXPECT_TRUE(j.at("NodeDbData").is_null());
    LevelData back = j.get<LevelData>();
    EXPECT_FALSE(back.NodeDbData.has_value());
    EXPECT_EQ(back.Level, 4);
    EXPECT_EQ(back.Score, 1.5);

    // Keys missing from a stored record take their defaults instead of failing the load.
    LevelData older = nlohmann::json{{"Id", 1}, {"Level", 3}}.get<LevelData>();
    EXPECT_EQ(older.Multiple, 1);
    EXPECT_FALSE(older.NodeDbData.has_value());
}

TEST_F(LevelControllerTest, AnEmptyCellIsRefilledAndKeepsItsKind) {
    std::vector<NodeDb> saved(kRows * 5, NodeDb{2, 0});
    // Grade 0 marks an empty cell, and kind 2 has to survive the refill.
    saved[12] = {0, 2};
    level->SaveMatrix(saved);

    auto board = Reopen().GetData();
    EXPECT_GE(board[12].P, 1);
    EXPECT_LE(board[12].P, 6);
    EXPECT_EQ(board[12].ENodeState, 2);
    // Copying the drawn grade into the expected board lets the next check prove that the other 34
    // cells did not change.
    saved[12].P = board[12].P;
    EXPECT_EQ(board, saved);
    EXPECT_EQ(Stored()["NodeDbData"][12]["P"], board[12].P);
}

TEST_F(LevelControllerTest, ABoardSavedForAnotherRowCountIsFittedToTheCurrentOne) {
    // 25 cells were saved but 7 rows need 35, so the load keeps the first 25 and draws 10 more.
    std::vector<NodeDb> saved(5 * 5, NodeDb{4, 1});
    level->SaveMatrix(saved);

    auto taller = Reopen().GetData();
    ExpectFullRandomBoard(taller, kRows * 5);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), taller.begin()));

    rows = 5;
    auto shorter = Reopen().GetData();
    EXPECT_EQ(shorter, std::vector<NodeDb>(taller.begin(), taller.begin() + 25));
}

TEST_F(LevelControllerTest, WeightTableIsTheRunningSumOfTheWeights) {
    std::vector<int> maxima;
    for (const auto& info : level->RanInfos()) maxima.push_back(info.ComparMaxValue);
    // The weights 2, 5, 10, 30, 50 and 50 add up step by step: 2, 2 + 5 = 7, 7 + 10 = 17, and so
    // on to 147.
    EXPECT_EQ(maxima, (std::vector<int>{2, 7, 17, 47, 97, 147}));
}

TEST_F(LevelControllerTest, GradesFollowTheWeights) {
    constexpr int kDraws = 147000;
    std::array<int, 8> counts{};
    for (int i = 0; i < kDraws; ++i) {
        int grade = level->RanNodeGrade();
        ASSERT_GE(grade, 1);
        ASSERT_LE(grade, 6);
        ++counts[static_cast<size_t>(grade)];
    }
    // Expected counts are weight × 1000; the bounds lie far outside any plausible spread.
    const std::array<int, 7> weights{0, 2, 5, 10, 30, 50, 50};
    for (int grade = 1; grade <= 6; ++grade) {
        double expected = weights[static_cast<size_t>(grade)] * 1000.0;
        // Grade 1 has the tightest bound: 2000 ± 200, against a standard deviation of about 44.
        EXPECT_NEAR(counts[static_cast<size_t>(grade)], expected, expected * 0.1) << "grade " << grade;
    }
}

TEST_F(LevelControllerTest, MultiplierRisesOnEveryTenthLevelOrWhenForced) {
    struct Case {
        int level;
        bool force;
        int multiple;
    };
    // Level 20 still gives 2, because one call adds one step however many tens were passed, and
    // LevelUp alone does not raise the multiplier.
    for (Case c : {Case{9, false, 1}, Case{10, false, 2}, Case{20, false, 2}, Case{9, true, 2}, Case{1, true, 2}}) {
        test::TempDir fresh;
        WriteableManager db(fresh.Path());
        ASSERT_FALSE(db.Start().Get().has_value());
        LevelController controller(db, random, [] { return kRows; });
        while (controller.Level() < c.level) controller.LevelUp();
        controller.LevelUpMultiple(c.force);
        EXPECT_EQ(controller.Multiple(), c.multiple) << "level " << c.level << " force " << c.force;
        EXPECT_EQ(db.Db().Find("LevelData", 1).value()["Multiple"], c.multiple);
    }
}

TEST_F(LevelControllerTest, ScoreIsAddedTimesTheMultiplier) {
    level->LevelUpMultiple(true);
    level->LevelUpMultiple(true);
    level->AddScore(4);
    level->AddScore(96);
    // Two forced rises take the multiplier from 1 to 3, so the score is 4 × 3 + 96 × 3 = 300.
    EXPECT_EQ(level->Score(), 300);
    EXPECT_EQ(Reopen().Score(), 300);
}

TEST_F(LevelControllerTest, ResetKeepsProgressAndMakesANewBoard) {
    level->LevelUp();
    level->AddLevelStep(12);
    level->LevelUpMultiple(true);
    level->AddScore(50);
    level->SaveMatrix(std::vector<NodeDb>(kRows * 5, NodeDb{0, 2}));

    level->ResetDate();
    LevelController& again = Reopen();
    EXPECT_EQ(again.Level(), 2);
    EXPECT_EQ(again.LevelStep(), 12);
    EXPECT_EQ(again.Multiple(), 2);
    EXPECT_EQ(again.Score(), 0);
    // Read from the store because GetData would fill in a missing board itself and hide a reset
    // that stored none.
    auto board = Stored()["NodeDbData"].get<std::vector<NodeDb>>();
    ExpectFullRandomBoard(board, kRows * 5);
    for (const NodeDb& cell : board) EXPECT_EQ(cell.ENodeState, 0);
}

TEST_F(LevelControllerTest, LevelUpReportsTheNewLevelToTheRewardClient) {
    // A reward client that never reaches its server: only its stored counters matter here.
    VirtualClock clock;
    HttpClient http;
    Preferences preferences(dir / "preferences.json");
    AnalyticsLog analytics(dir.Path(), clock);
    Settings settings;
    settings.rewardServerUrl = "http://127.0.0.1:" + std::to_string(test::UnusedPort());
    Random random(1);
    auto client = RdmNS::RdmSdk::Create({http, clock, preferences, analytics, settings, dir.Path(), random});
    ASSERT_NE(client, nullptr);
    level->LevelUp();
    level->LevelUp();
    EXPECT_EQ(RdmNS::RdmApi::GetLevel(), 3);

    // Inside a batch the level is not on disk yet, so the reward client waits for the batch to land.
    {
        auto batch = store->Batch();
        level->LevelUp();
        EXPECT_EQ(RdmNS::RdmApi::GetLevel(), 3);
    }
    EXPECT_EQ(RdmNS::RdmApi::GetLevel(), 4);
    EXPECT_EQ(Stored()["Level"], 4);
}

TEST_F(LevelControllerTest, SetDataIgnoresCellsOffTheBoard) {
    level->GetData();
    Log::Capture log;
    // With 35 cells the valid indexes are 0 to 34. The bad entries are logged and skipped, and the
    // good one in the same call still applies.
    level->SetData({{2, 8}, {35, 8}, {-1, 8}});
    EXPECT_EQ(Stored()["NodeDbData"][2]["P"], 8);
    EXPECT_EQ(Stored()["NodeDbData"].size(), kRows * 5u);
    EXPECT_TRUE(log.ContainsError("cell 35"));
    EXPECT_TRUE(log.ContainsError("cell -1"));
}

}  // namespace
}  // namespace pm
