#include "model/CatalogueIndex.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr qsizetype MostDigits = 21; // a length's digits and the colon

// Writes length-prefixed fields straight into the key's buffer: a key is built for every record
// of every facility, and appending piece by piece cost more than the lookup itself.
class KeyWriter {
public:
    explicit KeyWriter(qsizetype capacity)
        : mKey(capacity, Qt::Uninitialized)
        , mOut(mKey.data()) {}

    void add(const QString& field) {
        char digits[20];
        const char* const end = std::to_chars(digits, digits + sizeof digits, field.size()).ptr;
        for (const char* digit = digits; digit != end; ++digit)
            *mOut++ = QLatin1Char(*digit);
        *mOut++ = u':';
        mOut = std::copy_n(field.constData(), field.size(), mOut);
    }

    QString take() && {
        mKey.truncate(mOut - mKey.constData());
        return std::move(mKey);
    }

private:
    QString mKey;
    QChar* mOut;
};

} // namespace

QString CatalogueIndex::TupleKey(const QStringList& fields) {
    qsizetype size = 0;
    for (const QString& field : fields)
        size += field.size() + MostDigits;
    KeyWriter key(size);
    for (const QString& field : fields)
        key.add(field);
    return std::move(key).take();
}

QString CatalogueIndex::TupleKey(const QString& facility, const QStringList& codes) {
    qsizetype size = facility.size() + MostDigits;
    for (const QString& code : codes)
        size += code.size() + MostDigits;
    KeyWriter key(size);
    key.add(facility);
    for (const QString& code : codes)
        key.add(code);
    return std::move(key).take();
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
