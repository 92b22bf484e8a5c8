#pragma once

#include "util/HashTable.h"
#include "util/OleDate.h"

#include <QString>
#include <QVariant>
#include <memory>

// One laboratory result as read from the LIMS. The loose fields hold whatever the source gives
// (text, number, date or null); a source leaves the fields it does not know empty.
struct LimsMatch {
    QString LimsLocation;
    QString LimsTest;
    OleDate LimsCollectedDate;
    QVariant LimsUD1;
    QVariant LimsUD2;
    QVariant LimsUD3;
    QVariant LimsUnits;
    QVariant LimsResult;
    QVariant LimsResultRAW;
    QVariant LimsResultFLAG;
    QVariant LimsResultSECONDARY;
    // Empty or 1: the variable's own approval level applies.
    QVariant LimsResultStatus;
    QVariant LimsValidation;
    QVariant LimsValidatedBY;
    QVariant LimsSampleIdentifier;
    // Additional-info source field id -> value text; null when no additional-info map is loaded.
    std::shared_ptr<HashTable<QString>> LimsAINFO;
    QString LIMSResultComment;
};
