#pragma once

#include <QIcon>
#include <QString>

// Images for tool bars, buttons and windows by key name ("wizard", "help", "exit", ...): from the
// icon theme, with the style's own image where the theme has none, so no button is blank on a
// server without a desktop.
namespace ThemeIcons {

// An empty icon for a key that has no image.
QIcon Get(const QString& key);
// Before the first window: the theme to fall back to when the desktop names none.
void UseInstalledTheme();

} // namespace ThemeIcons
