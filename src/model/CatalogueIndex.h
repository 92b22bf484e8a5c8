#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <vector>

// Catalogue positions grouped by a tuple of field values, so that a search costs one lookup
// whatever the size of the catalogue. Positions must be added in ascending order; each group
// then keeps them ascending and without repeats.
class CatalogueIndex {
public:
    // One key per tuple; fields are length-prefixed so no field value can fake a boundary.
    static QString TupleKey(const QStringList& fields);
    // The key of the tuple (facility, codes...), without building the list.
    static QString TupleKey(const QString& facility, const QStringList& codes);

    void Add(const QString& tupleKey, qint32 position);
    // The positions of the tuple, ascending; empty when none.
    const std::vector<qint32>& Find(const QString& tupleKey) const;
    // The positions of the tuple (facility, codes...), the codes upper-cased first when foldCase.
    // The key is built in a kept buffer: this runs for every record of every facility.
    const std::vector<qint32>& Find(QStringView facility, std::initializer_list<QStringView> codes,
                                    bool foldCase) const;

private:
    QHash<QString, std::vector<qint32>> mGroups;
    mutable QString mProbe;
};
