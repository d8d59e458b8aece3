/*
 * Checks the reward server's replies, stored reviews and log over real HTTP, each test with its
 * own server and store from the fixture. A request that can be read but breaks a rule comes back
 * with status 200 and an encrypted reply whose isSuccess is false, while a body that can't be read
 * gets a 4xx status and plain text. Tests of the first kind go through Exchange, which expects 200
 * and decrypts; those of other statuses look at the raw result. Store counts then show whether
 * anything was kept, and the log is read only after the server has stopped.
 */
#include "tests/server/RewardServerFixture.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <vector>

namespace pm::rewardd::test {
namespace {

using nlohmann::ordered_json;

using RewardServerTest = RewardServerFixture;

// The sample file without its server-side section.
ordered_json SampleDocument() {
    std::ifstream in(SampleConfigPath());
    auto document = ordered_json::parse(in);
    // The reply is compared with this document as a whole, so a server that sent the section to
    // clients would fail the test.
    document.erase("review_limits");
    return document;
}

TEST_F(RewardServerTest, ConfigReplyIsTheSampleConfiguration) {
    auto reply = Exchange("/mulitConfigV2", ValidConfigRequest());

    ASSERT_TRUE(reply.is_object());
    // Parsing into ordered_json keeps the order on the wire, so this really checks which member
    // was sent first.
    EXPECT_EQ(reply.begin().key(), "isSuccess");
    EXPECT_EQ(reply["isSuccess"], true);
    EXPECT_EQ(reply["data"], SampleDocument());
    // The flag must stay the text "1", as in the sample, and not turn into a number or a boolean.
    EXPECT_EQ(reply["data"]["mulit_currency"][0]["is_float"], "1");
}

TEST_F(RewardServerTest, AcceptedSubmitIsStoredAndTheNextGetsANewId) {
    auto first = Exchange("/submitV2", ValidSubmit());
    auto other = ValidSubmit();
    // Another item, since a repeat of the first would be refused as already pending. Its value and
    // amount change with it to stay valid.
    other["cashInfo"]["itemName"] = "pp_50";
    other["cashInfo"]["itemValue"] = 50;
    other["cashInfo"]["amount"] = 62.5;
    auto second = Exchange("/submitV2", other);

    ASSERT_EQ(first["isSuccess"], true) << first.dump();
    ASSERT_EQ(second["isSuccess"], true) << second.dump();
    ASSERT_TRUE(first["data"]["reviewId"].is_string());
    // Submit replies count in whole seconds: 1,700,000,123,456 ms becomes 1,700,000,123.
    EXPECT_EQ(first["data"]["timestamp"], kNowMs / 1000);
    EXPECT_NE(first["data"]["reviewId"], second["data"]["reviewId"]);
    EXPECT_EQ(_store->Count(), 2);

    // The id travels as decimal text, while the store looks reviews up by number.
    auto stored = _store->Find(std::stoll(first["data"]["reviewId"].get<std::string>()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->time, kNowMs / 1000);
    EXPECT_EQ(stored->deviceId, "device-1");
    EXPECT_EQ(stored->gameId, "Pathmerge");
    EXPECT_EQ(stored->account, "jane.doe@example.com");
    EXPECT_EQ(stored->currency, "PayPal");
    EXPECT_EQ(stored->item, "pp_10");
    EXPECT_DOUBLE_EQ(stored->itemValue, 10);
    EXPECT_DOUBLE_EQ(stored->amount, 12.5);
    // The achievement is stored as JSON text; parsing it keeps the check independent of spacing.
    EXPECT_EQ(nlohmann::json::parse(stored->achievement)["RDM_active_day"], "3");
}

TEST_F(RewardServerTest, AmountEqualToTheItemValueIsAccepted) {
    auto request = ValidSubmit();
    // The lower bound is inclusive: 10 passes for an item worth 10, while 9.99 is refused in the
    // table below. 10 is exact in both float and double, so no rounding blurs the comparison.
    request["cashInfo"]["amount"] = 10.0f;
    EXPECT_EQ(Exchange("/submitV2", request)["isSuccess"], true);
}

// One way to spoil a valid cash-out. Each change starts from a fresh ValidSubmit, so the reason, a
// fragment of the expected msg, can come from that change alone.
struct Refusal {
    const char* name;
    std::function<void(ordered_json&)> change;
    const char* reason;
};

TEST_F(RewardServerTest, RefusedSubmitsSayWhyAndStoreNothing) {
    // The amount rows probe both ends: 9.99 lies below the item's 10, and 100000.5 and 1e308 lie
    // above the largest balance. An item that belongs to another currency gets the same answer as
    // one that doesn't exist.
    const Refusal refusals[] = {
        {"unknown currency", [](auto& r) { r["cashInfo"]["itemCurrency"] = "Bitcoin"; }, "unknown currency"},
        {"unknown item", [](auto& r) { r["cashInfo"]["itemName"] = "pp_7"; }, "unknown item"},
        {"item of another currency", [](auto& r) { r["cashInfo"]["itemName"] = "am_10"; }, "unknown item"},
        {"wrong item value", [](auto& r) { r["cashInfo"]["itemValue"] = 5; }, "itemValue"},
        {"amount below value", [](auto& r) { r["cashInfo"]["amount"] = 9.99; }, "below"},
        {"negative amount", [](auto& r) { r["cashInfo"]["amount"] = -50; }, "is not a balance"},
        {"absurd amount", [](auto& r) { r["cashInfo"]["amount"] = 1e308; }, "above the largest balance"},
        {"amount over the configured largest", [](auto& r) { r["cashInfo"]["amount"] = 100000.5; },
         "above the largest balance"},
        {"bad account", [](auto& r) { r["cashInfo"]["paypalAccount"] = "jane.doe@example"; }, "paypalAccount"},
        {"bad email", [](auto& r) { r["cashInfo"]["email"] = "jane doe@example.com"; }, "email"},
        {"empty account", [](auto& r) { r["cashInfo"]["paypalAccount"] = ""; }, "paypalAccount"},
    };
    // Eleven requests come from one device, more than the sample's five an hour, and each must
    // still get its own reason rather than the hourly refusal.
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        auto request = ValidSubmit();
        refusal.change(request);
        auto reply = Exchange("/submitV2", request);
        EXPECT_EQ(reply["isSuccess"], false);
        ASSERT_TRUE(reply["msg"].is_string());
        EXPECT_NE(reply["msg"].get<std::string>().find(refusal.reason), std::string::npos) << reply["msg"];
        // A refusal carries no data member, so a client can't find a reviewId in it.
        EXPECT_FALSE(reply.contains("data"));
    }
    EXPECT_EQ(_store->Count(), 0);
}

// A body the server must turn away before any cash-out rule applies. The body is an owned string
// because most rows build theirs at run time; reason is a fragment of the plain-text answer.
struct BadBody {
    const char* name;
    const char* path;
    std::string body;
    int status;
    const char* reason;
};

// Takes the request by value, so erasing touches only this copy. With inner given, only that
// nested member goes: "cashInfo" and "itemName" leave the rest of cashInfo in place.
std::string EncryptedWithout(ordered_json request, const std::string& member, const std::string& inner = "") {
    if (inner.empty()) {
        request.erase(member);
    } else {
        request[member].erase(inner);
    }
    return Encrypt(request.dump());
}

TEST_F(RewardServerTest, UnreadableBodiesGet400AndOversizedOnes413) {
    auto mistyped = ValidSubmit();
    // The text reads as a number, but the server must insist on the JSON type.
    mistyped["cashInfo"]["amount"] = "12.5";
    auto nestedAchievement = ValidSubmit();
    // Achievement values have to be flat, so an array inside is refused.
    nestedAchievement["achievement"]["RDM_cp_level"] = ordered_json::array({1, 2});
    // The rows follow a body through the stages: Base64, decryption, JSON, object, members, size.
    // "QUJD=EFH" has a valid length and alphabet but padding in the middle, and "short" is 5 bytes
    // where AES needs multiples of 16. A body of exactly the limit gets as far as decryption, and
    // one byte more gives 413. The last row is valid JSON under the right key, so only its size
    // can refuse it.
    const BadBody bodies[] = {
        {"empty", "/submitV2", "", 400, "empty body"},
        {"not Base64", "/mulitConfigV2", "this is not base64!", 400, "not Base64"},
        {"padding inside", "/submitV2", "QUJD=EFH", 400, "not Base64"},
        {"wrong key", "/mulitConfigV2", Encrypt(ValidConfigRequest().dump(), "AAAAAAAAAAAAAAAA"), 400, "decrypt"},
        {"not a cipher length", "/submitV2", Crypto::Base64Encode("short"), 400, "decrypt"},
        {"not JSON", "/submitV2", Encrypt("hello there"), 400, "not JSON"},
        {"JSON array", "/mulitConfigV2", Encrypt("[1, 2, 3]"), 400, "not a JSON object"},
        {"config lacks channel", "/mulitConfigV2", EncryptedWithout(ValidConfigRequest(), "channel"), 400,
         "\"channel\""},
        {"submit lacks cashInfo", "/submitV2", EncryptedWithout(ValidSubmit(), "cashInfo"), 400, "\"cashInfo\""},
        {"submit lacks itemName", "/submitV2", EncryptedWithout(ValidSubmit(), "cashInfo", "itemName"), 400,
         "\"cashInfo.itemName\""},
        {"submit lacks achievement", "/submitV2", EncryptedWithout(ValidSubmit(), "achievement"), 400,
         "\"achievement\""},
        {"amount as text", "/submitV2", Encrypt(mistyped.dump()), 400, "\"cashInfo.amount\" must be a number"},
        {"nested achievement", "/submitV2", Encrypt(nestedAchievement.dump()), 400, "achievement"},
        {"64 KiB exactly", "/submitV2", std::string(RewardServer::kMaxBodySize, 'A'), 400, "decrypt"},
        {"over 64 KiB", "/submitV2", std::string(RewardServer::kMaxBodySize + 1, 'A'), 413, "too large"},
        {"over 64 KiB", "/mulitConfigV2", Encrypt(std::string(70 * 1024, ' ') + "{}"), 413, "too large"},
    };
    for (const auto& bad : bodies) {
        // The path is part of the trace because two rows share a name.
        SCOPED_TRACE(std::string(bad.name) + " to " + bad.path);
        auto result = Post(bad.path, bad.body);
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, bad.status);
        // Errors go out unencrypted, so the reason can be searched for without Decrypt.
        EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain");
        EXPECT_NE(result->body.find(bad.reason), std::string::npos) << result->body;
    }
    EXPECT_EQ(_store->Count(), 0);
}

TEST_F(RewardServerTest, StorageFailureIsAnErrorNotAnAcceptance) {
    // A second connection to the same file removes the table under the running server, so its next
    // write fails.
    SqliteDatabase(_dir / "reviews.db", false).Execute("DROP TABLE reviews");

    auto result = Post("/submitV2", Encrypt(ValidSubmit().dump()));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
    // The client learns only that something failed; no database message may reach it.
    EXPECT_EQ(result->body, "internal error");
    EXPECT_NE(LogAfterStop().find("POST /submitV2 500 "), std::string::npos);
}

TEST_F(RewardServerTest, ASecondServerCannotTakeTheSamePort) {
    RewardServer second(*_config, *_store, kKey, _log, _metrics);
    // The fixture's server already listens on this port. Were both allowed to bind, as
    // SO_REUSEPORT permits on Linux, the kernel would split the clients between them.
    EXPECT_THROW(second.Bind("127.0.0.1", _port), std::runtime_error);
}

TEST_F(RewardServerTest, UnknownPathsAre404AndWrongMethods405) {
    // The body is a valid submission, so nothing but the path can be the cause.
    auto unknown = Post("/submit", Encrypt(ValidSubmit().dump()));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    auto getConfig = Get("/mulitConfigV2");
    ASSERT_TRUE(getConfig);
    // A known path with the wrong method is told apart from an unknown path.
    EXPECT_EQ(getConfig->status, 405);
    auto postTime = Post("/timestamp", "");
    ASSERT_TRUE(postTime);
    EXPECT_EQ(postTime->status, 405);
}

TEST_F(RewardServerTest, TimestampIsTheClockInMilliseconds) {
    auto result = Get("/timestamp");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    // This reply is plain JSON without encryption, and it counts in milliseconds where a submit
    // reply counts in seconds.
    EXPECT_EQ(nlohmann::json::parse(result->body), nlohmann::json({{"timestamp", kNowMs}}));
}

std::string RandomBytes(std::mt19937& random, size_t size) {
    // Drawn as int because the standard doesn't allow char types in this distribution.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(byte(random));
    return bytes;
}

// Picks a value of a random JSON type to put where another type or range is expected. 1e300 is a
// valid double but no plausible balance, and strings stay within 3000 characters so that the
// request remains below the size limit.
ordered_json RandomValue(std::mt19937& random) {
    switch (std::uniform_int_distribution<int>(0, 6)(random)) {
        case 0: return nullptr;
        case 1: return std::uniform_int_distribution<int>(-1000, 1000)(random);
        case 2: return 1e300;
        case 3: return true;
        case 4: return ordered_json::array({"x", 1});
        case 5: return ordered_json::object({{"amount", "1"}});
        default: return std::string(std::uniform_int_distribution<size_t>(0, 3000)(random), 'a');
    }
}

// One malformed or hostile body of a random kind.
std::string HostileBody(std::mt19937& random) {
    // Each kind aims at a different stage: raw bytes at Base64, encoded noise at decryption,
    // encrypted noise at the JSON parser, and so on up to a request with one wrong member.
    auto valid = Encrypt(ValidSubmit().dump());
    switch (std::uniform_int_distribution<int>(0, 6)(random)) {
        case 0: return RandomBytes(random, std::uniform_int_distribution<size_t>(0, 2000)(random));
        case 1: return Crypto::Base64Encode(RandomBytes(random, std::uniform_int_distribution<size_t>(0, 900)(random)));
        case 2: return Encrypt(RandomBytes(random, std::uniform_int_distribution<size_t>(1, 900)(random)));
        // The upper bound of size minus one means at least one character is always cut off; the
        // result may also be empty.
        case 3: return valid.substr(0, std::uniform_int_distribution<size_t>(0, valid.size() - 1)(random));
        case 4: {
            auto text = ValidSubmit().dump();
            // A JSON object cut anywhere lacks its closing brace, so this decrypts well and then
            // fails to parse.
            return Encrypt(text.substr(0, std::uniform_int_distribution<size_t>(0, text.size() - 1)(random)));
        }
        case 5: {
            auto request = ValidSubmit();
            // Both branches are references into request, so the assignment through the iterator
            // below changes what is sent.
            auto& target = std::uniform_int_distribution<int>(0, 1)(random) ? request : request["cashInfo"];
            auto index = std::uniform_int_distribution<size_t>(0, target.size() - 1)(random);
            auto it = target.begin();
            std::advance(it, static_cast<long>(index));
            *it = RandomValue(random);
            return Encrypt(request.dump());
        }
        default: {
            // Deep nesting strains a parser that recurses. At the maximum, 40,000 brackets become
            // about 53,000 characters once encrypted and encoded, still under 64 KiB, so the
            // parser sees them instead of the size check.
            auto depth = std::uniform_int_distribution<size_t>(1000, 20000)(random);
            return Encrypt(std::string(depth, '[') + std::string(depth, ']'));
        }
    }
}

TEST_F(RewardServerTest, HostileBodiesNeverBreakTheServer) {
    // The fixed seed repeats the same bodies on each run, so the index in the trace is enough to
    // find a failing one again.
    std::mt19937 random(20240611);
    httplib::Client client("127.0.0.1", _port);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        const char* path = i % 2 ? "/submitV2" : "/mulitConfigV2";
        auto result = client.Post(path, HostileBody(random), "text/plain");
        // A crashed or hung server shows up here as a missing result.
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        ASSERT_TRUE(result->status == 200 || result->status == 400 || result->status == 413) << result->status;
        if (result->status == 200) {
            // Either answer will do, since a changed member may leave the request valid; it only
            // has to be a well-formed reply.
            EXPECT_TRUE(Decrypt(result->body)["isSuccess"].is_boolean());
        }
    }
    // Some hostile bodies are valid requests from device-1, so the last word comes from a fresh device.
    auto valid = ValidSubmit();
    valid["deviceId"] = "device-after";
    EXPECT_EQ(Exchange("/submitV2", valid)["isSuccess"], true);
    EXPECT_EQ(Exchange("/mulitConfigV2", ValidConfigRequest())["isSuccess"], true);
}

