/*
 * Checks a JSON-backed key/value store against real files in temporary directories. Constructing a
 * Preferences on a path loads the file, setters change values in memory, and Save writes them out,
 * so a second object on the same path shows what a later run would see. Several tests plant a
 * damaged or unreadable file first, then look at the values read, the errors caught by
 * Log::Capture and the files left in the directory. One test kills a forked child to show which
 * values outlive a process.
 */
#include "engine/io/Preferences.h"

#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace pm {
namespace {

// Binary mode keeps the bytes as they are, so results can be compared exactly. A file that cannot
// be opened gives an empty string, like an empty file.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PreferencesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Declared after dir because members are initialised in declaration order and this path is
    // built from it.
    std::filesystem::path file = dir / "prefs.json";
};

TEST_F(PreferencesTest, AMissingFileIsEmptyAndMissingKeysReadAsDefaults) {
    Preferences prefs(file);
    EXPECT_FALSE(prefs.HasKey("RDM_cash"));
    EXPECT_EQ(prefs.GetInt("RDM_cash"), 0);
    EXPECT_EQ(prefs.GetInt("RDM_cash", 7), 7);
    EXPECT_EQ(prefs.GetFloat("RDM_cash"), 0.0f);
    EXPECT_EQ(prefs.GetFloat("RDM_cash", 1.5f), 1.5f);
    EXPECT_EQ(prefs.GetString("RDM_cash"), "");
    EXPECT_EQ(prefs.GetString("RDM_cash", "none"), "none");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PreferencesTest, ValuesSurviveSaveAndReloadWithTheirKinds) {
    {
        // The writer lives in its own block, so the values read below can come only from the file.
        Preferences prefs(file);
        prefs.SetInt("key_rate_times", -3);
        prefs.SetFloat("RDM_PayPal", 12.25f);
        prefs.SetFloat("whole", 3.0f);
        // Quotes and a newline have to be escaped in JSON, so this string does not come back
        // intact if writing or reading skips that.
        prefs.SetString("RDM_all_keys", "a,\"b\",\nc");
        prefs.SetInt("gone", 1);
        prefs.DeleteKey("gone");
        ASSERT_TRUE(prefs.Save());
    }
    Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("key_rate_times"), -3);
    EXPECT_EQ(prefs.GetFloat("RDM_PayPal"), 12.25f);
    EXPECT_EQ(prefs.GetFloat("whole"), 3.0f);
    EXPECT_EQ(prefs.GetString("RDM_all_keys"), "a,\"b\",\nc");
    EXPECT_FALSE(prefs.HasKey("gone"));
    // A value of another kind reads as the default, as a missing one does; an int is also a float.
    EXPECT_EQ(prefs.GetInt("RDM_PayPal", -1), -1);
    EXPECT_EQ(prefs.GetFloat("key_rate_times", -1.0f), -3.0f);
    EXPECT_EQ(prefs.GetString("key_rate_times", "d"), "d");
    EXPECT_EQ(prefs.GetInt("RDM_all_keys", -1), -1);

    prefs.DeleteAll();
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(Preferences(file).HasKey("key_rate_times"));
}

