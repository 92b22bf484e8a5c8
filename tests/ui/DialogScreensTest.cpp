// Pictures of the import windows (build folder, screens/*.png) in the Fusion style, to look at; each
// window must fit a 1024x768 screen.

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
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Draws each window in the Fusion style into the screens folder; TearDown restores the previous
// style by name, so later tests are not drawn in Fusion.
class DialogScreensTest : public VariablePickerTest {
protected:
    void SetUp() override {
        VariablePickerTest::SetUp();
        mOldStyle = QApplication::style()->name();
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        // mkpath also succeeds when the folder already exists, so repeated runs pass.
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(mOldStyle)); }

    static QString folder() { return QCoreApplication::applicationDirPath() + u"/screens"_s; }

    // Shows the window and waits until it is exposed, then drops keyboard focus so no focus mark
    // appears in the picture. The frame height counts the title bar, and the minimum size hint is
    // checked too, so the layout itself needs no more than 1024 by 768.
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

// Present time for both date windows, 14:37:12 on 05/20/2026.
const OleDate May20 = *OleDate::parse(u"05/20/2026 14:37:12"_s, OleDate::UsSlashed);

TEST_F(DialogScreensTest, SavesEachImportWindow) {
    DateRangeDialog local([] { return May20; });
    save(local, u"CommonUIDatePicker"_s);

    DateRangeUtcDialog::Zones zones;
    zones.collectorOffsetMinutes = -300;
    zones.interfaceOffsetMinutes = -240;
    zones.collectorName = u"Central Standard Time"_s;
    zones.interfaceName = u"Eastern Standard Time"_s;
    DateRangeUtcDialog utc(zones, [] { return May20; });
    save(utc, u"CommonUIDatePickerUTC"_s);

    VariablePickerDialog picker(mGatherer, ReadVariableDetails(mGatherer));
    // Adding all variables fills the chosen list before the picture is taken.
    QTest::mouseClick(picker.findChild<QAbstractButton*>(u"addall"_s), Qt::LeftButton);
    save(picker, u"CommonPickVariable"_s);

    // The login window needs a SuperUserCheck over a live connection; its fields are filled, but
    // the check is never run here.
    const std::unique_ptr<DbConnection> root = sSet->Connect(u"RIROZIR"_s);
    ASSERT_TRUE(root);
    const StandInPasswordScramble scramble;
    const SuperUserCheck check(*root, scramble);
    SuperUserLoginDialog login(check);
    login.findChild<QLineEdit*>(u"username"_s)->setText(u"SUPERVISOR"_s);
    login.findChild<QLineEdit*>(u"password"_s)->setText(u"TIDEWELL"_s);
    save(login, u"CommonUISuperUserLogin"_s);
}

} // namespace
