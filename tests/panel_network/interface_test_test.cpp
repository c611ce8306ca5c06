// The interface test's USB check over report files under the root's
// "/proc/scsi/usb-storage/", and the way its box and its close button meet.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "fake_print_server.h"
#include "fake_wifi_scanner.h"
#include "interfacetest.h"
#include "modal_driver.h"
#include "settingwifi.h"
#include "tavo_path.h"

namespace {

// Each file in this directory, under the test root, stands for one stick's report; the file name
// plays the role of the host number.
const QString kUsbDir = QStringLiteral("/proc/scsi/usb-storage/");

// Only Vendor and Product are meant to reach the box; the serial and transport lines are there so
// the check has to skip them.
QByteArray Report(int host, const char* vendor, const char* product, const char* serial)
{
    return QStringLiteral("   Host scsi%1: usb-storage\n       Vendor: %2\n      Product: %3\nSerial Number: %4\n"
                          "     Protocol: Transparent SCSI\n    Transport: Bulk\n")
        .arg(host)
        .arg(QString::fromLatin1(vendor), QString::fromLatin1(product), QString::fromLatin1(serial))
        .toLatin1();
}

class UsbCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared and recreated before the dialog exists, so every test starts with no sticks and
        // an empty directory.
        QDir(tavo::path(kUsbDir)).removeRecursively();
        QDir().mkpath(tavo::path(kUsbDir));
        m_pDialog = new interfaceTest;
        m_pDialog->show();
    }
    void TearDown() override
    {
        // The dialog goes first, so no check is running when its directory is removed.
        delete m_pDialog;
        QDir(tavo::path(kUsbDir)).removeRecursively();
    }
    // A fatal assertion here ends only this helper, not the calling test, which then fails on the
    // missing stick's text.
    static void Stick(const QString& name, const QByteArray& report)
    {
        QFile f(tavo::path(kUsbDir + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(report);
    }
    QPushButton* B(const char* name) { return m_pDialog->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // Presses USB and waits for the first check to write the box.
    QString FirstText()
    {
        // Right after the click the box exists, shows and is still empty, so its text comes from a
        // later check rather than from the click itself.
        B("btUsb")->click();
        EXPECT_FALSE(m_pDialog->m_pUsbBox.isNull());
        if (m_pDialog->m_pUsbBox.isNull())
            return QString();
        EXPECT_TRUE(m_pDialog->m_pUsbBox->isVisible());
        EXPECT_EQ(m_pDialog->m_pUsbBox->text(), QString());
        // Stops on text or on the box being deleted; a deleted box yields an empty string rather
        // than a dangling access.
        WaitUntil([&] { return m_pDialog->m_pUsbBox.isNull() || !m_pDialog->m_pUsbBox->text().isEmpty(); });
        return m_pDialog->m_pUsbBox.isNull() ? QString() : m_pDialog->m_pUsbBox->text();
    }
    // Exactly one button must read "Cancel"; a duplicate or a missing one fails here, and null
    // comes back when there is none.
    QPushButton* Cancel()
    {
        QPushButton* found = nullptr;
        int count = 0;
        for (QAbstractButton* b : m_pDialog->m_pUsbBox->buttons())
            if (b->text() == QStringLiteral("Cancel")) {
                found = qobject_cast<QPushButton*>(b);
                ++count;
            }
        EXPECT_EQ(count, 1);
        return found;
    }

    interfaceTest* m_pDialog = nullptr;
};

TEST_F(UsbCheck, TheFormShowsItsCaptions)
{
    // The form's own 1024x600 size and captions, as the panel shows them.
    EXPECT_EQ(m_pDialog->size(), QSize(1024, 600));
    EXPECT_EQ(m_pDialog->windowTitle(), QStringLiteral("Dialog"));
    EXPECT_EQ(m_pDialog->findChild<QLabel*>(QStringLiteral("label_2"))->text(),
              QStringLiteral("USB 검사 \nUSB 저장 장치를 프린터 뒤에 연결 한다음 \"USB\" 버튼을  눌러주세요. "));
    EXPECT_EQ(B("pushButton")->text(), QStringLiteral("닫기"));
    EXPECT_EQ(B("btWifi")->text(), QStringLiteral("Wifi"));
}

TEST_F(UsbCheck, OneStickShowsItsVendorAndProductOnly)
{
    Stick(QStringLiteral("0"), Report(0, "Acme", "Flash Disk", "0123456789"));
    EXPECT_EQ(FirstText(), QStringLiteral("Acme Flash Disk"));
    EXPECT_FALSE(m_pDialog->m_pUsbBox->isModal());
    // The box is not modal, so the dialog's buttons stay usable while it is open.
    EXPECT_TRUE(m_pDialog->m_pUsbBox->styleSheet().startsWith(QStringLiteral("QLabel{font: 13pt; min-width: 400px;")));
}

TEST_F(UsbCheck, TwoSticksShowTwoLinesInDirectoryOrderAndUnpluggingIsFollowed)
{
    Stick(QStringLiteral("0"), Report(0, "Acme", "Flash Disk", "1"));
    Stick(QStringLiteral("1"), Report(1, "Brio", "Pocket", "2"));
    // The check follows the directory's unsorted listing, so the expectation is built from the
    // same listing: with "0" first it is "Acme Flash Disk\nBrio Pocket".
    const QStringList order = QDir(tavo::path(kUsbDir)).entryList(QDir::Files, QDir::Unsorted);
    const QString lines = order.first() == QStringLiteral("0") ? QStringLiteral("Acme Flash Disk\nBrio Pocket")
                                                               : QStringLiteral("Brio Pocket\nAcme Flash Disk");
    EXPECT_EQ(FirstText(), lines);
    // Each check rereads the directory, so removing one report drops its line and removing the
    // last gives the no-file text.
    QFile::remove(tavo::path(kUsbDir + QStringLiteral("1")));
    EXPECT_TRUE(WaitUntil([&] { return m_pDialog->m_pUsbBox->text() == QStringLiteral("Acme Flash Disk"); }));
    QFile::remove(tavo::path(kUsbDir + QStringLiteral("0")));
    EXPECT_TRUE(WaitUntil([&] { return m_pDialog->m_pUsbBox->text() == QStringLiteral("No File in Usb-storage"); }));
}

TEST_F(UsbCheck, NoStickSaysSo)
{
    EXPECT_EQ(FirstText(), QStringLiteral("No File in Usb-storage"));
    // Even with the directory itself gone, the check still reports no file rather than deleting
    // the box.
    QDir(tavo::path(kUsbDir)).removeRecursively();
    EXPECT_TRUE(WaitUntil([&] { return m_pDialog->m_pUsbBox.isNull() || m_pDialog->m_pUsbBox->text().isEmpty() == false; }));
    EXPECT_EQ(m_pDialog->m_pUsbBox->text(), QStringLiteral("No File in Usb-storage"));
}

TEST_F(UsbCheck, ASecondUsbPressLeavesTheOpenBoxAlone)
{
    Stick(QStringLiteral("0"), Report(0, "Acme", "Flash Disk", "1"));
    EXPECT_EQ(FirstText(), QStringLiteral("Acme Flash Disk"));
    // A second press while the box is open must not replace it; the pointer stays the same.
    QMessageBox* box = m_pDialog->m_pUsbBox;
    B("btUsb")->click();
    EXPECT_EQ(m_pDialog->m_pUsbBox.data(), box);
    // Here Cancel only confirms the box still has a single Cancel button; nothing is clicked.
    Cancel();
}

TEST_F(UsbCheck, CancelThenCloseEndsTheDialogAtOnce)
{
    EXPECT_EQ(FirstText(), QStringLiteral("No File in Usb-storage"));
    // A QPointer observes the box's deletion after the dialog's own pointer has been cleared.
    QPointer<QMessageBox> box = m_pDialog->m_pUsbBox;
    Cancel()->click();
    // Cancelling clears the dialog's pointer at once, while the box itself may close a little
    // later.
    EXPECT_TRUE(m_pDialog->m_pUsbBox.isNull());
    EXPECT_TRUE(WaitUntil([&] { return box.isNull() || !box->isVisible(); }));
    B("pushButton")->click();
    EXPECT_FALSE(m_pDialog->isVisible());
}

TEST_F(UsbCheck, CloseWithTheBoxOpenEndsTheDialogAtTheNextCheck)
{
    Stick(QStringLiteral("0"), Report(0, "Acme", "Flash Disk", "1"));
    EXPECT_EQ(FirstText(), QStringLiteral("Acme Flash Disk"));
    // The next check finds the close request; a new stick shows it came.
    Stick(QStringLiteral("1"), Report(1, "Brio", "Pocket", "2"));
    // With the box open, close only sets m_bCloseRequest; the dialog hides at the next check,
    // which has by then read the second stick, so the box ends with two lines, one newline.
    B("pushButton")->click();
    EXPECT_TRUE(m_pDialog->isVisible());
    EXPECT_TRUE(m_pDialog->m_bCloseRequest);
    EXPECT_TRUE(WaitUntil([&] { return !m_pDialog->isVisible(); }));
    ASSERT_FALSE(m_pDialog->m_pUsbBox.isNull());
    EXPECT_EQ(m_pDialog->m_pUsbBox->text().count(QLatin1Char('\n')), 1);
}

TEST_F(UsbCheck, WithoutABoxCloseEndsTheDialogAtOnce)
{
    // With no box open nothing is pending, so close hides the dialog during the click.
    B("pushButton")->click();
    EXPECT_FALSE(m_pDialog->isVisible());
}

TEST_F(UsbCheck, TheWifiButtonRunsTheWifiDialogFramelessOverTheTest)
{
    // Lives for the whole test so the Wi-Fi dialog's single scan goes through the fake.
    CFakeWifiScanner scanner;
    const Qt::WindowFlags frameless = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
    QWidget* parent = nullptr;
    bool flags = false;
    bool modal = false;
    // Runs once SettingWifi is shown modally: records its parent, frameless flags and modality,
    // then cancels so its exec returns to the click.
    OnModal<SettingWifi>([&](SettingWifi* wifi) {
        parent = wifi->parentWidget();
        flags = (wifi->windowFlags() & frameless) == frameless;
        modal = wifi->isModal();
        wifi->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    });
    B("btWifi")->click();
    EXPECT_EQ(parent, m_pDialog);
    EXPECT_TRUE(flags);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(m_pDialog->isVisible());
    // After cancelling no SettingWifi remains a child of the test dialog.
    EXPECT_TRUE(m_pDialog->findChildren<SettingWifi*>().isEmpty());
    EXPECT_EQ(scanner.m_iScans, 1);
}

}  // namespace
