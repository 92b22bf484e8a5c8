#pragma once

#include <QString>

class QDialogButtonBox;
class QGroupBox;
class QPushButton;
class QWidget;

// Pieces the import windows share.
namespace DialogParts {

// A titled frame holding one widget; a mnemonic in the title focuses that widget.
QGroupBox* Frame(const QString& title, QWidget* content);
// A "Help" button (F1 too) that shows the help topic and leaves the window open.
QPushButton* AddHelpButton(QDialogButtonBox& buttons, const QString& topic,
                           const QString& text = QStringLiteral("Help"));

} // namespace DialogParts
