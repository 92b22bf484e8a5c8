#pragma once

#include <QApplication>
#include <QDeadlineTimer>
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
