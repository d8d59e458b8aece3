/*
 * Encrypts and decrypts byte strings with OpenSSL's EVP interface and turns them to and from
 * Base64 text. Both AES directions go through one helper that sets up a context per call, so calls
 * share no state and may come in any order. Wrong key sizes, malformed text and OpenSSL failures
 * all leave as CryptoError.
 */
#include "engine/io/Crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace pm {
namespace {

constexpr size_t kKeySize = 16;
constexpr size_t kBlockSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Update handles the whole input and Final deals with the padding block. Both directions share
// this path because EVP differs only in the flag given at set-up.
std::string RunCipher(std::string_view input, std::string_view key, bool encrypt) {
    if (key.size() != kKeySize) {
        throw CryptoError("AES-128 key must be 16 bytes, got " + std::to_string(key.size()));
    }
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw CryptoError("cannot create a cipher context");
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, keyBytes, nullptr, encrypt ? 1 : 0) != 1) {
        throw CryptoError("cannot set up AES-128-ECB");
    }
    // Padding adds 1 to 16 bytes, so one extra block is enough: 16 bytes of plain text become 32,
    // and 5 become 16.
    std::string out(input.size() + kBlockSize, '\0');
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), outBytes, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1) {
        throw CryptoError(encrypt ? "AES encryption failed" : "AES decryption failed");
    }
    int last = 0;
    if (EVP_CipherFinal_ex(ctx.get(), outBytes + written, &last) != 1) {
        throw CryptoError(encrypt ? "AES encryption failed" : "AES decryption failed: bad padding or wrong key");
    }
    // Until here the buffer holds its upper bound; decrypting 16 bytes that carry 11 bytes of
    // padding leaves 5.
    out.resize(static_cast<size_t>(written + last));
    return out;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string Crypto::AesEncrypt(std::string_view plain, std::string_view key) { return RunCipher(plain, key, true); }

std::string Crypto::AesDecrypt(std::string_view cipher, std::string_view key) {
    // Padding gives even an empty plain text one full block, so a cipher text of 0 or 20 bytes
    // cannot be valid.
    if (cipher.empty() || cipher.size() % kBlockSize != 0) {
        throw CryptoError("AES cipher text must be a non-empty multiple of 16 bytes, got " +
                          std::to_string(cipher.size()));
    }
    return RunCipher(cipher, key, false);
}

std::string Crypto::Base64Encode(std::string_view bytes) {
    // EVP_EncodeBlock also writes a terminating NUL, hence the extra byte: 5 bytes of input need 4
    // * (7 / 3) + 1 = 9, and the resize to n leaves 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Crypto::Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw CryptoError("Base64 length is not a multiple of 4");
    // EVP_DecodeBlock takes '=' anywhere and decodes padding as zero bytes, so the shape is checked here.
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) throw CryptoError("Base64 padding in the middle of the text");
        if (!IsBase64Char(c)) throw CryptoError("invalid Base64 character at position " + std::to_string(i));
    }
    if (padding > 2) throw CryptoError("too much Base64 padding");
    if (text.empty()) return {};

    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) throw CryptoError("invalid Base64 text");
    // Each group decodes to 3 bytes, padding included: "TWE=" gives n = 3 with one '=', so 2 bytes
    // remain.
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

}  // namespace pm
