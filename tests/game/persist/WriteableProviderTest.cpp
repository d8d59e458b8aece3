/*
 * Starts the save store the way the game does, through a registry and its provider, and checks
 * what survives from one run to the next. A GameRun stands for one run; ending its scope before
 * the next one opens the same folder makes a restart. Records travel through a typed Collection
 * obtained from the store, and a change is kept only once Update or Insert has been called.
 * OpenOrCreate adds the step of loading a record by its Id or inserting the defaults given. The
 * remaining tests cover a start that fails and the use of handles after the store is closed.
 */
#include "game/persist/WriteableProvider.h"

#include "engine/core/Log.h"
#include "game/persist/IWriteableInternal.h"
#include "game/persist/OpenOrCreate.h"
#include "game/persist/WriteableManager.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pm {
namespace {

// The defaults matter here: a test that sees PropShuffleNum at 3 after a restart knows that an
// in-memory change was not written.
struct FlagsRecord {
    int32_t Id = 1;
    bool IsFristPP = true;
    int64_t FristLoginTimeStamp = 0;
    int PropShuffleNum = 3;
};
// The member names become the JSON keys, and a key absent from a stored document takes the value
// of a default-built record instead of throwing.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(FlagsRecord, Id, IsFristPP, FristLoginTimeStamp, PropShuffleNum)

struct BoardRecord {
    int32_t Id = 1;
    int Level = 1;
    // Parentheses give forty zeros; with braces it would be a list of the two numbers 40 and 0.
    std::vector<int> Cells = std::vector<int>(40, 0);
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BoardRecord, Id, Level, Cells)

// One run of the game: a registry with the writeable provider, started as start-up does it.
class GameRun {
public:
    explicit GameRun(const std::filesystem::path& dataFolder) {
        // Set before Run, so that a failing start is recorded in the fields below. With a start
        // that works, failure stays empty and failureCode stays 0.
        registry.SetStartFailureCallback([this](const std::string& service, const std::exception& error) {
            failedService = service;
            failure = error.what();
            if (auto* started = dynamic_cast<const WriteableStartFailed*>(&error)) failureCode = started->Code();
        });
        registry.RegisterProvider(std::make_unique<WriteableProvider>(dataFolder));
        // No frames run here, so the start has to finish within the call itself. A store that
        // fails to open is reported through the callback and does not make Get throw.
        Task<void> started = registry.Run();
        EXPECT_TRUE(started.IsDone());
        started.Get();
    }
    IWriteable& Store() { return registry.Get<IWriteable>(); }

    ServiceRegistry registry;
    std::string failedService;
    std::string failure;
    int failureCode = 0;
};

class WriteableProviderTest : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(WriteableProviderTest, RecordsComeBackAfterARestartWithTheirLastUpdate) {
    {
        GameRun first(dir.Path());
        ASSERT_EQ(first.failure, "");
        Collection<FlagsRecord> flagsCollection;
        Collection<BoardRecord> boardCollection;
        // False means there is no such collection yet, but the handle is bound all the same and
        // the first Insert creates it.
        EXPECT_FALSE(first.Store().GetCollection("GlobalData", flagsCollection));
        EXPECT_FALSE(first.Store().GetCollection("LevelData", boardCollection));
        flagsCollection.Insert(FlagsRecord{});
        boardCollection.Insert(BoardRecord{});

        // FindById hands out a copy, so the edits below reach the store only through Update.
        FlagsRecord flags = *flagsCollection.FindById(1);
        flags.IsFristPP = false;
        flags.FristLoginTimeStamp = 1700000000;
        ASSERT_TRUE(flagsCollection.Update(flags));
        flags.PropShuffleNum = 99;  // changed in memory, never updated

        BoardRecord board = *boardCollection.FindById(1);
        board.Cells[39] = 11;
        ASSERT_TRUE(boardCollection.Update(board));
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "Data.db"));

    // The first run has left its scope by now, so its store is closed before the same file is
    // opened again.
    GameRun second(dir.Path());
    Collection<FlagsRecord> flagsCollection;
    Collection<BoardRecord> boardCollection;
    EXPECT_TRUE(second.Store().GetCollection("LevelData", boardCollection));
    EXPECT_TRUE(second.Store().GetCollection("GlobalData", flagsCollection));
    auto flags = flagsCollection.FindById(1);
    ASSERT_TRUE(flags);
    EXPECT_FALSE(flags->IsFristPP);
    EXPECT_EQ(flags->FristLoginTimeStamp, 1700000000);
    // The 99 was set after the last Update, so the default 3 is what was stored.
    EXPECT_EQ(flags->PropShuffleNum, 3);
    EXPECT_EQ(boardCollection.FindById(1)->Cells[39], 11);

    // The stored fields carry the record's property names, misspellings included.
    EXPECT_EQ(second.Store().Db().Find("GlobalData", 1),
              (nlohmann::json{{"Id", 1}, {"IsFristPP", false}, {"FristLoginTimeStamp", 1700000000},
                              {"PropShuffleNum", 3}}));
    EXPECT_EQ(second.Store().GetCollectionNames(), (std::vector<std::string>{"GlobalData", "LevelData"}));
}

TEST_F(WriteableProviderTest, ACollectionThatNeverReceivedARecordIsMissingOnEveryRun) {
    // Two runs show that asking for a collection does not create it: the second run finds it
    // missing as well. The handle still knows its name and finds no record.
    for (int run = 0; run < 2; ++run) {
        GameRun game(dir.Path());
        DocumentCollection untouched;
        EXPECT_FALSE(game.Store().GetCollection("DbSpin", untouched));
        EXPECT_EQ(untouched.Name(), "DbSpin");
        EXPECT_FALSE(untouched.FindById(1));
    }
}

