/*
 * A top-level window (Qt::Window even when it has a parent) holding a text browser and Back and
 * Close buttons. ShowPage loads an existing local file, or else writes a notice naming the missing
 * file or the address. mCurrent follows both ShowPage calls and links followed inside the browser,
 * through sourceChanged.
 */
#include "ui/HelpViewer.h"

#include "ui/ThemeIcons.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HelpViewer::HelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , mBrowser(new QTextBrowser(this)) {
    setObjectName(u"HelpViewer"_s);
    setWindowTitle(u"k47105 Help"_s);
    mBrowser->setOpenLinks(true);
    // Links are followed inside the browser; none is handed to the system.
    mBrowser->setOpenExternalLinks(false);
    mBrowser->setObjectName(u"helpText"_s);
    // Tab goes on to the buttons instead of round the page's links for ever.
    mBrowser->setTabChangesFocus(true);
    mBrowser->setAccessibleName(u"Help page"_s);
    auto* back = new QPushButton(ThemeIcons::Get(u"back"_s), u"&Back"_s, this);
    auto* close = new QPushButton(ThemeIcons::Get(u"close"_s), u"&Close"_s, this);
    back->setObjectName(u"btnBack"_s);
    close->setObjectName(u"btnClose"_s);
    connect(back, &QPushButton::clicked, mBrowser, &QTextBrowser::backward);
    // Back is enabled only while the browser has history; it starts disabled.
    connect(mBrowser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(mBrowser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) { mCurrent = url; });
    back->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mBrowser);
    layout->addLayout(buttons);
    // Tab goes from the page to Close.
    setTabOrder(mBrowser, close);
    resize(720, 560);
}

void HelpViewer::ShowPage(const QUrl& url) {
    // Set even when the page is missing, so CurrentPage reports the address that was asked for.
    mCurrent = url;
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
        mBrowser->setSource(url);
    } else {
        // No page of that name here, or an address for a browser this machine lacks.
        const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
        // The address is escaped so it shows as text, never as markup.
        mBrowser->setHtml(url.isLocalFile()
                              ? u"<h2>No help page</h2><p>This help page is not installed:</p><p><tt>"_s +
                                    where.toHtmlEscaped() + u"</tt></p>"_s
                              : u"<h2>Open in a web browser</h2><p>No web browser could be started here. "
                                u"Open this address on a computer that has one:</p><p><tt>"_s +
                                    where.toHtmlEscaped() + u"</tt></p>"_s);
    }
    // An already open viewer is brought to the front and given focus.
    show();
    raise();
    activateWindow();
}
