#pragma once

#include "util/OleDate.h"

#include <QString>
#include <QtGlobal>
#include <optional>

class DbCommand;

// One stored value of a variable as a seek procedure returns it.
struct DataValue {
    OleDate dateStamp; // the moment the value belongs to; the day itself for daily values
    double value = 0.0;
    QString text;
    QString auditUser;
    OleDate auditTimestamp; // zero when the row holds none
    qint32 status = 0;      // approval level
    qint32 forced = 0;

    // Names of a seek procedure's outputs; an empty name is an output the procedure lacks.
    struct Outputs {
        QString found; // null when nothing was found
        QString value;
        QString text;
        QString auditUser;
        QString auditTimestamp;
        QString status;
        QString forced;
        QString dateStamp;
    };

    // The value the command's last call returned, or nullopt when it found none. A found row
    // without a value cannot become a number: that throws CodedError.
    static std::optional<DataValue> Read(const DbCommand& command, const Outputs& outputs);
};
