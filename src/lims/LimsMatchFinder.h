#pragma once

#include "lims/LimsMatch.h"
#include "model/VariableCatalogue.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// Finds the variables of one facility that receive one source record: those whose LIMS location
// and test codes equal the record's. Walk them with EOF_, CurrentTypeVarRec, getCustomResult and
// MoveNext; every match receives the record's result text.
class LimsMatchFinder {
public:
    // The log level of the finder's trace lines.
    static constexpr qint16 TraceLevel = 9;

    // `codes`, when known, are the record's VariableCatalogue::LocTestCodes.
    bool MatchExists(const VariableCatalogue& catalogue, const LimsMatch& match, const QString& aFacilID,
                     std::optional<std::size_t> codes = std::nullopt);
    bool EOF_() const;
    void MoveNext();
    // The variable at the cursor; null when the catalogue does not hold it. Not to be called at EOF.
    VariableCatalogue::Record CurrentTypeVarRec();
    qint32 RecordCount() const;
    // The value to write for the current variable; null until CurrentTypeVarRec has set one.
    QVariant getCustomResult() const;

private:
    QVariant mResult; // the record's result
    const VariableCatalogue* mCatalogue = nullptr;
    QStringList mMatches;
    qint32 mCount = 0;
    qint32 mCursor = 0;
    VariableCatalogue::Record mCurrent;
    // Entries already taken during this finder's life.
    QSet<QString> mSeen;
};
