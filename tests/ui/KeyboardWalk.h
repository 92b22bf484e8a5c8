#pragma once

// Walks a window as a keyboard and a screen reader would.

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace KeyboardWalk {

// The control a focused widget belongs to: itself or the nearest ancestor with a name (a date
// field's inner line edit is part of the field).
inline QString ControlName(QWidget* widget) {
    while (widget && widget->objectName().isEmpty() && !widget->isWindow())
        widget = widget->parentWidget();
    if (!widget)
        return QStringLiteral("(none)");
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Shows the window and presses Tab from its first focus until the focus comes back to it: the
// controls visited, in order, each once however many Tabs it keeps (links of one label, say).
inline QStringList TabWalk(QWidget& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return {QStringLiteral("(window never active)")};
    QWidget* first = QApplication::focusWidget();
    if (!first)
        return {};
    QStringList visited{ControlName(first)};
    bool left = false; // the first control may keep a few Tabs for itself (its links)
    for (int press = 0; press < 60; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == first && left)
            break;
        left = left || now != first;
        const QString name = ControlName(now);
        if (name != visited.last())
            visited << name;
    }
    return visited;
}

inline bool IsOperated(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Link:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ProgressBar:
        return true;
    default:
        return false;
    }
}

inline void collectUnnamed(QAccessibleInterface* node, QStringList& unnamed) {
    if (!node || node->state().invisible)
        return;
    if (IsOperated(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject* object = node->object();
        unnamed << (object
                        ? QString::fromLatin1(object->metaObject()->className()) + u' ' + object->objectName()
                        : QStringLiteral("(no object)"));
    }
    // The rows of a list or table speak for themselves.
    if (node->role() == QAccessible::List || node->role() == QAccessible::Table)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), unnamed);
}

// The controls of the shown window that a user operates and a screen reader cannot name.
inline QStringList UnnamedControls(QWidget& window) {
    QStringList unnamed;
    collectUnnamed(QAccessible::queryAccessibleInterface(&window), unnamed);
    return unnamed;
}

} // namespace KeyboardWalk
