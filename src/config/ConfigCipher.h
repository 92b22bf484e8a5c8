#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Seals the data part of the configuration file: AES-256-GCM under a key derived from a key
// text with PBKDF2-HMAC-SHA256. The sealed form is base64 text of
// format tag + salt + IV + authentication tag + cipher text, so that any damage or a
// different key text is detected instead of yielding garbage.
class ConfigCipher {
public:
    explicit ConfigCipher(QString keyText);

    // Base64 text of the sealed bytes; empty optional when the cipher library fails.
    std::optional<QByteArray> Encrypt(const QByteArray& plain) const;
    // The plain bytes; empty optional for text that is not base64, has another format tag,
    // is cut short, was altered, or was sealed under another key text.
    std::optional<QByteArray> Decrypt(const QByteArray& sealed) const;

private:
    std::optional<QByteArray> deriveKey(const QByteArray& salt) const;

    QByteArray mKeyText;
};
