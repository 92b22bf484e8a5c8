#include "model/CatalogueIndex.h"

#include <charconv>

namespace {

void appendField(QString& key, const QString& field) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, field.size()).ptr;
    key += QLatin1StringView(digits, end - digits);
    key += u':';
    key += field;
}

constexpr qsizetype MostDigits = 21; // a length's digits and the colon

} // namespace

QString CatalogueIndex::TupleKey(const QStringList& fields) {
    qsizetype size = 0;
    for (const QString& field : fields)
        size += field.size() + MostDigits;
    QString key;
    key.reserve(size);
    for (const QString& field : fields)
        appendField(key, field);
    return key;
}

// Built for every record of every facility: one allocation, no number texts.
QString CatalogueIndex::TupleKey(const QString& facility, const QStringList& codes) {
    qsizetype size = facility.size() + MostDigits;
    for (const QString& code : codes)
        size += code.size() + MostDigits;
    QString key;
    key.reserve(size);
    appendField(key, facility);
    for (const QString& code : codes)
        appendField(key, code);
    return key;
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
