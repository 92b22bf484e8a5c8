#include "model/CatalogueIndex.h"

QString CatalogueIndex::TupleKey(const QStringList& fields) {
    QString key;
    for (const QString& field : fields) {
        key += QString::number(field.size());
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
