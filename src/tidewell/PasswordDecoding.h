#pragma once

#include <QString>
#include <memory>
#include <optional>

// Turns the Password column of Tidewell's user table back into clear text. Tidewell's own
// transform belongs to the installation; a site that has it implements this interface and returns
// it from InstalledPasswordDecoding().
class PasswordDecoding {
public:
    virtual ~PasswordDecoding() = default;
    // The clear text, or nullopt when the stored value is not in the scrambled form.
    virtual std::optional<QString> Decode(const QString& stored) const = 0;
};

// The scramble the stand-in databases store (db/README.md, "Tidewell users"): the text between a
// '{' and a '}', each printable ASCII character rotated by 47 within '!'..'~' (its own inverse);
// blanks and other characters unchanged.
class StandInPasswordScramble : public PasswordDecoding {
public:
    std::optional<QString> Decode(const QString& stored) const override;
    static QString Encode(const QString& clear);
};

// The decoding this installation uses.
std::unique_ptr<PasswordDecoding> InstalledPasswordDecoding();
