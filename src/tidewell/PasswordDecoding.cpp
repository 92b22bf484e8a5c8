/*
 * Applies and undoes a reversible scramble. A stored password is a rotated text framed by braces:
 * Decode strips the frame and rotates back, and Encode builds the same form.
 * InstalledPasswordDecoding hands out this scramble as the installation's decoding.
 */
#include "tidewell/PasswordDecoding.h"

using namespace Qt::StringLiterals;

namespace {

constexpr QChar FrameStart = u'{';
constexpr QChar FrameEnd = u'}';

QString rotate47(QStringView text) {
    constexpr char16_t First = u'!';
    constexpr char16_t Last = u'~';
    constexpr int Span = Last - First + 1;
    QString rotated;
    rotated.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Span is 94 and the shift is 47, so two shifts make a full turn: 'A' (65) gives (32 + 47)
        // % 94 + 33 = 112, which is 'p', and 'p' gives 'A' back.
        if (code < First || code > Last)
            rotated += c;
        else
            rotated += QChar(static_cast<char16_t>(First + (code - First + Span / 2) % Span));
    }
    return rotated;
}

} // namespace

std::optional<QString> StandInPasswordScramble::Decode(const QString& stored) const {
    // The size check keeps the slice below valid, and "{}" decodes to an empty text.
    if (stored.size() < 2 || !stored.startsWith(FrameStart) || !stored.endsWith(FrameEnd))
        return std::nullopt;
    return rotate47(QStringView(stored).sliced(1, stored.size() - 2));
}

QString StandInPasswordScramble::Encode(const QString& clear) {
    return FrameStart + rotate47(clear) + FrameEnd;
}

std::unique_ptr<PasswordDecoding> InstalledPasswordDecoding() {
    return std::make_unique<StandInPasswordScramble>();
}
