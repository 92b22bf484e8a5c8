#pragma once

#include <QString>
#include <QtGlobal>

// The refresh settings of the service windows as numbers, from their configuration texts.
namespace ServiceViewSettings {

// OPTIONS\REFRESH_STATUS_SECONDS: rounded, kept within 1..99; a text that is not a number gives 99.
qint32 StatusRefreshSeconds(const QString& text);
// OPTIONS\REFRESH_LOG_SECONDS: rounded, at least 0 (no refresh); not a number gives the default 2.
qint32 LogRefreshSeconds(const QString& text);
// OPTIONS\REFRESH_LOGSIZE in bytes: rounded, at least 0; not a number gives the default 4096.
qint32 LogRefreshBytes(const QString& text);

} // namespace ServiceViewSettings
