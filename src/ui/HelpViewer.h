#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

// The one help window: shows the help pages, and addresses no browser could open.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // A local page, or a notice with an address to open elsewhere; raises the window.
    void ShowPage(const QUrl& url);
    QUrl CurrentPage() const { return mCurrent; }

private:
    QTextBrowser* mBrowser;
    QUrl mCurrent;
};
