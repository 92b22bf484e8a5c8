/*
 * Seals and opens byte strings with AES-256-GCM through OpenSSL, deriving each key from the key
 * text and a random salt with PBKDF2-HMAC-SHA256. Encrypt draws a fresh salt and IV, derives the
 * key, encrypts, and joins format tag, salt, IV, tag and cipher text into base64. Decrypt strips
 * whitespace, splits the same layout at fixed offsets, derives the key again from the stored salt,
 * and lets the GCM tag check reject any mismatch. Every failure on either side comes back as an
 * empty optional.
 */
#include "config/ConfigCipher.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Fed to GCM as additional authenticated data, so a changed first byte fails the tag check as well
// as the explicit test in Decrypt.
constexpr char FormatTag = '\x01';
constexpr int SaltLength = 16;
constexpr int IvLength = 12;
constexpr int TagLength = 16;
constexpr int KeyLength = 32;
// Enough to slow guessing; the configuration is read once per start and per scheduled run.
constexpr int Iterations = 10000;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Null when allocation fails; both callers check for that before use.
CipherContext newContext() {
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}
const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

std::optional<QByteArray> randomBytes(int length) {
    QByteArray data(length, '\0');
    if (RAND_bytes(bytes(data), length) != 1)
        return std::nullopt;
    return data;
}

} // namespace

ConfigCipher::ConfigCipher(QString keyText)
    : mKeyText(keyText.toUtf8()) {}

// The same key text and salt always give the same key, which is how Decrypt recovers the key from
// the salt stored in the sealed text.
std::optional<QByteArray> ConfigCipher::deriveKey(const QByteArray& salt) const {
    QByteArray key(KeyLength, '\0');
    if (PKCS5_PBKDF2_HMAC(mKeyText.constData(), static_cast<int>(mKeyText.size()), bytes(salt),
                          static_cast<int>(salt.size()), Iterations, EVP_sha256(), KeyLength,
                          bytes(key)) != 1)
        return std::nullopt;
    return key;
}

std::optional<QByteArray> ConfigCipher::Encrypt(const QByteArray& plain) const {
    // A new salt and IV on every call make two seals of the same bytes differ.
    const auto salt = randomBytes(SaltLength);
    const auto iv = randomBytes(IvLength);
    if (!salt || !iv)
        return std::nullopt;
    const auto key = deriveKey(*salt);
    const CipherContext context = newContext();
    if (!key || !context)
        return std::nullopt;

    QByteArray cipherText(plain.size() + 16, '\0');
    QByteArray tag(TagLength, '\0');
    const QByteArray format(1, FormatTag);
    int length = 0;
    int finalLength = 0;
    // The update with a null output buffer feeds the format byte as additional authenticated data;
    // it adds nothing to the cipher text.
    const bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, IvLength, nullptr) == 1 &&
                    EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(*key), bytes(*iv)) == 1 &&
                    EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(format), 1) == 1 &&
                    EVP_EncryptUpdate(context.get(), bytes(cipherText), &length, bytes(plain),
                                      static_cast<int>(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(context.get(), bytes(cipherText) + length, &finalLength) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagLength, tag.data()) == 1;
    if (!ok)
        return std::nullopt;
    cipherText.truncate(length + finalLength);
    // The header is 1 + 16 + 12 + 16 = 45 bytes, and in GCM the cipher text is as long as the
    // plain text. So 100 plain bytes seal to 145 bytes, which is 196 base64 characters.
    const QByteArray sealed = format + *salt + *iv + tag + cipherText;
    return sealed.toBase64();
}

std::optional<QByteArray> ConfigCipher::Decrypt(const QByteArray& sealed) const {
    // An editor may have wrapped or indented the text.
    QByteArray text = sealed;
    text.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    // Any character that is not base64 aborts decoding, and the check below then returns empty.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& data = decoded.decoded;
    // 45 bytes is the bare header; exactly 45 bytes opens to an empty plain text when the tag
    // matches.
    if (!decoded || data.size() < 1 + SaltLength + IvLength + TagLength || data.at(0) != FormatTag)
        return std::nullopt;

    const QByteArray format = data.first(1);
    const QByteArray salt = data.sliced(1, SaltLength);
    const QByteArray iv = data.sliced(1 + SaltLength, IvLength);
    QByteArray tag = data.sliced(1 + SaltLength + IvLength, TagLength);
    const QByteArray cipherText = data.sliced(1 + SaltLength + IvLength + TagLength);
    const auto key = deriveKey(salt);
    const CipherContext context = newContext();
    if (!key || !context)
        return std::nullopt;

    QByteArray plain(cipherText.size() + 16, '\0');
    int length = 0;
    int finalLength = 0;
    // The expected tag must be set before the final call. That call fails when the key text, salt,
    // IV, tag, format byte or cipher text differ from what was sealed.
    const bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, IvLength, nullptr) == 1 &&
                    EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(*key), bytes(iv)) == 1 &&
                    EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(format), 1) == 1 &&
                    EVP_DecryptUpdate(context.get(), bytes(plain), &length, bytes(cipherText),
                                      static_cast<int>(cipherText.size())) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagLength, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &finalLength) == 1;
    if (!ok)
        return std::nullopt;
    plain.truncate(length + finalLength);
    return plain;
}