// A file written by hand or by another writer may hold a number in the other form: a float key holding a
// whole number reads as that number, an int key holding a whole float reads as that int; a fraction, a number
// out of range or another kind reads as the default, never as a rounded or wrapped value.
TEST_F(PreferencesTest, NumbersReadAcrossIntAndFloatWhenNothingIsLost) {
    struct Case {
        const char* stored;
        int asInt;      // default -7
        float asFloat;  // default -7.5
    };
    // 2147483648 is one more than the largest int, so it reads as -7 there, yet as a power of two
    // it is exact as a float. 18446744073709551615 is within a float's range, while 1e300 lies
    // beyond the float maximum of about 3.4e38 and gives both defaults.
    const Case cases[] = {
        {"3", 3, 3.0f},
        {"-12", -12, -12.0f},
        {"3.0", 3, 3.0f},
        {"-0.0", 0, -0.0f},
        {"3.5", -7, 3.5f},
        {"2147483647", 2147483647, 2147483647.0f},
        {"2147483648", -7, 2147483648.0f},
        {"2147483648.0", -7, 2147483648.0f},
        {"18446744073709551615", -7, 18446744073709551615.0f},
        {"1e300", -7, -7.5f},
        {"-1e300", -7, -7.5f},
        {"\"3\"", -7, -7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the constructor below reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "{\"k\": " << c.stored << "}";
        Preferences prefs(file);
        ASSERT_TRUE(prefs.HasKey("k"));
        EXPECT_EQ(prefs.GetInt("k", -7), c.asInt);
        EXPECT_EQ(prefs.GetFloat("k", -7.5f), c.asFloat);
    }
}

TEST_F(PreferencesTest, RejectsValuesTheFileCannotHold) {
    Preferences prefs(file);
    // JSON has no notation for NaN or infinity, and its text must be Unicode: \xff\xfe is not
    // valid UTF-8, and \xc3 starts a two-byte character that never ends. The setters throw at once
    // instead of leaving the problem to Save.
    EXPECT_THROW(prefs.SetFloat("f", std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(prefs.SetFloat("f", std::numeric_limits<float>::infinity()), std::invalid_argument);
    EXPECT_THROW(prefs.SetString("s", "\xff\xfe"), std::invalid_argument);
    EXPECT_THROW(prefs.SetInt("\xc3", 1), std::invalid_argument);
    EXPECT_FALSE(prefs.HasKey("f"));
    EXPECT_TRUE(prefs.Save());
}

TEST_F(PreferencesTest, AnUnreadableFileIsKeptAsideReportedAndNotOverwritten) {
    // In order: an object cut short, valid JSON that is no object, a value of a kind the store
    // does not keep, and bytes that are no JSON.
    const std::string contents[] = {"{\"a\": 1", "[1, 2]", "{\"a\": {\"nested\": 1}}", "\x89PNG binary"};
    for (const auto& bad : contents) {
        SCOPED_TRACE(bad);
        test::TempDir caseDir;
        auto path = caseDir / "prefs.json";
        std::ofstream(path, std::ios::binary) << bad;

        Log::Capture log;
        Preferences prefs(path);
        // The first content has a complete "a": 1 before the cut; nothing is salvaged from it.
        EXPECT_FALSE(prefs.HasKey("a"));
        prefs.SetInt("a", 2);
        ASSERT_TRUE(prefs.Save());

        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(caseDir.Path())) {
            if (entry.path().filename().string().starts_with("prefs.json.corrupt-")) aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), bad);
        EXPECT_TRUE(log.ContainsError(path.string()));
        EXPECT_TRUE(log.ContainsError(aside[0].string()));
        EXPECT_EQ(Preferences(path).GetInt("a"), 2);
    }
}

TEST_F(PreferencesTest, ADamagedFileIsReplacedByTheLastGoodCopy) {
    // The last entry is kMaxFileBytes spaces between two brackets, which puts it two bytes over
    // the limit.
    const std::string damages[] = {"", "{\"RDM_cash_amount_PayPal\": 7.2", "\x89PNG binary",
                                   "[" + std::string(Preferences::kMaxFileBytes, ' ') + "]"};
    for (const auto& bad : damages) {
        SCOPED_TRACE(bad.substr(0, 40));
        test::TempDir caseDir;
        auto path = caseDir / "prefs.json";
        {
            Preferences prefs(path);
            prefs.SetFloat("RDM_cash_amount_PayPal", 7.25f);
            prefs.SetString("device_id", "d-1");
            ASSERT_TRUE(prefs.Save());
        }
        // Overwrites the main file alone; the copy that the Save above left at BackupPath stays
        // good.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;

        Log::Capture log;
        Preferences prefs(path);
        EXPECT_EQ(prefs.GetFloat("RDM_cash_amount_PayPal"), 7.25f);
        EXPECT_EQ(prefs.GetString("device_id"), "d-1");
        EXPECT_TRUE(log.ContainsError(prefs.BackupPath().string()));
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(caseDir.Path()))
            aside += entry.path().filename().string().starts_with("prefs.json.corrupt-");
        EXPECT_EQ(aside, 1);
        EXPECT_EQ(Preferences(path).GetString("device_id"), "d-1");

        prefs.SetInt("later", 1);
        ASSERT_TRUE(prefs.Save());
        // After a Save the main file and its copy hold the same bytes, so either can restore the
        // values.
        EXPECT_EQ(ReadFile(path), ReadFile(prefs.BackupPath()));
        EXPECT_EQ(Preferences(path).GetFloat("RDM_cash_amount_PayPal"), 7.25f);
    }
}

