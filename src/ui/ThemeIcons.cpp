/*
 * Looks up images for tool bars and buttons by key. The key is upper-cased and matched against a
 * fixed table, and that table's icon theme name is tried before the current style's standard
 * pixmap. UseInstalledTheme changes only QIcon's global theme settings, so it has to run before
 * icons are fetched if they are to come from Adwaita.
 */
#include "ui/ThemeIcons.h"

#include <QApplication>
#include <QStyle>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// Each key is compared exactly against the upper-cased lookup text, so an entry that is not in
// upper case would never match.
struct IconSource {
    const char* key;
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

// Keys as the windows name them, upper case.
constexpr std::array<IconSource, 14> Sources{{
    {"WIZARD", "system-run", QStyle::SP_MediaPlay},
    {"SELECTVAR", "edit-find", QStyle::SP_FileDialogContentsView},
    {"SETUP", "utilities-system-monitor", QStyle::SP_FileDialogDetailedView},
    {"HELP", "help-browser", QStyle::SP_DialogHelpButton},
    {"TIDEWELL", "help-about", QStyle::SP_MessageBoxInformation},
    {"INFO", "help-about", QStyle::SP_MessageBoxInformation},
    {"EXIT", "application-exit", QStyle::SP_DialogCloseButton},
    {"CLOSE", "window-close", QStyle::SP_DialogCloseButton},
    {"OK", "dialog-ok", QStyle::SP_DialogOkButton},
    {"CANCEL", "process-stop", QStyle::SP_DialogCancelButton},
    {"SAVE", "document-save", QStyle::SP_DialogSaveButton},
    {"CONNECT", "network-server", QStyle::SP_DriveNetIcon},
    {"BACK", "go-previous", QStyle::SP_ArrowBack},
    {"HOME", "go-home", QStyle::SP_DirHomeIcon},
}};

} // namespace

namespace ThemeIcons {

QIcon Get(const QString& key) {
    const QString upper = key.toUpper();
    for (const IconSource& source : Sources) {
        if (upper != QLatin1StringView(source.key))
            continue;
        // QIcon::fromTheme gives a null icon when neither the current theme nor the fallback theme
        // has the name. The style image is then used; for example, "ok" falls back to
        // SP_DialogOkButton.
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(source.themeName));
        if (!themed.isNull())
            return themed;
        return QApplication::style()->standardIcon(source.fallback);
    }
    // A key missing from the table gives a null QIcon.
    return {};
}

void UseInstalledTheme() {
    // Adwaita comes with the package; a desktop's own theme still wins.
    QIcon::setFallbackThemeName(u"Adwaita"_s);
    // An empty theme name or the bare hicolor base theme counts as no desktop theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor"_s)
        QIcon::setThemeName(u"Adwaita"_s);
}

} // namespace ThemeIcons
