#pragma once

#include <QString>
#include <initializer_list>

class QDialogButtonBox;
class QGroupBox;
class QPushButton;
class QWidget;

// Pieces the import windows share.
namespace DialogParts {

// A titled frame holding one widget; a mnemonic in the title focuses that widget, and the title
// names it for screen readers.
QGroupBox* Frame(const QString& title, QWidget* content);
// The title as a screen reader says it: without its mnemonic marker and trailing colon.
QString SpokenName(const QString& title);
// Tab walks the widgets in this order (creation and reparenting order it otherwise).
void TabOrder(std::initializer_list<QWidget*> widgets);
// The window is wide enough for its title, which a window manager would cut otherwise.
void FitWidthToTitle(QWidget& window);
// A "Help" button (F1 too) that shows the help topic and leaves the window open.
QPushButton* AddHelpButton(QDialogButtonBox& buttons, const QString& topic,
                           const QString& text = QStringLiteral("Help"));

} // namespace DialogParts
