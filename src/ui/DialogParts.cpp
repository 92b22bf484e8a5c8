/*
 * Helpers that the import windows share. They put one widget in a titled frame that hands on focus
 * and a spoken name, chain tab order, set a minimum width from the window title, and add a Help
 * button with an F1 shortcut. Each works on widgets the caller has already made, and ownership
 * follows Qt parents.
 */
#include "ui/DialogParts.h"

#include "core/ProcessObjects.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace DialogParts {

QGroupBox* Frame(const QString& title, QWidget* content) {
    auto* frame = new QGroupBox(title);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(content);
    frame->setFocusProxy(content);
    // A spoken name set earlier is kept.
    if (content->accessibleName().isEmpty())
        content->setAccessibleName(SpokenName(title));
    return frame;
}

QString SpokenName(const QString& title) {
    QString spoken = title;
    // "S&tart Date:" becomes "Start Date".
    spoken.remove(u'&');
    while (spoken.endsWith(u':'))
        spoken.chop(1);
    return spoken.trimmed();
}

void TabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // Each widget is linked to the one before it; a list of one widget or none changes
        // nothing.
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void FitWidthToTitle(QWidget& window) {
    // The title bar's font is the window manager's; the application font, a bold margin and room
    // for the icon and the three title-bar buttons come close enough on common desktops.
    QFont titleFont = window.font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(window.windowTitle());
    const int decorations = 10 * QFontMetrics(titleFont).height();
    // The minimum width only grows, never shrinks below what the layout already asked for.
    window.setMinimumWidth(qMax(window.minimumWidth(), titleWidth + decorations));
}

QPushButton* AddHelpButton(QDialogButtonBox& buttons, const QString& topic, const QString& text) {
    QPushButton* help = buttons.addButton(text, QDialogButtonBox::HelpRole);
    // Not auto-default, so Enter never presses Help.
    help->setAutoDefault(false);
    const auto show = [topic] { ShowHelpTopic(topic); };
    QObject::connect(help, &QPushButton::clicked, help, show);
    // Parented to the window: F1 works anywhere in it and the shortcut is deleted with it.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, buttons.window());
    QObject::connect(f1, &QShortcut::activated, help, show);
    return help;
}

} // namespace DialogParts
