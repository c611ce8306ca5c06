// The vendor-function screens of the demo menu on the running main screen
// against the fake print server: the Qumara host addresses in the settings
// files, and the BRISALTO menu's one image print per item with its lock.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>

#include "dialog_brisfunc.h"
#include "dialog_qumarafunc.h"
#include "keyboard.h"
#include "panel_screen_fixture.h"
#include "tavo_path.h"
#include "vorellineedit.h"

namespace {

// Path as the dialog sees it; `tavo::path` maps it under the test's root, so the tests read it
// back and check whether it exists without touching the real `/home/root`.
const QString kSettingsFile = QStringLiteral("/home/root/vorelsettings.ini");

// A new QSettings on each call reads the file as written by then; a key that is absent gives an
// invalid QVariant, whose `toString()` is empty and `toInt()` zero.
QVariant Stored(const char* key)
{
    QSettings ini(tavo::path(kSettingsFile), QSettings::IniFormat);
    return ini.value(QString::fromLatin1(key));
}

class QumaraSettings : public PanelScreen
{
protected:
    // The three ini files go before the base SetUp and the reload, so every test starts from
    // whatever `Settings_load` yields with no files, and nothing stored by an earlier test leaks
    // in.
    void SetUp() override
    {
        for (const char* file : {"/home/root/vorelsettings.ini", "/home/root/vorelcfg.ini", "/home/root/vendor.ini"})
            QFile::remove(tavo::path(file));
        PanelScreen::SetUp();
        g_AppConfig.Settings_load();
    }
    // Null when no QLineEdit carries that object name; callers dereference the result directly.
    QLineEdit* Field(QWidget* dialog, const char* name)
    {
        return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // A touch on the field and `text` typed on the on-screen keyboard.
    void Type(QWidget* dialog, const char* field, const QString& text)
    {
        // Captured inside the handler because the keyboard is only on screen while it runs; the
        // check comes after the keyboard has closed.
        QRect placed;
        // Registered before the touch, so the handler is in place when the keyboard opens from
        // inside `clicked()`.
        OnModal<Keyboard>([&](Keyboard* keyboard) {
            placed = keyboard->geometry();
            keyboard->KeyboardSetText(text);
            ClickOn(keyboard, "enterButton");
        });
        // Emitting `clicked()` stands in for the touch; `qobject_cast` gives null if the field is
        // not a vorelLineEdit.
        emit qobject_cast<vorelLineEdit*>(Field(dialog, field))->clicked();
        EXPECT_EQ(placed, QRect(72, 150, 880, 402));
        EXPECT_EQ(Field(dialog, field)->text(), text);
    }
    // Static, so it also serves the keyboard, whose Enter key is found by the same object-name
    // lookup.
    static void ClickOn(QWidget* dialog, const char* name)
    {
        dialog->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
};

TEST_F(QumaraSettings, AFreshRootShowsTheDefaultAddresses)
{
    dialog_qumarafunc dialog(m_pScreen);
    for (const char* field : {"edtIP", "edtSubnet", "edtGateway"})
        EXPECT_EQ(Field(&dialog, field)->text(), "0.0.0.0") << field;
}

TEST_F(QumaraSettings, SendStoresTheTypedTextsExactly)
{
    dialog_qumarafunc dialog(m_pScreen);
    dialog.show();
    // ASSERT_NO_FATAL_FAILURE stops the test when an ASSERT inside Type fails, which a plain call
    // would not do.
    ASSERT_NO_FATAL_FAILURE(Type(&dialog, "edtIP", "192.168.7.20"));
    ASSERT_NO_FATAL_FAILURE(Type(&dialog, "edtSubnet", "255.255.255.0"));
    // The leading zero is part of the check: the stored text must match what was typed, with no
    // normalising.
    ASSERT_NO_FATAL_FAILURE(Type(&dialog, "edtGateway", "010.0.0.254"));
    ClickOn(&dialog, "btnSend");
    EXPECT_TRUE(dialog.isVisible()) << "SEND keeps the screen open";
    EXPECT_EQ(Stored("VENDERFUNC/HOSTIP").toString(), "192.168.7.20");
    EXPECT_EQ(Stored("VENDERFUNC/HOSTSUBNET").toString(), "255.255.255.0");
    EXPECT_EQ(Stored("VENDERFUNC/HOSTGATEWAY").toString(), "010.0.0.254");
    // The in-memory config must follow the file, not only the ini.
    EXPECT_EQ(g_AppConfig.m_strHostIp, "192.168.7.20");
    // Nothing goes to the print server.
    EXPECT_TRUE(SentCommands().isEmpty());

    // Unchanged fields write the same values again.
    dialog_qumarafunc again(m_pScreen);
    // A second dialog loads its fields from what the first one stored.
    EXPECT_EQ(Field(&again, "edtGateway")->text(), "010.0.0.254");
    ClickOn(&again, "btnSend");
    EXPECT_EQ(Stored("VENDERFUNC/HOSTGATEWAY").toString(), "010.0.0.254");
}

// The keyboard writes past the fields' validator: what is no address is
// refused with the network pages' message, and the field keeps its text.
TEST_F(QumaraSettings, AKeyboardEntryThatIsNoAddressIsRefused)
{
    dialog_qumarafunc dialog(m_pScreen);
    dialog.show();
    // An octet over 255, a trailing space, an empty octet, a host name and an empty entry; each
    // goes in through the keyboard in turn.
    for (const char* entry : {"10.0.0.300", "255.255.255.0 ", "1..2.34", "host.example", ""}) {
        QString message;
        // Both handlers are set for each entry: the keyboard first, then the message box that the
        // refused entry raises after it.
        OnModal<Keyboard>([entry](Keyboard* keyboard) {
            keyboard->KeyboardSetText(QString::fromLatin1(entry));
            ClickOn(keyboard, "enterButton");
        });
        OnModal<QMessageBox>([&message](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        emit qobject_cast<vorelLineEdit*>(Field(&dialog, "edtGateway"))->clicked();
        EXPECT_EQ(message, "Value is Invalied!") << entry;
        EXPECT_EQ(Field(&dialog, "edtGateway")->text(), "0.0.0.0") << entry;
    }
    // After every entry was refused, Send writes the untouched default.
    ClickOn(&dialog, "btnSend");
    EXPECT_EQ(Stored("VENDERFUNC/HOSTGATEWAY").toString(), "0.0.0.0");
}

TEST_F(QumaraSettings, CloseAfterEditsWritesNothing)
{
    dialog_qumarafunc dialog(m_pScreen);
    dialog.show();
    ASSERT_NO_FATAL_FAILURE(Type(&dialog, "edtIP", "1.2.3.4"));
    ClickOn(&dialog, "btnClose");
    EXPECT_FALSE(dialog.isVisible());
    // Close must not create the file at all, not merely leave the keys out.
    EXPECT_FALSE(QFile::exists(tavo::path(kSettingsFile)));
    EXPECT_EQ(g_AppConfig.m_strHostIp, "0.0.0.0");
}

TEST_F(QumaraSettings, SendKeepsWhatThePrintServerWroteMeanwhile)
{
    dialog_qumarafunc dialog(m_pScreen);
    dialog.show();
    {
        // A label calibration of the print server, saved while the screen is up.
        QSettings ini(tavo::path(kSettingsFile), QSettings::IniFormat);
        // The block ends the QSettings before the Send, so the value is written to disk while the
        // dialog is already open.
        ini.setValue("PRINTERSETTINGS/LABELLEN", 3650);
    }
    ASSERT_NO_FATAL_FAILURE(Type(&dialog, "edtIP", "172.16.0.9"));
    ClickOn(&dialog, "btnSend");
    // Send has to merge its keys into the file as it is now; rewriting it from the dialog's
    // earlier view would lose this key.
    EXPECT_EQ(Stored("PRINTERSETTINGS/LABELLEN").toInt(), 3650);
    EXPECT_EQ(Stored("VENDERFUNC/HOSTIP").toString(), "172.16.0.9");
    EXPECT_EQ(g_AppConfig.m_iLabelLen, 3650);
}

TEST_F(QumaraSettings, TypedTextMustBeADottedAddress)
{
    dialog_qumarafunc dialog(m_pScreen);
    // One validator object shared by all three fields, compared by pointer.
    const QValidator* validator = Field(&dialog, "edtIP")->validator();
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(Field(&dialog, "edtSubnet")->validator(), validator);
    EXPECT_EQ(Field(&dialog, "edtGateway")->validator(), validator);
    struct Case {
        const char* text;
        bool acceptable;
    } const cases[] = {
        {"0.0.0.0", true}, {"255.255.255.255", true}, {"010.001.1.99", true}, {"192.168.1.1", true},
        {"256.1.1.1", false}, {"1a2b3c4", false}, {"1.2.3", false}, {"1.2.3.4.5", false}, {"", false},
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.text);
        // `validate` takes a cursor position by reference; its value does not matter here.
        int pos = 0;
        // Only Acceptable counts as true, so an Intermediate result for a partial address counts
        // as refused.
        EXPECT_EQ(validator->validate(text, pos) == QValidator::Acceptable, c.acceptable) << c.text;
    }
}

// ---- BRISALTO ---------------------------------------------------------------

constexpr int ITEMS = 8;

class BrisMenu : public PanelScreen
{
protected:
    void SetUp() override
    {
        PanelScreen::SetUp();
        // Quality, CutOption, PaperMaterial and MediaType reappear in the print header as 0x13, 2,
        // 6 and 1.
        g_PtrCtrl->EditMirror([](CTavoMirror& m) {
            m.m_PrinterSettings.Quality = 0x13;
            m.m_PrinterSettings.CutOption = 2;
            m.m_PrinterSettings.MediaType = 1;
            m.m_PrinterSettings.PaperMaterial = 6;
            m.m_PrinterSettings.Layout = 1;
        });
    }
    // The main screen's poll reports `state`.
    void PrinterState(uint8_t state)
    {
        // The fake server answers the main screen's status poll with `state`; the wait ends once
        // the mirror shows it, and the frames cleared after it keep those polls out of what a test
        // counts.
        m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(state));
        // An ASSERT inside a void helper only returns from the helper, which is why callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WaitUntil([state] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == state; }));
        m_Server->ClearFrames();
    }
    // Buttons are numbered from 1 to ITEMS; null when no such name exists.
    static QPushButton* Item(QWidget* dialog, int i)
    {
        return dialog->findChild<QPushButton*>(QStringLiteral("btnItem%1").arg(i));
    }
    // What the dialog sent: the main screen's own requests (status, media
    // information on a state change) left out.
    QList<CFakeFrame> Printed()
    {
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : Sent()) {
            // Media-information requests are dropped by command; every other frame is kept.
            if (f.Command() != CMD_GET_MEDIAINFO)
                out << f;
        }
        return out;
    }
    static int EnabledItems(QWidget* dialog)
    {
        int n = 0;
        for (int i = 1; i <= ITEMS; ++i)
            n += Item(dialog, i)->isEnabled() ? 1 : 0;
        return n;
    }
};

TEST_F(BrisMenu, AnItemPrintsItsPictureAsOneImageAndLocksTheItems)
{
    ASSERT_NO_FATAL_FAILURE(PrinterState(1));
    dialog_brisfunc dialog(m_pScreen);
    dialog.show();
    Item(&dialog, 3)->click();
    // The lock starts at once on the click, before any timer runs.
    EXPECT_EQ(EnabledItems(&dialog), 0);
    EXPECT_TRUE(ButtonOf(&dialog, "btnExit")->isEnabled());

    const QList<CFakeFrame> sent = Printed();
    // Exactly one frame: the image print carries the whole job.
    ASSERT_EQ(sent.size(), 1) << "no start or end of document";
    const CFakeFrame& frame = sent[0];
    EXPECT_EQ(frame.Command(), uint32_t(CMD_PRINT_IMAGE));
    // HeaderSize, Width, Height, Size, CopyCount, BytePerPixel, quality, cut
    // position, cut mode, cut pages, paper kind, media type, gap, scale.
    const QList<uint32_t> header = {60, 1181, 600, 2126400, 1, 3, 0x13, 0, 2, 1, 6, 1, 0, 1, 0};
    for (int i = 0; i < header.size(); ++i)
        EXPECT_EQ(frame.Word(i), header[i]) << "word " << i;
    // Converted to RGB888 so its scanlines hold 3 bytes per pixel, matching BytePerPixel 3 in the
    // header.
    const QImage picture = QImage(dialog_brisfunc::ItemPicture(3)).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(picture.size(), QSize(1181, 600));
    // Rows of 3543 bytes, each padded to 3544; the pad byte carries nothing.
    ASSERT_EQ(frame.Trailing.size(), 2126400);
    int rowsEqual = 0;
    for (int y = 0; y < 600; ++y) {
        // Only the first 3543 bytes of each padded row are compared; the pad byte is skipped.
        const QByteArray row = frame.Trailing.mid(y * 3544, 3543);
        rowsEqual += row == QByteArray(reinterpret_cast<const char*>(picture.constScanLine(y)), 3543) ? 1 : 0;
    }
    EXPECT_EQ(rowsEqual, 600);

    // 6 s later (the time seam's) every item is usable again.
    EXPECT_TRUE(WaitUntil([&] { return EnabledItems(&dialog) == ITEMS; }));
}

TEST_F(BrisMenu, EveryItemHasAPictureAndAThumbnailOfTheirSizes)
{
    dialog_brisfunc dialog(m_pScreen);
    for (int i = 1; i <= ITEMS; ++i) {
        EXPECT_EQ(QImage(dialog_brisfunc::ItemPicture(i)).size(), QSize(1181, 600)) << i;
        EXPECT_EQ(QImage(dialog_brisfunc::ItemThumbnail(i)).size(), QSize(120, 237)) << i;
        // Checks the files' encoding by content, whatever their names say.
        EXPECT_EQ(QImageReader(dialog_brisfunc::ItemPicture(i)).format(), "jpeg") << i;
    }
}

TEST_F(BrisMenu, APrintingPrinterTakesThePrint)
{
    // State 2 counts as printable here, just as state 1 does.
    ASSERT_NO_FATAL_FAILURE(PrinterState(2));
    dialog_brisfunc dialog(m_pScreen);
    dialog.show();
    Item(&dialog, 8)->click();
    EXPECT_EQ(EnabledItems(&dialog), 0);
    const QList<CFakeFrame> sent = Printed();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_PRINT_IMAGE));
}

TEST_F(BrisMenu, ACoverOpenRefusesWithAMessageAndLocksNothing)
{
    ASSERT_NO_FATAL_FAILURE(PrinterState(7));
    dialog_brisfunc dialog(m_pScreen);
    dialog.show();
    QString text;
    // Registered before the click because the box is modal and must be answered from inside it.
    OnModal<QMessageBox>([&](QMessageBox* box) {
        text = box->informativeText();
        // The box is expected to have no parent widget.
        EXPECT_EQ(box->parentWidget(), nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    Item(&dialog, 1)->click();
    EXPECT_EQ(text, "<font size = 15> Printer can not print. Check Printer Status!. </font>");
    // A refused print leaves every item enabled.
    EXPECT_EQ(EnabledItems(&dialog), ITEMS);
    EXPECT_TRUE(Printed().isEmpty());
}

}  // namespace
