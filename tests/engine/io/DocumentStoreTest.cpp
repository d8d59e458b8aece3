/*
 * Runs the document store against real SQLite files in a temporary folder: keyed reads and writes,
 * collection handling, damaged files, killed writers, batches and refused writes. Typed tests
 * write Saved records through Collection and read them back through the same store, or through a
 * second DocumentStore on the same path when the point is what has reached the disk. The damage
 * tests change the bytes of Data.db or its -wal journal first and then open a store on them. Two
 * tests fork a child with its own store and kill it in mid-loop. Inner scopes set the order of
 * events, because leaving one closes a store or ends a batch before the next step looks at the
 * file.
 */
#include "engine/io/Collection.h"
#include "engine/io/DocumentStore.h"

#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace pm {
namespace {

struct Saved {
    // The key of the record. Collection finds, updates and deletes by this value, and inserting it
    // twice in one collection throws.
    int32_t Id = 1;
    int Counter = 0;
    std::string Name;
};
// The member names become the JSON property names, so renaming a member changes the stored form. A
// property absent from a document keeps the value of a default-constructed Saved instead of
// throwing.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Saved, Id, Counter, Name)

std::string ReadFile(const std::filesystem::path& file) {
    // Binary mode keeps the bytes exact for the comparisons. A file that can't be opened yields an
    // empty string, not an error.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& contents) {
    // Opening truncates any existing file, and the temporary stream is closed at the end of the
    // statement, so the bytes are written out before the caller goes on.
    std::ofstream(file, std::ios::binary) << contents;
}

// Finds the stores that were set aside, one entry per store. A set-aside journal shares the name
// prefix, so the two suffixes are filtered out to keep it from counting as a second copy.
std::vector<std::filesystem::path> CorruptCopies(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("Data.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

class DocumentStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    std::filesystem::path file = dir / "Data.db";
};

TEST_F(DocumentStoreTest, FindsInsertsUpdatesAndDeletesByKey) {
    DocumentStore store(file);
    Collection<Saved> saved(store, "Saved");
    EXPECT_FALSE(saved.FindById(1));

    saved.Insert(Saved{1, 5, "one"});
    saved.Insert(Saved{7, 9, "seven"});
    // A duplicate key throws and leaves the first record in place; the count of two further down
    // shows that no row was added.
    EXPECT_THROW(saved.Insert(Saved{1, 0, "again"}), StoreError);

    EXPECT_TRUE(saved.Update(Saved{1, 6, "uno"}));
    // Update never creates a record: a key that isn't there gives false, and FindAll still returns
    // two.
    EXPECT_FALSE(saved.Update(Saved{2, 0, "missing"}));
    auto one = saved.FindById(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Counter, 6);
    EXPECT_EQ(one->Name, "uno");

    auto all = saved.FindAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Id, 1);
    EXPECT_EQ(all[1].Name, "seven");

    EXPECT_TRUE(saved.Delete(7));
    EXPECT_FALSE(saved.Delete(7));
    EXPECT_FALSE(saved.FindById(7));
}

TEST_F(DocumentStoreTest, StoresDocumentsUnderTheRecordsPropertyNames) {
    DocumentStore store(file);
    Collection<Saved>(store, "Saved").Insert(Saved{1, 3, "x"});
    // Reads through the untyped store and compares the whole object, so an extra or renamed
    // property fails as well as a wrong value.
    EXPECT_EQ(store.Find("Saved", 1), (nlohmann::json{{"Id", 1}, {"Counter", 3}, {"Name", "x"}}));
}

// A missing key becomes the highest key in the collection plus one: after 10 come 11 and 12. The
// count is kept per collection, so "Other" starts at 1.
TEST_F(DocumentStoreTest, UntypedDocumentsWithoutKeyGetTheNextFreeKey) {
    DocumentStore store(file);
    DocumentCollection docs(store, "Docs");
    nlohmann::json keyed = {{"Id", 10}, {"v", "a"}};
    nlohmann::json first = {{"v", "b"}};
    nlohmann::json second = {{"v", "c"}};
    EXPECT_EQ(docs.Insert(keyed), 10);
    EXPECT_EQ(docs.Insert(first), 11);
    EXPECT_EQ(docs.Insert(second), 12);
    // Insert writes the chosen key back into the caller's document, which is why the documents are
    // non-const variables.
    EXPECT_EQ(first["Id"], 11);
    EXPECT_EQ(docs.FindById(12)->at("v"), "c");
    nlohmann::json elsewhere = {{"v", "d"}};
    EXPECT_EQ(DocumentCollection(store, "Other").Insert(elsewhere), 1);
}

TEST_F(DocumentStoreTest, RejectsDocumentsWithoutAUsableKey) {
    DocumentStore store(file);
    // In turn: not an object, no key, a text key, a fractional key, and 2^32, which is one past
    // the unsigned 32-bit range and would become 0 if cut to 32 bits.
    const nlohmann::json bad[] = {
        nlohmann::json::array({1, 2}),
        {{"v", 1}},
        {{"Id", "1"}},
        {{"Id", 1.5}},
        {{"Id", 4294967296LL}},
    };
    // Update is used because it can't make up a key as Insert does. It must throw here, since
    // false already means that a valid key has no record.
    for (const auto& document : bad) EXPECT_THROW(store.Update("Docs", document), StoreError) << document;
    // Insert can fill in a missing key only in an object; an array has no place for one.
    EXPECT_THROW(store.Insert("Docs", nlohmann::json::array()), StoreError);
}

TEST_F(DocumentStoreTest, CollectionsExistOnceTheyHoldADocumentAndCanBeRenamedAndDropped) {
    DocumentStore store(file);
    EXPECT_FALSE(store.CollectionExists("A"));
    Collection<Saved>(store, "A").Insert(Saved{1, 1, "a"});
    Collection<Saved>(store, "B").Insert(Saved{1, 2, "b"});
    EXPECT_TRUE(store.CollectionExists("A"));
    EXPECT_EQ(store.CollectionNames(), (std::vector<std::string>{"A", "B"}));

    // Renaming onto a name in use is refused, not merged. Both collections hold key 1, so the
    // later reads of "a" and "b" show that neither overwrote the other.
    EXPECT_FALSE(store.RenameCollection("A", "B"));
    EXPECT_FALSE(store.RenameCollection("Missing", "C"));
    EXPECT_TRUE(store.RenameCollection("A", "C"));
    EXPECT_FALSE(store.CollectionExists("A"));
    EXPECT_EQ(Collection<Saved>(store, "C").FindById(1)->Name, "a");
    EXPECT_EQ(Collection<Saved>(store, "B").FindById(1)->Name, "b");

    EXPECT_TRUE(store.DropCollection("C"));
    EXPECT_FALSE(store.DropCollection("C"));
    EXPECT_EQ(store.CollectionNames(), (std::vector<std::string>{"B"}));
}

// Collection names and values full of quotes and SQL fragments must come back unchanged. Each
// collection uses key 1, so a statement that reached beyond its own collection would show up in
// another one's record.
TEST_F(DocumentStoreTest, NamesAndValuesThatLookLikeSqlAreStoredVerbatim) {
    const std::string hostile[] = {
        "x'); DROP TABLE documents; --",
        R"(" OR 1=1 --)",
        "Robert'); DELETE FROM documents WHERE ('1'='1",
        "back\\slash 'single' \"double\" `tick` ; %_*",
    };
    {
        DocumentStore store(file);
        Collection<Saved>(store, "Safe").Insert(Saved{1, 1, "kept"});
        for (const auto& text : hostile) {
            Collection<Saved> c(store, text);
            c.Insert(Saved{1, 0, text});
            EXPECT_TRUE(c.Update(Saved{1, 1, text + text}));
        }
        EXPECT_TRUE(store.RenameCollection(hostile[0], hostile[0] + "'"));
    }
    // The first store is closed by now, so names and values come from the file and not from
    // memory.
    DocumentStore reopened(file);
    auto names = reopened.CollectionNames();
    // "Safe" plus the four odd names. The rename replaced a name and added none.
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(Collection<Saved>(reopened, "Safe").FindById(1)->Name, "kept");
    EXPECT_EQ(Collection<Saved>(reopened, hostile[0] + "'").FindById(1)->Name, hostile[0] + hostile[0]);
    // Starts at 1 because the first name now ends in an extra quote and was checked just above.
    for (size_t i = 1; i < std::size(hostile); ++i) {
        EXPECT_EQ(Collection<Saved>(reopened, hostile[i]).FindById(1)->Name, hostile[i] + hostile[i]);
    }
}

