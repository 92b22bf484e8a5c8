#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class VariableGatherer;

// A gathered variable with the Tidewell details the variable picker lists. The detail texts stay
// empty when the variable's facility database could not be read or holds no row for it.
struct VariableDetails {
    QString facilityKey;
    qint32 varId = 0;
    QString facilityName;
    QString varNum;
    QString locationPath;
    QString name;
    QString units;
    QString limsLocation;
    QString limsTest;
    QString limsUd1;
    QString limsUd2;
    QString limsUd3;
    QString trackEvery;
    QString type;
    QString decPlaces; // "Not Fixed" for 9999, "0" when not a number
    QString description;
};

// Every variable of the gatherer, in its order, read from the facility databases (one connection
// per facility at a time). A facility that cannot be opened is tried once: its rows stay without
// details. Unusable Tidewell settings: a message box says so and no row has details.
QList<VariableDetails> ReadVariableDetails(const VariableGatherer& gatherer);
