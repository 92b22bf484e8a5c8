#include "model/CatalogueIndex.h"

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>

namespace {

constexpr qsizetype MostDigits = 21; // a length's digits and the colon

// Writes length-prefixed fields straight into the key's buffer: a key is built for every record
// of every facility, and appending piece by piece cost more than the lookup itself.
class KeyWriter {
public:
    explicit KeyWriter(QString& key, qsizetype capacity)
        : mKey(key) {
        mKey.resize(capacity); // a kept buffer keeps its storage
        mOut = mKey.data();
    }

    void add(QStringView field, bool asciiUpper = false) {
        char digits[20];
        const char* const end = std::to_chars(digits, digits + sizeof digits, field.size()).ptr;
        for (const char* digit = digits; digit != end; ++digit)
            *mOut++ = QLatin1Char(*digit);
        *mOut++ = u':';
        if (!asciiUpper) {
            mOut = std::copy(field.begin(), field.end(), mOut);
            return;
        }
        for (const QChar c : field)
            *mOut++ = c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c;
    }

    void finish() { mKey.truncate(mOut - mKey.constData()); }

private:
    QString& mKey;
    QChar* mOut = nullptr;
};

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QString CatalogueIndex::TupleKey(const QStringList& fields) {
    qsizetype size = 0;
    for (const QString& field : fields)
        size += field.size() + MostDigits;
    QString result;
    KeyWriter key(result, size);
    for (const QString& field : fields)
        key.add(field);
    key.finish();
    return result;
}

QString CatalogueIndex::TupleKey(const QString& facility, const QStringList& codes) {
    qsizetype size = facility.size() + MostDigits;
    for (const QString& code : codes)
        size += code.size() + MostDigits;
    QString result;
    KeyWriter key(result, size);
    key.add(facility);
    for (const QString& code : codes)
        key.add(code);
    key.finish();
    return result;
}

void CatalogueIndex::Add(const QString& tupleKey, qint32 position) {
    std::vector<qint32>& group = mGroups[tupleKey];
    if (group.empty() || group.back() < position)
        group.push_back(position);
}

const std::vector<qint32>& CatalogueIndex::Find(const QString& tupleKey) const {
    static const std::vector<qint32> none;
    const auto found = mGroups.constFind(tupleKey);
    return found == mGroups.cend() ? none : *found;
}

const std::vector<qint32>&
CatalogueIndex::Find(QStringView facility, std::initializer_list<QStringView> codes, bool foldCase) const {
    // Only a code beyond ASCII, whose upper case may differ in length, is folded on its own.
    QVarLengthArray<QString, 6> folded;
    QVarLengthArray<QStringView, 6> fields;
    folded.reserve(qsizetype(codes.size())); // the views below point into it
    qsizetype size = facility.size() + MostDigits;
    for (const QStringView code : codes) {
        if (foldCase && !isAscii(code)) {
            folded.append(code.toString().toUpper());
            fields.append(folded.back());
        } else {
            fields.append(code);
        }
        size += fields.back().size() + MostDigits;
    }
    KeyWriter key(mProbe, size);
    key.add(facility);
    for (const QStringView field : fields)
        key.add(field, foldCase);
    key.finish();
    return Find(mProbe);
}
