#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Answers the next modal window from a timer while the code under test waits in its exec():
// the action gets the window. A window that never comes fails the test when the deadline passes
// instead of hanging it.
class NextModal {
public:
    explicit NextModal(std::function<void(QWidget*)> action, int deadlineMs = 5000)
        : mAction(std::move(action))
        , mDeadline(deadlineMs) {
        mTimer.setInterval(10);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { poll(); });
        mTimer.start();
    }
    ~NextModal() {
        mTimer.stop();
        EXPECT_TRUE(mAnswered) << "no modal window came";
    }
    bool answered() const { return mAnswered; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            mTimer.stop();
            mAnswered = true;
            // Mnemonics and shortcuts reach only the active window, and on a busy machine the
            // window becomes active some time after it is shown.
            modal->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(modal)) << "the modal window never became active";
            mAction(modal);
        } else if (mDeadline.hasExpired()) {
            mTimer.stop();
        }
    }

    std::function<void(QWidget*)> mAction;
    QDeadlineTimer mDeadline;
    QTimer mTimer;
    bool mAnswered = false;
};

// The ways out of a window that mean Cancel: its Cancel button by the mnemonic Alt+C (the click
// comes ~100 ms later, so this waits for it), Escape, and the close box.
inline QList<std::function<void(QWidget*)>> CancellingWaysOut(const QString& cancelButton) {
    return {
        [cancelButton](QWidget* window) {
            auto* cancel = window->findChild<QAbstractButton*>(cancelButton);
            ASSERT_TRUE(cancel);
            QSignalSpy clicked(cancel, &QAbstractButton::clicked);
            QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
            const bool wasClicked = clicked.wait();
            EXPECT_TRUE(wasClicked) << "Alt+C did not click Cancel";
            if (!wasClicked)
                window->close(); // fail, never hang in the window's exec()
        },
        [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); },
        [](QWidget* window) { window->close(); },
    };
}
