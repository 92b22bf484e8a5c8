#pragma once

#include "config/ConfigKeyDefinitions.h"
#include "config/ZumConfiguration.h"

#include <QDateTime>

// Every key start-up defines, in start-up's order.
inline void DefineStartupKeys(ZumConfiguration& cfg, const QDateTime& now) {
    DefineCommonKeys(cfg, now, QStringLiteral("k47105"));
    DefineAInfoKeys(cfg);
    DefineUnitConvertKeys(cfg);
    DefineCommentAndMatchKeys(cfg);
    DefineSourceKeys(cfg);
}
