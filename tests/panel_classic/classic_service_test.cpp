// appUkt's factory test hub and serial dialog on the classic main screen
// against the fake print server and the flash stand-in: the controls the
// shared form loses, the tablet edition, the plain quality print over the
// pictures of tools/testpictures, and the serial record that keeps the
// driver IC type already in flash.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include <set>
#include <string>

#include "classic_startup.h"
#include "dialog_headalignment.h"
#include "factory_records.h"
#include "hub_fixture.h"
#include "log_lines.h"
#include "mtd_standin.h"
#include "save_sn_dialog.h"
#include "settings_app.h"
#include "widget.h"

namespace {

// The pages go out in this order. The sizes read from these files in SetUp are matched index by
// index against the page headers.
const char* const kQualityPictures[] = {"/home/root/test_head.bmp", "/home/root/test_image1.jpg",
                                        "/home/root/test_image2.jpg", "/home/root/test_image3.jpg"};

// The hub over appUkt's settings store (the older key profile).
class ClassicHub : public Hub
{
protected:
    void SetUp() override
    {
        Hub::SetUp();
        // The older key profile is set after the base SetUp, so it is the one in force for every
        // ClassicHub test.
        g_AppConfig.SetKeyProfile(SETTINGS_PROFILE_OLDER);
    }
    // What was sent since the last ClearFrames besides the classic screen's
    // own polls (status, firmware retries, the sensor request it alternates).
    QList<CFakeFrame> Actions()
    {
        // Only device frames carrying the sensor sub-command are dropped. Any other device request
        // counts as an action.
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : Sent())
            if (!(f.Command() == CMD_DEV && f.Word(0) == uint32_t(DevSub_GetSensor)))
                out << f;
        return out;
    }
};

