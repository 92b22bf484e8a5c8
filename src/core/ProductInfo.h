/*
 * Build constants of the program: its names, identifiers, version parts and build numbers, which
 * the log and window titles read. VersionText joins the three version parts with dots, so 1, 1 and
 * 0 give 1.1.0.
 */
#pragma once

#include <QString>

// Constants of this build, written to the log and into window titles.
namespace ProductInfo {
inline const QString ApplicationTitle = QStringLiteral("k47105");
inline const QString Description = QStringLiteral("Tidewell Direct Server-Side Interface to Aspen LIMS");
inline const QString ProductName = QStringLiteral("47105");
inline const QString ProductId = QStringLiteral("K47105");
inline constexpr int VersionMajor = 1;
inline constexpr int VersionMinor = 1;
inline constexpr int VersionRevision = 0;
// Kept as text, unlike the numeric build numbers below it.
inline const QString BuildNumber = QStringLiteral("153");
inline constexpr int TypeBuildNumber = 65;
inline constexpr int PlatformBuildNumber = 149;

inline QString VersionText() {
    return QString::number(VersionMajor) + u'.' + QString::number(VersionMinor) + u'.' +
           QString::number(VersionRevision);
}
} // namespace ProductInfo