TEST_F(PreferencesTest, ADamagedFileWithoutAGoodCopyStartsEmpty) {
    std::ofstream(file, std::ios::binary) << "{\"a\": 1";
    std::ofstream(dir / "prefs.json.bak", std::ios::binary) << "also damaged";
    Log::Capture log;
    Preferences prefs(file);
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_TRUE(log.ContainsError("started empty"));
}

// Entries that are there but cannot be read, for reasons that hold for root as well (a mode of 000 only for
// others): each is an error naming the file, and is left exactly as it was, with nothing set beside it.
TEST_F(PreferencesTest, AFileThatCannotBeReadIsAnErrorAndIsLeftAsItIs) {
    namespace fs = std::filesystem;
    // make puts the entry at the given path, and unchanged looks at it after the failed load. make
    // returns void, which the ASSERT_ macro in the FIFO case needs.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> unchanged;
    };
    // The returned check holds the bare pointer, so target has to outlive it, as a string literal
    // does.
    const auto isLink = [](const char* target) {
        return [target](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == target; };
    };
    // A plain open of a FIFO for reading waits for a writer, and none exists here, so loading it
    // that way would hang the test. The link to itself can never be resolved to a file.
    std::vector<Case> cases = {
        {"a directory", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
        {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == p.filename(); }},
        // A regular file whose read fails: the first bytes of this process's memory are never mapped.
        {"a file whose read fails", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); },
         isLink("/proc/self/mem")},
    };
    // Root may read a file whatever its mode, so for root this case would load and fail the test.
    if (geteuid() != 0) {
        cases.push_back({"a file without read permission",
                         [](const fs::path& p) {
                             std::ofstream(p) << R"({"RDM_cash_amount_PayPal": 7.25})";
                             fs::permissions(p, fs::perms::none);
                         },
                         [](const fs::path& p) {
                             // The owner needs read permission back before the contents can be
                             // compared.
                             fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
                             return ReadFile(p) == R"({"RDM_cash_amount_PayPal": 7.25})";
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir caseDir;
        const fs::path path = caseDir / "prefs.json";
        c.make(path);
        try {
            Preferences prefs(path);
            ADD_FAILURE() << "it was loaded";
        } catch (const PreferencesError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
        EXPECT_TRUE(c.unchanged(path));
        EXPECT_EQ(std::distance(fs::directory_iterator(caseDir.Path()), {}), 1);
    }
}

TEST_F(PreferencesTest, ASaveThatCannotWriteReportsFailureAndKeepsTheValues) {
    Preferences prefs(dir / "missing" / "prefs.json");
    prefs.SetInt("a", 5);
    Log::Capture log;
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(log.ContainsError("missing"));
    EXPECT_EQ(prefs.GetInt("a"), 5);
}

// The child saves, reports through a pipe, then keeps changing values without saving until killed.
TEST_F(PreferencesTest, SavedValuesSurviveAKillAndUnsavedOnesDoNot) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        Preferences prefs(file);
        for (int i = 1; i <= 50; ++i) {
            prefs.SetInt("saves", i);
            prefs.SetString("text", "save " + std::to_string(i));
            // _exit skips destructors and exit handlers, so the child does not run the clean-up
            // that belongs to the parent's test.
            if (!prefs.Save()) _exit(3);
        }
        char ready = 'y';
        if (write(fds[1], &ready, 1) != 1) _exit(2);
        for (int i = 0;; ++i) prefs.SetInt("unsaved", i);
    }
    // With the parent's copy of the write end closed, a child that exits early makes read return 0
    // and the test fails; left open, read would wait forever.
    close(fds[1]);
    char ready = 0;
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    // SIGKILL cannot be caught, so no handler or destructor gets a chance to save the later
    // values.
    kill(child, SIGKILL);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("saves"), 50);
    EXPECT_EQ(prefs.GetString("text"), "save 50");
    EXPECT_FALSE(prefs.HasKey("unsaved"));
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp"));
}

}  // namespace
}  // namespace pm
