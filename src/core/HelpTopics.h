#pragma once

#include <QString>
#include <QStringList>

// Every help page the program can open, by the place that opens it. A page is help/<topic>.html;
// a test checks that each one exists and is installed, so a new topic belongs here.
namespace HelpTopics {

inline const QString Contents = QStringLiteral("12036");
inline const QString ConfigurationPassword = QStringLiteral("12056");
inline const QString SuperUserLogin = QStringLiteral("12057");
inline const QString DateRange = QStringLiteral("12058");
inline const QString VariablePicker = QStringLiteral("12059");
inline const QString TypeReleaseNotes = QStringLiteral("12322");
inline const QString InterfaceReleaseNotes = QStringLiteral("12324");
inline const QString StepByStep = QStringLiteral("step-by-step");
inline const QString Introduction = QStringLiteral("introduction");
inline const QString HowTo = QStringLiteral("how-to");
inline const QString MainMenu = QStringLiteral("main-menu");
inline const QString PlatformReleaseNotes = QStringLiteral("release-notes-platform");
inline const QString InterfaceTopics = QStringLiteral("interface-topics");
// The pages the Support menu opens in place of the maker's web site.
inline const QString WebReleaseNotes = QStringLiteral("release-notes");
inline const QString WebUpdates = QStringLiteral("updates");
// The help context of the message box about a collector of another interface version.
inline constexpr int VersionValidation = 12230;

inline QStringList All() {
    return {Contents,
            ConfigurationPassword,
            SuperUserLogin,
            DateRange,
            VariablePicker,
            TypeReleaseNotes,
            InterfaceReleaseNotes,
            StepByStep,
            Introduction,
            HowTo,
            MainMenu,
            PlatformReleaseNotes,
            InterfaceTopics,
            WebReleaseNotes,
            WebUpdates,
            QString::number(VersionValidation)};
}

} // namespace HelpTopics