TEST_F(ClassicHub, TheSharedFormLosesTheFactoryCopyPrintCommandsAndNozzleButtons)
{
    for (const char* name : {"btSaveFactory", "btnStartDoc", "btnPrint", "btnNozzleTest"})
        EXPECT_EQ(m_pHub->findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(m_pHub->findChild<QGroupBox*>(QStringLiteral("groupBox_6")), nullptr);
    QPushButton* editor = B("btn_TestEditorStart");
    // The editor button keeps its place on the form but is hidden.
    EXPECT_EQ(editor->geometry(), QRect(610, 400, 181, 61));
    EXPECT_TRUE(editor->isHidden());
    EXPECT_EQ(B("btnVendor_Quillo")->text(), "VENDOR\nTablet");
    EXPECT_EQ(m_pHub->size(), QSize(1024, 600));
    // The other controls stay.
    for (const char* name : {"btn_QualityPrint", "btn_Alignment", "btSetSn", "btBootUpgrade", "btnHeadCleaning",
                             "btTestAppStart", "btnVendor_QALVOTE"})
        EXPECT_NE(m_pHub->findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(ClassicHub, DevMenuOpensThisBuildsHubOverTheClassicScreen)
{
    // "DEV MENU" as the menu leaves it once the developer code was entered.
    QPushButton* devMenu = ButtonOf(m_pScreen, "pushButton");
    // Enabling and showing the button stands in for entering the developer code.
    devMenu->setEnabled(true);
    devMenu->show();
    bool seen = false;
    OnModal<printer_test>([&](printer_test* hub) {
        seen = true;
        EXPECT_EQ(hub->parentWidget(), m_pScreen);
        EXPECT_EQ(hub->findChild<QPushButton*>(QStringLiteral("btSaveFactory")), nullptr);
        hub->findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
    });
    devMenu->click();
    EXPECT_TRUE(seen);
}

TEST_F(ClassicHub, AlignmentOpensTheDialogWithoutParentModally)
{
    // The parent is preset to the hub, so if the dialog never opens, the null check fails.
    QWidget* parent = m_pHub;
    bool modal = false;
    OnModal<dialog_headalignment>([&](dialog_headalignment* d) {
        parent = d->parentWidget();
        modal = d->isModal();
        d->close();
    });
    B("btn_Alignment")->click();
    EXPECT_EQ(parent, nullptr);
    EXPECT_TRUE(modal);
}

TEST_F(ClassicHub, TheTabletButtonWritesVendor1AndARestartKeepsTheClassicScreen)
{
    // A non-zero vendor function beforehand shows that the button writes 0 for it.
    g_AppConfig.m_iVendorFunction = 3;
    B("btnVendor_Quillo")->click();
    QSettings vendor(tavo::path(QStringLiteral("/home/root/vendor.ini")), QSettings::IniFormat);
    EXPECT_EQ(vendor.value(QStringLiteral("APPCONFIG/VENDOR")).toInt(), 1);
    EXPECT_EQ(vendor.value(QStringLiteral("APPCONFIG/VENDORFUNCTION")).toInt(), 0);
    EXPECT_EQ(m_pHub->findChild<QLabel*>(QStringLiteral("lbl_current_vendor"))->text(), "Tavolin Quillo Tablet");
    // Pressing the button sends no frame.
    EXPECT_TRUE(Actions().isEmpty()) << "the edition counts from the next start";

    // The next start of appUkt reads the pair (the classic screen for vendor 1
    // is ClassicStartup's).
    g_AppConfig = settings_app();
    LoadClassicSettings();
    EXPECT_EQ(g_AppConfig.m_iVendor, 1);
    EXPECT_EQ(g_AppConfig.m_iVendorFunction, 0);
}

class ClassicQualityPrint : public ClassicHub
{
protected:
    void SetUp() override
    {
        ClassicHub::SetUp();
        // Stops early if the base SetUp failed, since later steps need its server and hub.
        if (HasFatalFailure())
            return;
        // The stored pictures as the printer carries them.
        QProcess generator;
        // Writes the pictures under the test root, then waits up to 60 s for a zero exit code.
        generator.start(QStringLiteral(TESTPICTURES_PATH), {tavo::path(QStringLiteral("/"))});
        ASSERT_TRUE(generator.waitForFinished(60000));
        ASSERT_EQ(generator.exitCode(), 0);
        for (const char* logical : kQualityPictures)
            m_Sizes.push_back(QImage(tavo::path(QString::fromLatin1(logical))).size());
        // Each setting gets a distinct value, so the header check can tell which field carries
        // which setting.
        g_PtrCtrl->EditMirror([](CTavoMirror& m) {
            m.m_PrinterSettings.Quality = 3;
            m.m_PrinterSettings.CutOption = 2;
            m.m_PrinterSettings.MediaType = 4;
            m.m_PrinterSettings.PaperMaterial = 5;
            m.m_PrinterSettings.Layout = 1;
            m.m_PrinterSettings.AutoRotation = 1;
        });
    }
    void TearDown() override
    {
        for (const char* logical : kQualityPictures)
            QFile::remove(tavo::path(QString::fromLatin1(logical)));
        ClassicHub::TearDown();
    }
    // Everything the hub sent: page frames and anything else.
    void ExpectPagesOnly(const QList<CFakeFrame>& sent, int pages)
    {
        // A non-image frame fails the first check and is skipped. `seen` indexes m_Sizes, so the
        // nth page is matched with the nth picture; at() throws if more pages arrive than
        // pictures.
        int seen = 0;
        for (const CFakeFrame& f : sent) {
            EXPECT_EQ(f.Command(), uint32_t(CMD_PRINT_IMAGE))
                << f.Command() << ": no settings, alignment, document or device frames";
            if (f.Command() != CMD_PRINT_IMAGE)
                continue;
            _ImagePrintHeader_ header{};
            std::memcpy(&header, f.Frame.Body, sizeof header);
            const QSize size = m_Sizes.at(static_cast<size_t>(seen));
            EXPECT_EQ(header.HeaderSize, 60u);
            EXPECT_EQ(header.Width, uint32_t(size.width())) << seen;
            EXPECT_EQ(header.Height, uint32_t(size.height())) << seen;
            // The size field is the padded row byte count for this width times the height.
            EXPECT_EQ(header.Size, uint32_t(ImageRowBytes(header.Width) * header.Height));
            EXPECT_EQ(header.CopyCount, 1u);
            EXPECT_EQ(header.BytePerPixel, 3u);
            // The mirror's settings as they are: the print changes none.
            EXPECT_EQ(header.PrintQuality, 3u);
            EXPECT_EQ(header.CutMode, 2u);
            EXPECT_EQ(header.PaperKinds, 5u);
            EXPECT_EQ(header.MediaType, 4u);
            EXPECT_EQ(header.ScaleMode, 1u);
            EXPECT_EQ(header.CutPages, 1u);
            ++seen;
        }
        EXPECT_EQ(seen, pages);
    }

    std::vector<QSize> m_Sizes;
};

TEST_F(ClassicQualityPrint, FourPlainPagesThenTheClosingMessage)
{
    QString shown;
    AnswerMessage(&shown);
    B("btn_QualityPrint")->click();
    // The closing message is captured by the queued answer before any frames are checked.
    EXPECT_EQ(shown, QStringLiteral("4장 인쇄가 되면 테스트 종료 입니다!"));
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 4));
    ExpectPagesOnly(Actions(), 4);
    // The picture goes out as it is stored: nothing is drawn on the head picture.
    const QImage head = PageOf(m_Server->FramesOf(CMD_PRINT_IMAGE).first());
    // The page is compared with the stored picture converted to RGB888, the three bytes per pixel
    // the header declares.
    EXPECT_EQ(head, QImage(tavo::path(QStringLiteral("/home/root/test_head.bmp"))).convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).AutoRotation, 1);
}

