/*
 * Builds the About dialog: a read-only, one-column table of product facts with the row names as
 * its vertical header, two help links and a Close button. The table is sized so that all of it
 * shows without scroll bars. Each link opens its page through the GuiWindows passed in, and since
 * the links hold it by reference it must outlive the dialog.
 */
#include "ui/AboutWindow.h"

#include "core/HelpTopics.h"
#include "core/ProcessObjects.h"
#include "core/ProductInfo.h"
#include "ui/DialogParts.h"
#include "ui/GuiWindows.h"
#include "ui/ThemeIcons.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A link that says what it opens; the path of the page is its tip.
QLabel* linkLabel(GuiWindows& windows, const QString& name, const QString& text, const QString& topic,
                  QWidget* parent) {
    // The help folder plus the topic and ".html", made absolute so the link does not depend on the
    // current directory.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(gHelpFile + u'/' + topic + u".html"_s).absoluteFilePath());
    // Both the URL and the visible text are HTML-escaped, so a path or text containing '&' or '<'
    // keeps the anchor markup intact.
    auto* label = new QLabel(u"<a href=\""_s + url.toString().toHtmlEscaped() + u"\">"_s +
                                 text.toHtmlEscaped() + u"</a>"_s,
                             parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
    label->setToolTip(url.toLocalFile());
    // Together with the strong focus, this lets the link be reached with Tab and followed from the
    // keyboard.
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setFocusPolicy(Qt::StrongFocus);
    // The link is handed to GuiWindows rather than opened by the label itself.
    QObject::connect(label, &QLabel::linkActivated, parent,
                     [&windows](const QString& link) { windows.OpenLink(QUrl(link)); });
    return label;
}

} // namespace

AboutWindow::AboutWindow(GuiWindows& windows, QWidget* parent)
    : QDialog(parent) {
    setObjectName(u"CommonHelpAbout"_s);
    setWindowTitle(u"About ..."_s);
    setWindowIcon(ThemeIcons::Get(u"tidewell"_s));

    const QList<QPair<QString, QString>> rows{
        {u"Product:"_s, ProductInfo::Description},
        {u"Version:"_s, ProductInfo::VersionText()},
        {u"Build Numbers:"_s, ProductInfo::BuildNumber + u" (Application)  "_s +
                                  QString::number(ProductInfo::TypeBuildNumber) + u" (Type) "_s +
                                  QString::number(ProductInfo::PlatformBuildNumber) + u" (Platform)"_s},
        {u"Identifier :"_s, ProductInfo::ProductName},
    };
    auto* grid = new QTableWidget(static_cast<int>(rows.size()), 1, this);
    grid->setObjectName(u"ProductInformation"_s);
    grid->setAccessibleName(u"Product Information"_s);
    grid->setHorizontalHeaderLabels({u"Product Information:"_s});
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    // Row names go into the vertical header, so the single column holds only the values.
    for (int row = 0; row < rows.size(); ++row) {
        grid->setVerticalHeaderItem(row, new QTableWidgetItem(rows[row].first));
        grid->setItem(row, 0, new QTableWidgetItem(rows[row].second));
    }
    grid->setWordWrap(false);
    // Word wrap is off before sizing, so each value is measured on a single line.
    grid->resizeColumnsToContents();
    grid->resizeRowsToContents();
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The whole grid shows, whatever the font: no scrolling, no cut text.
    grid->setMinimumWidth(grid->verticalHeader()->sizeHint().width() + grid->horizontalHeader()->length() +
                          2 * grid->frameWidth());
    // The height is the column header, plus the height of every row, plus the frame on both sides;
    // a 1-pixel frame adds 2.
    grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height() + grid->verticalHeader()->length() +
                         2 * grid->frameWidth());
    // Stretch is set only after the sizes are fixed, so it widens the column when the dialog grows
    // but does not change the measured minimum.
    grid->horizontalHeader()->setStretchLastSection(true);

    auto* close = new QPushButton(ThemeIcons::Get(u"exit"_s), u"&Close"_s, this);
    close->setObjectName(u"btnClose"_s);
    // Enter presses Close, which accepts the dialog.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addWidget(linkLabel(windows, u"lnkContents"_s, u"Help contents"_s, HelpTopics::Contents, this));
    layout->addWidget(linkLabel(windows, u"lnkReleaseNotes"_s, u"Release notes"_s,
                                HelpTopics::InterfaceReleaseNotes, this));
    layout->addLayout(buttons);
    DialogParts::FitWidthToTitle(*this);
}
