#include "engine/io/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace pm {
namespace {

constexpr const char* kKey = "Qw7rTp2Lm9Zc4Vb8";

struct Vector {
    std::string plain;
    std::string cipherBase64;
};

// Made with: printf '%s' "<plain>" | openssl enc -aes-128-ecb -K 517737725470324c6d395a6334566238 -base64 -A
// (the key is the text "Qw7rTp2Lm9Zc4Vb8" in hex).
const Vector kVectors[] = {
    {"", "r4vcg0d4ZdP4Uqni1ilDgg=="},
    {"hello", "QVc9YOXil8JwMmfVeMNMDA=="},
    {"0123456789abcdef", "3gSs/9U5j+008crbIQZQpq+L3INHeGXT+FKp4tYpQ4I="},
    {R"({"name":"PayPal","cash":12.5})", "5dYdly8yT6o2hyUIQzkjRaFgH4PuaI5jyXqOzOBOq50="},
};

TEST(CryptoTest, MatchesOpensslVectorsBothWays) {
    for (const auto& v : kVectors) {
        SCOPED_TRACE(v.plain);
        EXPECT_EQ(Crypto::Base64Encode(Crypto::AesEncrypt(v.plain, kKey)), v.cipherBase64);
        EXPECT_EQ(Crypto::AesDecrypt(Crypto::Base64Decode(v.cipherBase64), kKey), v.plain);
    }
}

TEST(CryptoTest, Base64MatchesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Crypto::Base64Encode(plain), encoded);
        // The padding must not come back as zero bytes.
        EXPECT_EQ(Crypto::Base64Decode(encoded), plain);
    }
}

TEST(CryptoTest, RoundTripsEveryByteValueAndLengthsAroundTheBlockSize) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (size_t length : {0, 1, 15, 16, 17, 31, 32, 256}) {
        std::string plain = all.substr(0, length);
        std::string cipher = Crypto::AesEncrypt(plain, kKey);
        EXPECT_EQ(cipher.size(), (length / 16 + 1) * 16);
        EXPECT_EQ(Crypto::AesDecrypt(cipher, kKey), plain);
        EXPECT_EQ(Crypto::Base64Decode(Crypto::Base64Encode(plain)), plain);
    }
    EXPECT_EQ(Crypto::Base64Encode(all).find('\n'), std::string::npos);
}

TEST(CryptoTest, RejectsKeysThatAreNotSixteenBytes) {
    for (const char* key : {"", "Qw7rTp2Lm9Zc4Vb", "Qw7rTp2Lm9Zc4Vb8x"}) {
        EXPECT_THROW(Crypto::AesEncrypt("hello", key), CryptoError) << key;
        EXPECT_THROW(Crypto::AesDecrypt(std::string(16, 'a'), key), CryptoError) << key;
    }
}

TEST(CryptoTest, RejectsCipherTextThatIsNotWholePaddedBlocks) {
    std::string twoBlocks = Crypto::Base64Decode("3gSs/9U5j+008crbIQZQpq+L3INHeGXT+FKp4tYpQ4I=");
    // The first block alone decrypts to "0123456789abcdef", whose last byte is no valid padding.
    std::string noPadding = twoBlocks.substr(0, 16);
    for (const std::string& cipher : {std::string(), twoBlocks.substr(0, 15), twoBlocks.substr(0, 17), noPadding}) {
        EXPECT_THROW(Crypto::AesDecrypt(cipher, kKey), CryptoError) << cipher.size();
    }
}

TEST(CryptoTest, RejectsMalformedBase64) {
    const char* bad[] = {
        "Zg=",       // not whole groups
        "Zm=v",      // padding inside the text
        "=Zm9",      // padding first
        "Zg==Zm9v",  // padding before more groups
        "Z===",      // three padding characters
        "Zm9v\nZm9",  // a line break between groups
        "Zm9 ",      // a space
        "Zm9-",      // URL-safe alphabet
        "Zm9_",
    };
    for (const char* text : bad) EXPECT_THROW(Crypto::Base64Decode(text), CryptoError) << text;
}

}  // namespace
}  // namespace pm