TEST_F(ClassicQualityPrint, AMissingSecondPictureStopsAfterTwoPages)
{
    // Without the third picture in the list, the head picture and the first image go out before
    // the load fails.
    QFile::remove(tavo::path(QStringLiteral("/home/root/test_image2.jpg")));
    QString shown;
    AnswerMessage(&shown);
    B("btn_QualityPrint")->click();
    EXPECT_EQ(shown, QStringLiteral("Failed to load image!"));
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 2));
    ExpectPagesOnly(Actions(), 2);
}

TEST_F(ClassicQualityPrint, AWalkThroughTheTabsAndTheQualityPrintSendsNothingTheOlderServerLacks)
{
    // The older print server knows none of these commands, nor the position
    // information request.
    const std::set<uint32_t> unknown = {6, 24, 25, 26, 27, 28};
    auto* tabs = m_pScreen->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    ASSERT_NE(tabs, nullptr);
    m_Server->ClearFrames();
    // Each tab is shown in turn, and one poll is awaited per tab so that any request a tab makes
    // is recorded.
    for (int tab = 0; tab <= 5 && tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        ASSERT_TRUE(m_Server->WaitForNext(CMD_GETSTATUS1)) << tab;
    }
    QString shown;
    AnswerMessage(&shown);
    B("btn_QualityPrint")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 4));
    ASSERT_TRUE(m_Server->WaitForNext(CMD_GETSTATUS1));
    for (const CFakeFrame& f : m_Server->Frames()) {
        EXPECT_EQ(unknown.count(f.Command()), 0u) << f.Command();
        if (f.Command() == CMD_DEV) {
            // Device frames are allowed, but not the position information request.
            EXPECT_NE(f.Word(0), uint32_t(DevSub_GetPositionInfo));
        }
    }
}

// ---- serial dialog ---------------------------------------------------------------

constexpr unsigned kFlashSize = 0x1000000;
constexpr unsigned kBlock = 0x10000;

