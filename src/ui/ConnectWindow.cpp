/*
 * A fixed-size progress window with a bold heading, one line of text and a moving busy bar, used
 * in two ways. ConnectModal starts the connection from a zero-delay timer inside its own exec
 * loop, so the window is up before the blocking open, then accepts. ShowWhileConnecting shows the
 * window without taking focus, paints it at once and returns. Escape and the close box do nothing
 * until mClosable is set, and only ConnectModal sets it, after the open has returned.
 */
#include "ui/ConnectWindow.h"

#include "logging/ActivityLog.h"
#include "sql/DbConnection.h"
#include "tidewell/ConnectionRoutines.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ConnectWindow::ConnectWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(u"CommonUIConnectProgress"_s);
    setWindowTitle(u"Tidewell"_s);
    auto* heading = new QLabel(u"Tidewell"_s, this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto* line = new QLabel(u"Connecting to Tidewell..."_s, this);
    auto* busy = new QProgressBar(this);
    // A range of 0 to 0 turns the bar into a busy indicator with no value.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addWidget(busy);
    // The window keeps its layout's size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ConnectWindow::paintNow() {
    // Pending paint and layout events run but clicks and keys wait; repaint then draws at once,
    // because the caller's next step blocks this thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

bool ConnectWindow::ConnectModal(ActivityLog& activity, DbConnection& connection, QString& errorText) {
    bool opened = false;
    // The timer fires only after exec has shown the window and entered its loop. The by-reference
    // captures stay valid because exec returns only after accept runs inside this lambda.
    QTimer::singleShot(0, this, [&] {
        activity.Add(u"Connecting to Tidewell server '"_s + connection.DataSource() + u"' ..."_s);
        paintNow();
        opened = OpenConnectionDirect(connection, errorText);
        activity.Add(opened ? u"Connection to Tidewell was established."_s
                            : u"Failed to Connect to Tidewell."_s);
        mClosable = true;
        accept();
    });
    setModal(true);
    exec();
    return opened;
}

void ConnectWindow::ShowWhileConnecting() {
    // A progress notice: the keyboard stays with the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    paintNow();
}

// Escape ends up here; it is ignored while a connection is opening.
void ConnectWindow::reject() {
    if (mClosable)
        QDialog::reject();
}

void ConnectWindow::closeEvent(QCloseEvent* event) {
    if (mClosable)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
