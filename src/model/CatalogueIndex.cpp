#include "model/CatalogueIndex.h"

#include <charconv>

QString CatalogueIndex::TupleKey(const QStringList& fields) {
    // Built for every record of every facility: one allocation, no number texts.
    qsizetype size = 0;
    for (const QString& field : fields)
        size += field.size() + 21;
    QString key;
    key.reserve(size);
    for (const QString& field : fields) {
        char digits[20];
        const auto end = std::to_chars(digits, digits + sizeof digits, field.size()).ptr;
        key += QLatin1StringView(digits, end - digits);
        key += u':';
        key += field;
    }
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