class ClassicSerial : public ClassicHub
{
protected:
    void SetUp() override
    {
        ClassicHub::SetUp();
        if (HasFatalFailure())
            return;
        QDir().mkpath(tavo::path(QStringLiteral("/dev")));
        CMtdStandInGeometry g;
        g.Size = kFlashSize;
        g.EraseSize = kBlock;
        g.Flags = 0xC00;
        ASSERT_TRUE(tavo_mtd_standin_create(Flash(), g));
        QFile::remove(QString::fromStdString(Flash() + ".log"));
    }
    void TearDown() override
    {
        QFile::remove(QString::fromStdString(Flash()));
        QFile::remove(QString::fromStdString(Flash() + ".geometry"));
        QFile::remove(QString::fromStdString(Flash() + ".log"));
        ClassicHub::TearDown();
    }
    static std::string Flash() { return tavo::path(QStringLiteral("/dev/mtd2")).toStdString(); }
    static QByteArray FlashBytes(qint64 offset, qint64 length)
    {
        QFile f(QString::fromStdString(Flash()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        f.seek(offset);
        return f.read(length);
    }
    // A record as appTavolin's dialog writes it, then the copy appUkt loads.
    static void StoreRecord(const QByteArray& text, char bmAdc, char driverIc)
    {
        // Text at offset 0, the flag at byte 27 and the driver IC type at byte 28; every other
        // byte is zero. The settings are reloaded from flash afterwards.
        QByteArray record(FACTORY_FLASH_SIZE, '\0');
        record.replace(0, text.size(), text);
        record[27] = bmAdc;
        record[28] = driverIc;
        QFile f(QString::fromStdString(Flash()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(FACTORY_FLASH_OFFSET);
        f.write(record);
        f.close();
        g_AppConfig.FactorySettings_load();
    }
    static int LogCount(const std::string& start)
    {
        int n = 0;
        for (const std::string& line : tavo_mtd_standin_log(Flash()))
            n += line.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }
    static QLineEdit* Entry(save_sn_dialog& d) { return d.findChild<QLineEdit*>("lineEdit"); }
    static void AnswerQuestion(const char* caption)
    {
        // Clicks every button whose caption matches the text given; the handler is queued before
        // the box opens.
        OnModal<QMessageBox>([caption](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QLatin1String(caption))
                    b->click();
        });
    }
    // No reload request (sub-command 33), nor any other frame.
    void ExpectNothingSent() { EXPECT_TRUE(Actions().isEmpty()); }
};

TEST_F(ClassicSerial, TheFormHasNoDriverIcBoxAndTheHubOpensIt)
{
    save_sn_dialog dialog(m_pHub);
    // The classic form has no driver IC checkbox, only the flag box.
    EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("chkDriverICType")), nullptr);
    EXPECT_NE(dialog.findChild<QCheckBox*>(QStringLiteral("checkBox")), nullptr);

    OnModal<save_sn_dialog>([](save_sn_dialog* d) { d->close(); });
    B("btSetSn")->click();
}

TEST_F(ClassicSerial, SaveWritesTheSerialAndFlagAndKeepsTheStoredDriverIcType)
{
    struct Case {
        QByteArray serial;
        bool bmAdc;
        char storedDriverIc;   // byte 28 before the save
        QByteArray text;       // the 27 bytes at 0
    };
    // "sn:" plus 23 characters plus the line feed fill the 27 bytes exactly. Thirty characters are
    // cut to 27 with no line feed, and an empty serial gives "sn:\n" padded with zeros.
    const QByteArray s23(23, 'S');
    const QByteArray s30("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    const Case cases[] = {
        {"", false, 1, QByteArray("sn:\n").leftJustified(27, '\0')},
        {"ABC123", true, 0, QByteArray("sn:ABC123\n").leftJustified(27, '\0')},
        {s23, true, 1, "sn:" + s23 + "\n"},
        {s30, false, 1, ("sn:" + s30).left(27)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial.constData());
        // Each case starts from a fresh record whose byte 28 holds that case's driver IC type.
        StoreRecord("sn:OLD\n", 0, c.storedDriverIc);
        save_sn_dialog dialog(m_pHub);
        Entry(dialog)->setText(QString::fromUtf8(c.serial));
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("checkBox"));
        // Clicking only when the state differs leaves the box at the case's flag.
        if (box->isChecked() != c.bmAdc)
            box->click();
        m_Server->ClearFrames();
        ButtonOf(&dialog, "pushButton_2")->click();
        const QByteArray record = FlashBytes(FACTORY_FLASH_OFFSET, FACTORY_FLASH_SIZE);
        EXPECT_EQ(record.left(27), c.text);
        EXPECT_EQ(record.at(27), c.bmAdc ? 1 : 0);
        EXPECT_EQ(record.at(28), c.storedDriverIc);
        EXPECT_EQ(record.mid(29), QByteArray(FACTORY_FLASH_SIZE - 29, '\0'));
        EXPECT_EQ(QByteArray(g_AppConfig.m_FactoryFlash.serial, 27), c.text);
        ExpectNothingSent();
    }
    // One erase of the same block per case: four cases, four erases.
    EXPECT_EQ(LogCount("erase 0xcf0000 0x10000 ok"), 4);
}

