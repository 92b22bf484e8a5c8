#pragma once

#include "util/OleDate.h"

#include <QString>
#include <QtGlobal>

// The one-character type code of a Tidewell variable: its kind and its data interval. A code
// belongs to a set when it occurs in the set's text, so the empty code belongs to every set.
namespace VarTypeFunctions {

bool IsDailyType(const QString& code);
bool Is4HourType(const QString& code);
bool IsHourlyType(const QString& code);
bool Is30MinuteType(const QString& code);
bool Is15MinuteType(const QString& code);
bool Is5MinuteType(const QString& code);
bool IsMinuteType(const QString& code);
bool IsSecondType(const QString& code);

bool IsParameterType(const QString& code);
bool IsCalculatedType(const QString& code);
bool IsTextParameterType(const QString& code);

QString VarTypeKindName(const QString& code);
QString VarTypeIntervalName(const QString& code);
QString VarTypeDataTable(const QString& code);
qint32 VarTypeIntervalsPerDay(const QString& code);
// Start of the data interval that holds the time; the day's start for a code of no interval.
OleDate VarTypeSlotStart(const OleDate& time, const QString& code);

} // namespace VarTypeFunctions