TEST_F(DocumentStoreTest, ADamagedFileIsKeptAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
    };
    // The first case replaces the whole file with text. The second leaves the 100-byte SQLite
    // header intact and overwrites what follows up to byte 4096, so the file still looks like a
    // database until its schema is read.
    const Case cases[] = {
        {"not a database", [](const auto& f) { WriteFile(f, "this is not a database, just some text\n"); }},
        {"damaged schema page",
         [](const auto& f) {
             std::string bytes = ReadFile(f);
             for (size_t i = 100; i < 4096 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
             WriteFile(f, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir caseDir;
        auto data = caseDir / "Data.db";
        {
            // This scope closes the store before the damage is done, so no open connection can
            // write over the changed bytes.
            DocumentStore store(data);
            Collection<Saved>(store, "Saved").Insert(Saved{1, 42, "old"});
        }
        c.damage(data);
        std::string damagedBytes = ReadFile(data);

        // Must exist before the store is opened, since opening is what reports the damage.
        Log::Capture log;
        DocumentStore store(data);
        EXPECT_FALSE(store.CollectionExists("Saved"));
        // Insert would throw on key 1 if the old record had survived, so this also proves that the
        // new store is empty and writable.
        Collection<Saved>(store, "Saved").Insert(Saved{1, 1, "new"});

        auto copies = CorruptCopies(caseDir.Path());
        ASSERT_EQ(copies.size(), 1u);
        // The damaged file is kept byte for byte, so whatever can still be read from it isn't
        // lost.
        EXPECT_EQ(ReadFile(copies[0]), damagedBytes);
        EXPECT_TRUE(log.ContainsError(data.string()));
        EXPECT_TRUE(log.ContainsError(copies[0].string()));
    }
}

// The files a kill leaves: the store as of the last checkpoint, and a journal with every later update.
struct CrashImage {
    std::string store, journal;
};

CrashImage KilledWithUpdatesInTheJournal(const std::filesystem::path& data) {
    DocumentStore store(data);
    Collection<Saved> saved(store, "Saved");
    saved.Insert(Saved{1, 0, "first"});
    for (int i = 1; i <= 5; ++i) saved.Update(Saved{1, i, "update " + std::to_string(i)});
    // Both files are read while the store is still open. When the last connection closes, SQLite
    // moves the journal into the database and removes it, and the image of a kill would be gone.
    return {ReadFile(data), ReadFile(data.string() + "-wal")};
}

// SQLite ignores a journal whose header it can't accept and would open the older store without a
// word, losing the updates. The store must notice this beforehand and set both files aside; the
// intact case shows that a usable journal is still replayed.
TEST_F(DocumentStoreTest, AJournalThatSQLiteWouldDropIsKeptAsideWithItsStore) {
    struct Case {
        const char* name;
        std::function<void(CrashImage&)> damage;
        bool damaged;
    };
    // The journal header is 32 bytes long and ends with its checksum, so flipping one bit of byte
    // 31 spoils only the checksum, and a cut to 20 bytes leaves the header incomplete.
    const Case cases[] = {
        {"intact", [](CrashImage&) {}, false},
        {"empty store beside a live journal", [](CrashImage& image) { image.store.clear(); }, true},
        {"journal header overwritten", [](CrashImage& image) { image.journal.replace(0, 16, 16, '\xA5'); }, true},
        {"journal header checksum wrong", [](CrashImage& image) { image.journal[31] ^= 1; }, true},
        {"journal shorter than its header", [](CrashImage& image) { image.journal.resize(20); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir caseDir;
        auto data = caseDir / "Data.db";
        CrashImage image = KilledWithUpdatesInTheJournal(data);
        // Makes the edit of byte 31 valid and proves that the journal holds more than its header.
        ASSERT_GT(image.journal.size(), 32u);
        c.damage(image);
        // The helper's store has closed and tidied up its files, so both are written back to
        // recreate what a kill leaves.
        WriteFile(data, image.store);
        WriteFile(data.string() + "-wal", image.journal);

        Log::Capture log;
        DocumentStore store(data);
        auto record = Collection<Saved>(store, "Saved").FindById(1);
        auto copies = CorruptCopies(caseDir.Path());
        if (!c.damaged) {
            ASSERT_TRUE(record);
            // The value 5 comes from the last update, which only the journal holds, so it proves
            // the replay.
            EXPECT_EQ(record->Counter, 5);
            EXPECT_TRUE(copies.empty());
            continue;
        }
        EXPECT_FALSE(record);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadFile(copies[0]), image.store);
        // The journal keeps its -wal suffix after the new name, so the two copies still belong
        // together as a database and its journal.
        EXPECT_EQ(ReadFile(copies[0].string() + "-wal"), image.journal);
        EXPECT_TRUE(log.ContainsError(data.string()));
        EXPECT_TRUE(log.ContainsError(copies[0].string()));
    }
}

TEST_F(DocumentStoreTest, AFolderThatCannotBeWrittenFailsToOpenAndSaysSo) {
    WriteFile(dir / "plain-file", "x");
    // One path has a regular file where a folder should be, the other a folder that doesn't exist.
    // Neither may be created on the way, and the error must name the path.
    for (const auto& path : {dir / "plain-file" / "Data.db", dir / "missing" / "Data.db"}) {
        try {
            DocumentStore store(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find("for writing"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
}

// The child updates one record in a loop and reports each committed value through a pipe until the
// parent kills it; the store must then hold the last reported value, or the one update after it.
TEST_F(DocumentStoreTest, AKilledWriterLeavesTheLastCommittedUpdate) {
    {
        // Closed before the fork, because an SQLite connection must not be carried into a child
        // process. Parent and child each open their own.
        DocumentStore store(file);
        Collection<Saved>(store, "Saved").Insert(Saved{1, 0, "start"});
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        DocumentStore store(file);
        Collection<Saved> saved(store, "Saved");
        for (int i = 1;; ++i) {
            saved.Update(Saved{1, i, "counter " + std::to_string(i)});
            // Sent only after Update has returned, so each number the parent reads is already
            // committed. On a failed write, _exit leaves without running the test framework's code
            // in the child.
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(2);
        }
    }
    // The parent must give up its write end, or the read loop after the kill would never see the
    // end of the pipe.
    close(fds[1]);
    int last = 0;
    int value = 0;
    while (last < 300 && read(fds[0], &value, sizeof value) == sizeof value) last = value;
    // SIGKILL gives the child no chance to clean up. The loop that follows drains the numbers
    // still in the pipe, so that last is the final one reported.
    kill(child, SIGKILL);
    while (read(fds[0], &value, sizeof value) == sizeof value) last = value;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a killed child from one that left by itself through _exit(2).
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(last, 300);

    DocumentStore reopened(file);
    auto record = Collection<Saved>(reopened, "Saved").FindById(1);
    ASSERT_TRUE(record);
    EXPECT_GE(record->Counter, last);
    // The kill can fall between the commit and the report: with 312 reported last, the store may
    // hold 312 or 313.
    EXPECT_LE(record->Counter, last + 1);
    // Name and Counter are written by the same update, so they must agree.
    EXPECT_EQ(record->Name, "counter " + std::to_string(record->Counter));
}

// Two records written in one batch, over and over, by a child that is killed: they always agree.
TEST_F(DocumentStoreTest, ABatchLandsWholeOrNotAtAllWhenTheWriterIsKilled) {
    {
        DocumentStore store(file);
        Collection<Saved>(store, "A").Insert(Saved{1, 0, "a"});
        Collection<Saved>(store, "B").Insert(Saved{1, 0, "b"});
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        DocumentStore store(file);
        Collection<Saved> a(store, "A"), b(store, "B");
        for (int i = 1;; ++i) {
            {
                // The batch commits at the closing brace, before the number is reported, so a
                // reported round has landed in both collections.
                DocumentStore::Batch batch(store);
                a.Update(Saved{1, i, "a"});
                b.Update(Saved{1, i, "b"});
            }
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(2);
        }
    }
    close(fds[1]);
    int value = 0, last = 0;
    while (last < 200 && read(fds[0], &value, sizeof value) == sizeof value) last = value;
    kill(child, SIGKILL);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    DocumentStore reopened(file);
    auto a = Collection<Saved>(reopened, "A").FindById(1);
    auto b = Collection<Saved>(reopened, "B").FindById(1);
    ASSERT_TRUE(a && b);
    // The pipe isn't drained after the kill here, so last is only a lower bound. What counts is
    // that both counters are equal.
    EXPECT_GE(a->Counter, last);
    EXPECT_EQ(a->Counter, b->Counter);
}

TEST_F(DocumentStoreTest, NestedBatchesLandWhenTheOutermostEnds) {
    DocumentStore store(file);
    Collection<Saved> saved(store, "Saved");
    saved.Insert(Saved{1, 0, "start"});
    std::vector<int> landedAt;
    {
        DocumentStore::Batch outer(store);
        saved.Update(Saved{1, 1, "outer"});
        {
            DocumentStore::Batch inner(store);
            saved.Update(Saved{1, 2, "inner"});
            // Registered in the inner batch, yet it must wait for the outer one. It reads the
            // record when it runs, so the single 2 in landedAt shows both that it ran once and
            // what was stored by then.
            store.WhenSaved([&] { landedAt.push_back(Collection<Saved>(store, "Saved").FindById(1)->Counter); });
        }
        EXPECT_TRUE(landedAt.empty());
        DocumentStore other(file);  // a second connection sees only what has landed
        EXPECT_EQ(Collection<Saved>(other, "Saved").FindById(1)->Counter, 0);
    }
    EXPECT_EQ(landedAt, std::vector<int>{2});
    DocumentStore other(file);
    EXPECT_EQ(Collection<Saved>(other, "Saved").FindById(1)->Counter, 2);
    EXPECT_FALSE(Collection<Saved>(other, "Saved").Update(Saved{7, 0, "no such record"}));
}

// Disk full, as the file size limit makes it: the writes are kept, reported, seen by reads, and land on retry.
TEST_F(DocumentStoreTest, AWriteTheDiskRefusesIsKeptReportedAndLandsOnRetry) {
    DocumentStore store(file);
    Collection<Saved> a(store, "A"), b(store, "B");
    a.Insert(Saved{1, 0, "a"});
    b.Insert(Saved{1, 0, "b"});
    // Takes each call of the listener: a text for a failure, an empty optional once everything is
    // saved again.
    std::vector<std::optional<std::string>> heard;
    store.SetSaveListener([&](const std::optional<std::string>& failure) { heard.push_back(failure); });
    bool levelSet = false;

    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. When it
    // is ignored, the write fails with an error that the store can handle.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit full = original;
    // Set to the journal's present size, so that it can't grow. Only the soft limit changes, which
    // lets the test raise it again afterwards.
    full.rlim_cur = std::filesystem::file_size(file.string() + "-wal");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    {
        // The save is tried when this scope ends. Its failure doesn't throw; it shows in
        // SaveFailure and the listener.
        DocumentStore::Batch batch(store);
        a.Update(Saved{1, 1, std::string(6000, 'a')});
        b.Update(Saved{1, 1, "b"});
        store.WhenSaved([&] { levelSet = true; });
    }
    // The result is kept and checked later, because the limit holds for the whole process and is
    // best lifted before anything else writes.
    bool retriedWhileFull = store.RetryUnsaved();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(retriedWhileFull);
    ASSERT_TRUE(store.SaveFailure());
    EXPECT_NE(store.SaveFailure()->find(file.string()), std::string::npos) << *store.SaveFailure();
    // Two attempts failed, the batch and the retry, but the listener hears of the failure once.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], store.SaveFailure());
    EXPECT_FALSE(levelSet);
    EXPECT_EQ(a.FindById(1)->Counter, 1);  // reads see what is still to be saved
    {
        DocumentStore other(file);
        // Another connection sees neither update, so the refused batch left no half behind.
        EXPECT_EQ(Collection<Saved>(other, "A").FindById(1)->Counter, 0);
        EXPECT_EQ(Collection<Saved>(other, "B").FindById(1)->Counter, 0);
    }

    EXPECT_TRUE(store.RetryUnsaved());
    EXPECT_FALSE(store.SaveFailure());
    EXPECT_TRUE(levelSet);
    ASSERT_EQ(heard.size(), 2u);
    // The empty optional tells the listener that the failure is over.
    EXPECT_FALSE(heard[1]);
    DocumentStore other(file);
    EXPECT_EQ(Collection<Saved>(other, "A").FindById(1)->Counter, 1);
    EXPECT_EQ(Collection<Saved>(other, "B").FindById(1)->Counter, 1);
}

TEST_F(DocumentStoreTest, AStoreWhoseFolderWasRemovedSaysSoAndWritesItselfBackOnRetry) {
    auto folder = dir / "data";
    std::filesystem::create_directories(folder);
    DocumentStore store(folder / "Data.db");
    Collection<Saved> saved(store, "Saved");
    saved.Insert(Saved{1, 0, "kept"});
    Collection<Saved>(store, "Other").Insert(Saved{1, 5, "untouched"});
    // On Linux the open store can still write to its deleted files, so without a check of its own
    // the next update would seem to succeed and be lost.
    std::filesystem::remove_all(folder);

    saved.Update(Saved{1, 1, "kept"});
    ASSERT_TRUE(store.SaveFailure());
    EXPECT_NE(store.SaveFailure()->find("gone"), std::string::npos) << *store.SaveFailure();
    EXPECT_TRUE(store.RetryUnsaved());
    EXPECT_FALSE(store.SaveFailure());

    saved.Update(Saved{1, 2, "kept"});
    DocumentStore other(folder / "Data.db");
    EXPECT_EQ(Collection<Saved>(other, "Saved").FindById(1)->Counter, 2);
    // This record wasn't touched after the folder went, so its return shows that the retry writes
    // the whole store and not just the waiting update.
    EXPECT_EQ(Collection<Saved>(other, "Other").FindById(1)->Counter, 5);
}

}  // namespace
}  // namespace pm