TEST_F(ClassicSerial, ErasedFlashGetsDriverIcType0)
{
    // Nothing ever saved: the block reads 0xFF.
    g_AppConfig.FactorySettings_load();
    save_sn_dialog dialog(m_pHub);
    Entry(dialog)->setText("N1");
    ButtonOf(&dialog, "pushButton_2")->click();
    const QByteArray record = FlashBytes(FACTORY_FLASH_OFFSET, 32);
    EXPECT_EQ(record.left(7), QByteArray("sn:N1\n\0", 7));
    EXPECT_EQ(record.at(27), 0);
    EXPECT_EQ(record.at(28), 0);
}

TEST_F(ClassicSerial, OpenThenSaveRewritesTheSameBytesEnterAsksAndNeitherPathReloads)
{
    StoreRecord("sn:TV-2026-0001\n", 1, 1);
    const QByteArray before = FlashBytes(FACTORY_FLASH_OFFSET, kBlock);
    save_sn_dialog dialog(m_pHub);
    // The stored serial is shown without its "sn:" prefix and the line feed.
    EXPECT_EQ(Entry(dialog)->text(), "TV-2026-0001") << "preset without the line feed";
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("checkBox"))->isChecked());
    m_Server->ClearFrames();
    ButtonOf(&dialog, "pushButton_2")->click();
    // Saving without changes writes back the same 64 KiB block.
    EXPECT_EQ(FlashBytes(FACTORY_FLASH_OFFSET, kBlock), before);
    ExpectNothingSent();

    // A second open of the same dialog shows the same serial (no line feed added).
    save_sn_dialog again(m_pHub);
    EXPECT_EQ(Entry(again)->text(), "TV-2026-0001");

    // Enter, then Cancel: nothing written.
    QFile::remove(QString::fromStdString(Flash() + ".log"));
    Entry(again)->setText("XY7");
    AnswerQuestion("Cancel");
    QTest::keyClick(Entry(again), Qt::Key_Return);
    EXPECT_EQ(LogCount("erase"), 0);
    EXPECT_EQ(LogCount("write"), 0);

    // Enter, then Save: the record the save button writes, driver IC kept.
    AnswerQuestion("Save");
    QTest::keyClick(Entry(again), Qt::Key_Return);
    const QByteArray byEnter = FlashBytes(FACTORY_FLASH_OFFSET, FACTORY_FLASH_SIZE);
    EXPECT_EQ(byEnter.left(8), QByteArray("sn:XY7\n\0", 8));
    // Byte 28 still holds the stored driver IC type (1) after a save by Enter.
    EXPECT_EQ(byEnter.at(28), 1);
    ButtonOf(&again, "pushButton_2")->click();
    // The save button after Enter writes the same record, with no further changes.
    EXPECT_EQ(FlashBytes(FACTORY_FLASH_OFFSET, FACTORY_FLASH_SIZE), byEnter);
    ExpectNothingSent();
}

}  // namespace