TEST_F(RewardServerTest, ConcurrentSubmitsGetDistinctIds) {
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", _port);
            for (int i = 0; i < kEach; ++i) {
                auto request = ValidSubmit();
                // Gives devices 0 to 39 without overlap, for example 23 for t = 2 and i = 3.
                // Sharing a device would run into the hourly allowance and the pending-review
                // rule.
                request["deviceId"] = "device-" + std::to_string(t * kEach + i);
                auto result = client.Post("/submitV2", Encrypt(request.dump()), "text/plain");
                // Each thread appends only to its own list, and the outer vector keeps its size,
                // so no lock is needed. A failed request just adds no id and is noticed in the
                // count below.
                if (result && result->status == 200) ids[t].push_back(Decrypt(result->body)["data"]["reviewId"]);
            }
        });
    }
    for (auto& thread : threads) thread.join();

    std::set<std::string> distinct;
    for (const auto& list : ids) distinct.insert(list.begin(), list.end());
    // The set merges equal ids, so 40 entries mean that all submissions were accepted and no id
    // was given twice.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(_store->Count(), kThreads * kEach);
}

TEST_F(RewardServerTest, LogHasOneLinePerRequestAndNoAccountOrKey) {
    Exchange("/submitV2", ValidSubmit());
    auto refused = ValidSubmit();
    refused["cashInfo"]["itemValue"] = 3;
    Exchange("/submitV2", refused);
    Post("/mulitConfigV2", "garbage");
    Get("/timestamp");

    // Workers log after answering, so lines of quick requests may come in any order.
    auto log = LogAfterStop();
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << log;
    // Counts the lines that start with the prefix, contain the part anywhere and give a duration.
    // Matching by content rather than position makes the order of the lines irrelevant.
    auto count = [&](const std::string& prefix, const std::string& part) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos &&
                   line.find(" ms") != std::string::npos;
        });
    };
    EXPECT_EQ(count("POST /submitV2 200 ", "accepted: PayPal pp_10 for j***@example.com"), 1) << log;
    EXPECT_EQ(count("POST /submitV2 200 ", "refused: itemValue"), 1) << log;
    EXPECT_EQ(count("POST /mulitConfigV2 400 ", "(body is not Base64)"), 1) << log;
    // An empty part is found in any line, so only the prefix and the duration count here.
    EXPECT_EQ(count("GET /timestamp 200 ", ""), 1) << log;
    // Searches the whole log, so the refused request must not reveal the account either.
    EXPECT_EQ(log.find("jane.doe"), std::string::npos);
    EXPECT_EQ(log.find(kKey), std::string::npos);
}

}  // namespace
}  // namespace pm::rewardd::test
