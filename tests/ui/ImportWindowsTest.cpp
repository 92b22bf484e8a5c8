// Pictures of the import windows (build folder, screens/*.png) in the Fusion style, to look at; each
// window must fit a 1024x768 screen and reach each control by its own Alt+letter.

#include "VariablePickerFixture.h"
#include "model/VariableDetails.h"
#include "sql/DbConnection.h"
#include "tidewell/PasswordDecoding.h"
#include "tidewell/SuperUserCheck.h"
#include "ui/DateRangeDialog.h"
#include "ui/SuperUserLoginDialog.h"
#include "ui/VariablePickerDialog.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Switches to the Fusion style and makes sure the screens folder exists; TearDown restores the
// previous style by name.
class ImportWindowsTest : public VariablePickerTest {
protected:
    void SetUp() override {
        VariablePickerTest::SetUp();
        mOldStyle = QApplication::style()->name();
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(mOldStyle)); }

    static QString folder() { return QCoreApplication::applicationDirPath() + u"/screens"_s; }

    // Waits for exposure and clears focus before grabbing, so no focus mark shows; the frame
    // height includes the title bar, and the minimum size hint must also fit 1024 by 768.
    static void save(QWidget& window, const QString& name) {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        EXPECT_LE(window.width(), 1024) << name.toStdString();
        EXPECT_LE(window.frameGeometry().height(), 768) << name.toStdString();
        EXPECT_TRUE(window.minimumSizeHint().width() <= 1024 && window.minimumSizeHint().height() <= 768);
        EXPECT_TRUE(window.grab().save(folder() + u"/"_s + name + u".png"_s)) << name.toStdString();
    }

    QString mOldStyle;
};

const OleDate May20 = *OleDate::parse(u"05/20/2026 14:37:12"_s, OleDate::UsSlashed);

// The four windows filled as a user first sees them, named by their objectName.
class ImportWindows {
public:
    // root must outlive this object, since mCheck runs on it. mScramble is declared before mCheck,
    // so it is built first and the check binds to a constructed scramble; mWindows comes last, so
    // the login dialog is destroyed before the check it refers to.
    ImportWindows(const VariableGatherer& gatherer, DbConnection& root)
        : mCheck(root, mScramble) {
        // Both date windows see the fixed May20 as the present.
        mWindows.push_back(std::make_unique<DateRangeDialog>([] { return May20; }));
        DateRangeUtcDialog::Zones zones;
        zones.collectorOffsetMinutes = -300;
        zones.interfaceOffsetMinutes = -240;
        zones.collectorName = u"Central Standard Time"_s;
        zones.interfaceName = u"Eastern Standard Time"_s;
        mWindows.push_back(std::make_unique<DateRangeUtcDialog>(zones, [] { return May20; }));
        auto picker = std::make_unique<VariablePickerDialog>(gatherer, ReadVariableDetails(gatherer));
        // Clicking addall fills the picker's chosen list before it is drawn.
        QTest::mouseClick(picker->findChild<QAbstractButton*>(u"addall"_s), Qt::LeftButton);
        mWindows.push_back(std::move(picker));
        auto login = std::make_unique<SuperUserLoginDialog>(mCheck);
        login->findChild<QLineEdit*>(u"username"_s)->setText(u"SUPERVISOR"_s);
        login->findChild<QLineEdit*>(u"password"_s)->setText(u"TIDEWELL"_s);
        mWindows.push_back(std::move(login));
    }
    // Windows in build order: local dates, UTC dates, picker, login.
    const std::vector<std::unique_ptr<QDialog>>& all() const { return mWindows; }

private:
    const StandInPasswordScramble mScramble;
    const SuperUserCheck mCheck;
    std::vector<std::unique_ptr<QDialog>> mWindows;
};

// Each picture takes its file name from the window's objectName.
TEST_F(ImportWindowsTest, SavesEachImportWindow) {
    const std::unique_ptr<DbConnection> root = sSet->Connect(u"RIROZIR"_s);
    ASSERT_TRUE(root);
    ImportWindows windows(mGatherer, *root);
    for (const auto& window : windows.all())
        save(*window, window->objectName());
}

// Alt+letter must reach one control only.
TEST_F(ImportWindowsTest, EachWindowsMnemonicsAreUnique) {
    const std::unique_ptr<DbConnection> root = sSet->Connect(u"RIROZIR"_s);
    ASSERT_TRUE(root);
    ImportWindows windows(mGatherer, *root);
    // Gathers the texts of buttons, labels and group boxes; QKeySequence::mnemonic yields Alt plus
    // the letter after an ampersand, or nothing. Each key must be distinct, so "&Start" and
    // "&Save" in one window would both give Alt+S and fail; each window must also have at least
    // three.
    for (const auto& window : windows.all()) {
        QStringList texts;
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
            texts << button->text();
        for (const QLabel* label : window->findChildren<QLabel*>())
            texts << label->text();
        for (const QGroupBox* frame : window->findChildren<QGroupBox*>())
            texts << frame->title();
        QStringList keys;
        for (const QString& text : texts) {
            const QKeySequence key = QKeySequence::mnemonic(text);
            if (!key.isEmpty())
                keys << key.toString();
        }
        // A QSet drops repeats, so its size equals the list's only when no letter repeats.
        const QStringList distinct(QSet<QString>(keys.begin(), keys.end()).values());
        EXPECT_EQ(keys.size(), distinct.size())
            << window->objectName().toStdString() << ": " << keys.join(u' ').toStdString();
        EXPECT_GE(keys.size(), 3) << window->objectName().toStdString();
    }
}

} // namespace
