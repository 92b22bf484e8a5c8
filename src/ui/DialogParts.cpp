#include "ui/DialogParts.h"

#include "core/ProcessObjects.h"

#include <QDialogButtonBox>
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
    return frame;
}

QPushButton* AddHelpButton(QDialogButtonBox& buttons, const QString& topic, const QString& text) {
    QPushButton* help = buttons.addButton(text, QDialogButtonBox::HelpRole);
    help->setAutoDefault(false);
    const auto show = [topic] { ShowHelpTopic(topic); };
    QObject::connect(help, &QPushButton::clicked, help, show);
    auto* f1 = new QShortcut(QKeySequence::HelpContents, buttons.window());
    QObject::connect(f1, &QShortcut::activated, help, show);
    return help;
}

} // namespace DialogParts