TEST_F(WriteableProviderTest, AStoreThatCannotBeOpenedReportsNotFoundWithCode404) {
    // A plain file stands where the data folder should be, so no folder can be made there and
    // Data.db cannot be opened.
    std::ofstream(dir / "not-a-folder") << "x";
    std::string folder = (dir / "not-a-folder").string();
    Log::Capture log;
    // The constructor returns normally although the start failed; the service can still be
    // fetched, but its Db() throws.
    GameRun game(folder);
    EXPECT_EQ(game.failedService, "Game.Plugins.WriteableManager");
    EXPECT_EQ(game.failure, "WriteableManager Error not found " + folder + "/Data.db");
    EXPECT_EQ(game.failureCode, 404);
    EXPECT_TRUE(log.ContainsError(folder + "/Data.db"));
    EXPECT_THROW(game.Store().Db(), StoreError);
}

TEST_F(WriteableProviderTest, TheManagerIsOneObjectBehindBothInterfacesAndQuitClosesTheStore) {
    GameRun game(dir.Path());
    auto& manager = dynamic_cast<WriteableManager&>(game.Store());
    // The cast goes across from one interface to the other, so equal addresses prove that both
    // bindings lead to a single manager.
    EXPECT_EQ(dynamic_cast<IWriteableInternal*>(&manager), &game.registry.Get<IWriteableInternal>());
    EXPECT_TRUE(manager.IsOpen());
    EXPECT_EQ(manager.DbFile(), dir.Path().string() + "/Data.db");

    Collection<FlagsRecord> flags;
    game.Store().GetCollection("GlobalData", flags);
    flags.Insert(FlagsRecord{});

    // The game run goes on after this; just the store is closed, and both the manager and the
    // handle fetched earlier have to notice.
    game.registry.Get<IWriteableInternal>().Quit();
    EXPECT_FALSE(manager.IsOpen());
    EXPECT_THROW(game.Store().CollectionExists("GlobalData"), StoreError);
    // A collection kept past the close fails cleanly instead of reaching a freed store.
    EXPECT_FALSE(flags.IsBound());
    EXPECT_THROW(flags.FindById(1), StoreError);
}

TEST_F(WriteableProviderTest, StartCreatesAMissingDataFolder) {
    // Neither of the two folder levels exists yet, so both have to be created.
    GameRun game(dir / "nested" / "data");
    EXPECT_EQ(game.failure, "");
    DocumentCollection docs;
    game.Store().GetCollection("GlobalData", docs);
    nlohmann::json document = {{"Id", 1}};
    docs.Insert(document);
    EXPECT_TRUE(std::filesystem::exists(dir / "nested" / "data" / "Data.db"));
}

TEST_F(WriteableProviderTest, OpenOrCreateInsertsDefaultsFirstAndLoadsThemAfter) {
    {
        GameRun first(dir.Path());
        Collection<FlagsRecord> flags;
        // Nothing is stored yet, so the defaults are inserted and returned. The changed copy still
        // needs its own Update.
        FlagsRecord record = OpenOrCreate(first.Store(), "GlobalData", flags, FlagsRecord{});
        EXPECT_TRUE(record.IsFristPP);
        record.PropShuffleNum = 7;
        flags.Update(record);

        // Two keys in one collection, as the wallet keeps them.
        Collection<BoardRecord> boards;
        // The Id in the defaults selects the record, so the second call finds no record 2 and adds
        // it beside record 1.
        OpenOrCreate(first.Store(), "PPRedeemData", boards, BoardRecord{1, 5});
        OpenOrCreate(first.Store(), "PPRedeemData", boards, BoardRecord{2, 6});
    }
    GameRun second(dir.Path());
    Collection<FlagsRecord> flags;
    EXPECT_EQ(OpenOrCreate(second.Store(), "GlobalData", flags, FlagsRecord{}).PropShuffleNum, 7);
    Collection<BoardRecord> boards;
    // The Level of 0 passed here is ignored because record 1 exists, and the stored 5 comes back.
    EXPECT_EQ(OpenOrCreate(second.Store(), "PPRedeemData", boards, BoardRecord{1, 0}).Level, 5);
    EXPECT_EQ(OpenOrCreate(second.Store(), "PPRedeemData", boards, BoardRecord{2, 0}).Level, 6);
}

TEST_F(WriteableProviderTest, OpenOrCreateRestoresAMissingRecordInAnExistingCollection) {
    GameRun game(dir.Path());
    Collection<FlagsRecord> flags;
    game.Store().GetCollection("GlobalData", flags);
    // Sets just the Id to 2 and leaves the other fields at their defaults, so the collection
    // exists but has no record 1.
    flags.Insert(FlagsRecord{2});

    Log::Capture log;
    // The missing record is inserted from the defaults and the gap is logged, so an existing
    // collection is no promise that the record is there.
    FlagsRecord record = OpenOrCreate(game.Store(), "GlobalData", flags, FlagsRecord{});
    EXPECT_EQ(record.Id, 1);
    EXPECT_TRUE(flags.FindById(1));
    EXPECT_TRUE(log.Contains("GlobalData has no record 1"));
}

}  // namespace
}  // namespace pm
