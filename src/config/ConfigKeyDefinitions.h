#pragma once

#include <QDateTime>
#include <QString>

class Configuration;

// The keys start-up defines before the configuration file is read, each group in its order.

// OPTIONS, SOURCE, TARGET and TIDEWELL; the three date defaults are computed from `now`.
void DefineCommonKeys(Configuration& cfg, const QDateTime& now, const QString& applicationTitle);
// TARGET\AINFO: the switches and map rows 1 to 512.
void DefineAInfoKeys(Configuration& cfg);
// TARGET\UNITCONVERT: the switch and conversion slots 1 to 100.
void DefineUnitConvertKeys(Configuration& cfg);
// TARGET\COMMENTWRITER\ENABLED and TARGET\IGNORECASEDURINGMATCH\ENABLED.
void DefineCommentAndMatchKeys(Configuration& cfg);
// K47105: active source connection, query settings and the two connection templates.
void DefineSourceKeys(Configuration& cfg);

// Source fields that additional info may be mapped from: entries separated by QChar(0), each
// the field id, a tab and a description.
QString SourceFieldList(const Configuration& cfg);

// What a key holds, kept beside the definitions so that the typed reader and `config set` accept
// the same values.
struct ConfigKeyKind {
    enum Kind { Text, Password, Integer, Number, YesNo, TrueFalse, Date };
    Kind kind = Text;
    // The accepted range of an Integer key.
    qint32 low = 0;
    qint32 high = 0;
    // A bad value stops what reads the key; otherwise the reader uses the key's default.
    bool refuseBadValue = false;
};

// Text for keys without a rule, Password for those named for one (see IsSecretKey). Numbered rows
// and slots (MAP7, UNIT12, TEMPLATE2) share one rule.
ConfigKeyKind KindOfKey(const QString& key);
// A key whose value is a secret: its last segment holds PASSWORD, PWD or PASSWD and it is no switch
// (OPTIONS\PASSWORD_PROTECT_CONFIG is YES or NO). Its value never reaches a log or the screen unasked.
bool IsSecretKey(const QString& key);
// Empty when the value suits the key; otherwise why it does not, with the values accepted.
QString ConfigValueRefusal(const QString& key, const QString& value);
