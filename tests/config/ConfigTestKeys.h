/*
 * Gives the configuration tests one call that builds the whole start-up key table. The instance
 * name is set and now is chosen by the caller, so computed dates repeat from run to run.
 */
#pragma once

#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"

#include <QDateTime>

// Every key start-up defines, in start-up's order.
inline void DefineStartupKeys(Configuration& cfg, const QDateTime& now) {
    DefineCommonKeys(cfg, now, QStringLiteral("k47105"));
    DefineAInfoKeys(cfg);
    DefineUnitConvertKeys(cfg);
    DefineCommentAndMatchKeys(cfg);
    DefineSourceKeys(cfg);
}
