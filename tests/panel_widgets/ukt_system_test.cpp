// The Ukt screen's system tab against the fake print server, with a mount
// table and stick folders made under the test's root: the firmware upgrade
// for a table of sticks and names, the stick finders, power saving, language
// and defaults (and what the print server wrote meanwhile surviving them),
// the tab's refresh, and the slots of the hidden controls.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "fake_print_server.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "printer_test.h"
#include "protocol_devsub.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "timesetdialog.h"
#include "uktlistener.h"

namespace {

// SetUp hands this to CPanelTime::SetDivisor and TearDown puts 1 back, so waits and timers run a
// hundred times faster; expected timer intervals go through CPanelTime::Ms rather than being
// compared raw, so they stay right at any divisor.
constexpr int DIVISOR = 100;   // the 1 s progress steps take 10 ms
// Mount-table lines in the space-separated form the screen parses: kStick and kStickB mount sticks
// under /run/media, while kRootLine mounts the root, which no case counts as a stick.
const char kStick[] = "/dev/sda1 /run/media/sda1 vfat rw 0 0\n";
const char kStickB[] = "/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n";
const char kRootLine[] = "/dev/root / ext4 rw 0 0\n";
// A name the upgrade accepts: its second underscore field 20200722001 goes out as the version
// "2020-07-22_001", and its third field is "an", the one the refusal-57 case lacks.
const char kFirmware[] = "firmware_20200722001_an.tvfw";
// Expected byte for byte on the screen's boxes: the first on an upgrade confirmation, the second
// on refusals and notices.
const char kConfirmStyle[] = "QLabel{min-width: 600px;height: 450px;} QPushButton{width: 100px;height: 70px;}";
const char kMessageStyle[] = "QLabel{min-width: 600px;height: 250px;} QPushButton{width: 100px;height: 70px;}";

// Resolves the logical path into the test's root through tavo::path, makes any missing parent
// folders, and truncates an existing file, so a case sees only what it wrote.
void WriteFile(const QString& logical, const QByteArray& bytes = QByteArray("x"))
{
    const QString file = tavo::path(logical);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    // A fatal assertion here returns only from this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(logical);
    f.write(bytes);
}

// Leaves no stick folder and no mount table, the "no table" state each case starts from; removing
// files that are already absent does no harm.
void ResetSticks()
{
    QDir(tavo::path(QStringLiteral("/run/media"))).removeRecursively();
    QFile::remove(tavo::path(QStringLiteral("/etc/mtab")));
}

// A key as the files hold it now.
int StoredInt(const char* file, const char* key)
{
    // Reads the file as it is on disk, not any in-memory copy; the default of -1 tells a missing
    // key apart from a stored 0.
    QSettings ini(tavo::path(QString::fromLatin1(file)), QSettings::IniFormat);
    return ini.value(QString::fromLatin1(key), -1).toInt();
}

// What the print server does between two tab changes: its own copy of the
// store changes keys and saves them.
void ServerWrites(int labelLen, int sleepTime)
{
    // A separate settings_app, not g_AppConfig, so the screen's own copy stays stale and the test
    // can check that the screen's later saves keep these two keys.
    settings_app server;
    server.Settings_load();
    server.m_iLabelLen = labelLen;
    server.m_SleepTime = sleepTime;
    server.Settings_save();
}

// The table holds one row of GUI_STR_COUNT strings per language, so id 51 in language 3 is entry 3
// * GUI_STR_COUNT + 51.
QString Gui(unsigned int id, int language = 0)
{
    return gui_str_table[language * GUI_STR_COUNT + id];
}

// One message box as the screen showed it.
struct Box {
    QString text;
    QString style;
    QMessageBox::StandardButtons buttons;
};

// Answers `count` message boxes in a row: the first with `first`, the rest
// with Ok.
void AnswerBoxes(std::vector<Box>& seen, int count, QMessageBox::StandardButton first)
{
    // With a count of zero no handler is set, so any box that still appears lands in
    // UnexpectedModals and fails TearDown.
    if (count <= 0)
        return;
    OnModal<QMessageBox>([&seen, count, first](QMessageBox* box) {
        seen.push_back({box->informativeText().isEmpty() ? box->text() : box->informativeText(), box->styleSheet(),
                        box->standardButtons()});
        // The next handler is set before this box is answered, so it is already waiting when a
        // following box opens; `first` must be one of this box's buttons.
        AnswerBoxes(seen, count - 1, QMessageBox::Ok);
        box->button(first)->click();
    });
}

// Each test starts with vendor 2 saved, no sticks, no recorded stray modals and a fake server that
// is not yet listening; Start then brings up the screen.
class UktSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before anything reads CPanelTime, so every timer the screen builds uses the faster
        // steps.
        CPanelTime::SetDivisor(DIVISOR);
        g_AppConfig = settings_app();
        // The firmware request must carry this vendor back.
        g_AppConfig.m_iVendor = 2;
        g_AppConfig.Settings_save();
        UnexpectedModals().clear();
        ResetSticks();
        m_Server = std::make_unique<CFakePrintServer>();
    }
    void TearDown() override
    {
        // The screen goes before the listener it was built with, and the global is cleared so
        // nothing later reaches the freed listener.
        delete m_pScreen;
        delete m_pListener;
        g_Uktlistener = nullptr;
        m_Server.reset();
        ResetSticks();
        CPanelTime::SetDivisor(1);
        g_AppConfig = settings_app();
        g_AppConfig.Settings_save();
        // Any modal that no OnModal handler took is reported here by name.
        EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
    }
    // The screen with its idle listener, connected, its first requests done.
    void Start(int language = 0)
    {
        // Saved before the screen is built, so its construction reads this language.
        g_AppConfig.m_iLanguage = language;
        g_AppConfig.Settings_save();
        ASSERT_TRUE(m_Server->Listen());
        m_pListener = new UktListener();
        g_Uktlistener = m_pListener;
        m_pScreen = new dialog_main_ukt(m_pListener);
        m_pScreen->show();
        ASSERT_TRUE(m_Server->WaitForClient());
        // The requests checked below only follow once the screen reports itself connected.
        ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bConnected == 1; }));
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
        // Clearing after the first CMD_GET_MEDIAINFO leaves each test only the frames its own
        // actions cause.
        m_Server->ClearFrames();
    }
    template <typename T>
    T* Child(const char* name) const
    {
        T* child = m_pScreen->findChild<T*>(QString::fromLatin1(name));
        // A missing child fails the test by name but not fatally, and the null is returned as it
        // is.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Text(const char* name) const { return Child<QLabel>(name)->text(); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
    QComboBox* Combo(const char* name) const { return Child<QComboBox>(name); }
    // The four captions that the language tests compare with ids 50 to 53 of the string table, in
    // this order.
    QStringList Captions() const
    {
        return {Text("strPrinterSn"), Text("lblUpdateDateDesc"), Text("strPowerSaving"), Text("lblLanguage")};
    }
    // The operator's choice of a power-saving entry.
    void ChoosePowerSaving(int entry)
    {
        QComboBox* combo = Combo("comboPowerSaving");
        combo->setCurrentIndex(entry);
        // setCurrentIndex alone does not emit activated, which Qt emits only for user picks, so it
        // is emitted here by hand; the defaults test depends on that difference.
        emit combo->activated(entry);
    }
    QList<CFakeFrame> SettingsSent(int settleMs = 50)
    {
        // what the screen sent at once is ahead of the next poll
        m_Server->WaitForNext(CMD_GETSTATUS1);
        // A predicate that is never true makes this a plain wait of settleMs, so any late settings
        // frames arrive before they are counted.
        WaitUntil([] { return false; }, settleMs);
        return m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS);
    }
    static uint16_t SleepOf(const CFakeFrame& frame)
    {
        _Printer_Settings_ settings{};
        // The body is copied into a zeroed struct rather than cast in place, so alignment plays no
        // part.
        std::memcpy(&settings, frame.Frame.Body, sizeof settings);
        return settings.SleepModeTime;
    }
    // Only CMD_DEV frames whose first word is DevSub_SaveLog count; other CMD_DEV traffic is
    // ignored.
    QList<CFakeFrame> SaveLogRequests() const
    {
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : m_Server->FramesOf(CMD_DEV))
            if (f.Word(0) == uint32_t(DevSub_SaveLog))
                out << f;
        return out;
    }

    std::unique_ptr<CFakePrintServer> m_Server;
    UktListener* m_pListener = nullptr;
    dialog_main_ukt* m_pScreen = nullptr;
};

// ---- firmware upgrade ---------------------------------------------------------------------

TEST_F(UktSystem, FirmwareUpgradeForATableOfSticksAndNames)
{
    // The stick prefix "/run/media/sda1/" is 16 bytes; this name is 34, so the path is 50 bytes,
    // refused with 56, while the 49-byte path below is sent.
    const QString name50 = QStringLiteral("firmware_20200722001_an_xxxxx.tvfw");   // path of 50 bytes
    const QString name49 = QStringLiteral("firmware_20200722001_an_xxxx.tvfw");    // path of 49 bytes
    struct Case {
        const char* what;
        QByteArray mtab;                 // empty: no table
        QStringList files;               // logical paths made on the sticks
        QMessageBox::StandardButton answer;
        unsigned int refusal;            // 0: sent; else the text shown
        QString name;                    // shown in the confirmation; empty: none
        QString sentPath;
    };
    const QString stickFw = QStringLiteral("/run/media/sda1/") + kFirmware;
    // Per the refusals, the upgrade takes exactly one firmware file at the top of a stick: a
    // subfolder, a second file, no table, no stick, or a blank line ahead of the stick line all
    // give 58, and a stick without the file is skipped for the next one.
    const Case cases[] = {
        {"one stick, one file", kStick, {stickFw}, QMessageBox::Ok, 0, kFirmware, stickFw},
        {"the file in a subfolder", kStick, {"/run/media/sda1/fw/firmware_20200722001_an.tvfw"}, QMessageBox::Ok, 58,
         "", ""},
        {"two files", kStick, {stickFw, "/run/media/sda1/firmware_20200801002_an.tvfw"}, QMessageBox::Ok, 58, "", ""},
        {"a blank line before the stick", QByteArray(kRootLine) + "\n" + kStick, {stickFw}, QMessageBox::Ok, 58, "",
         ""},
        {"no mount table", "", {stickFw}, QMessageBox::Ok, 58, "", ""},
        {"a table without a stick", kRootLine, {stickFw}, QMessageBox::Ok, 58, "", ""},
        {"two sticks, the first without", QByteArray(kRootLine) + kStick + kStickB,
         {"/run/media/sda1/notes.txt", QStringLiteral("/run/media/sdb1/") + kFirmware}, QMessageBox::Ok, 0, kFirmware,
         QStringLiteral("/run/media/sdb1/") + kFirmware},
        {"two fields", kStick, {"/run/media/sda1/x_20200722001.tvfw"}, QMessageBox::Ok, 56, "x_20200722001.tvfw", ""},
        {"no \"an\" in the third field", kStick, {"/run/media/sda1/x_20200722001_std.tvfw"}, QMessageBox::Ok, 57,
         "x_20200722001_std.tvfw", ""},
        {"cancel", kStick, {stickFw}, QMessageBox::Cancel, 0, kFirmware, ""},
        {"a 50-byte path", kStick, {"/run/media/sda1/" + name50}, QMessageBox::Ok, 56, name50, ""},
        {"a 49-byte path", kStick, {"/run/media/sda1/" + name49}, QMessageBox::Ok, 0, name49,
         "/run/media/sda1/" + name49},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    QPushButton* button = Button("btnFWUpgrade");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSticks();
        for (const QString& file : c.files)
            WriteFile(file);
        if (!c.mtab.isEmpty())
            WriteFile("/etc/mtab", c.mtab);
        // A sent upgrade leaves the button disabled, so each case starts it enabled again.
        button->setEnabled(true);
        m_Server->ClearFrames();
        CLogLines log;

        const bool confirms = !c.name.isEmpty();
        const bool sends = c.refusal == 0 && c.answer == QMessageBox::Ok;
        std::vector<Box> boxes;
        // One answer per expected box: the confirmation gets c.answer and a refusal after it gets
        // Ok; the cancel case has only the confirmation.
        AnswerBoxes(boxes, (confirms ? 1 : 0) + (c.refusal != 0 ? 1 : 0), c.answer);
        int progressMax = -1;
        QString progressLabel;
        bool progressCancel = true;
        bool buttonsVeiled = false;
        if (sends)
            OnModal<QProgressDialog>([&](QProgressDialog* progress) {
                progressMax = progress->maximum();
                progressLabel = progress->labelText();
                progressCancel = progress->findChild<QPushButton*>() != nullptr;
                // The screen takes no touch meanwhile and does not look as if it did.
                QWidget* feed = m_pScreen->findChild<QWidget*>(QStringLiteral("btnFeed"));
                // childAt gives the topmost widget at the feed button's centre, so a shade lying
                // over the buttons is what it finds.
                QWidget* veil = m_pScreen->childAt(feed->geometry().center());
                buttonsVeiled = veil != nullptr && veil->objectName() == "screenShade";
            }, 10000);
        button->click();

        // Checked before indexing, so a missing box cannot make the reads below run past the
        // vector.
        ASSERT_EQ(boxes.size(), size_t((confirms ? 1 : 0) + (c.refusal != 0 ? 1 : 0)));
        size_t next = 0;
        if (confirms) {
            EXPECT_EQ(boxes[0].text, "<font size = 15><div>Press OK to Upgrade</div> <div> " + c.name + " </div></font>");
            EXPECT_EQ(boxes[0].style, kConfirmStyle);
            EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
            next = 1;
        }
        if (c.refusal != 0) {
            EXPECT_EQ(boxes[next].text, "<font size = 15>" + Gui(c.refusal) + "</font>");
            EXPECT_EQ(boxes[next].style, kMessageStyle);
            EXPECT_EQ(boxes[next].buttons, QMessageBox::Ok);
        }
        // 56 comes before the version is read, 57 after it.
        if (c.refusal == 57) {
            EXPECT_EQ(log.Count("[APP][INFO]on_btnFWUpgrade_clicked:  File FW Version 2020-07-22_001"), 1);
        }
        if (c.refusal == 56 && c.name == name50) {
            EXPECT_EQ(log.CountContaining("FW file path (50 bytes)"), 1);
        }

        if (!sends) {
            // A plain 30 ms wait, so a late upgrade frame would still be seen.
            WaitUntil([] { return false; }, 30);
            EXPECT_TRUE(m_Server->FramesOf(CMD_UPDATE_FW).isEmpty());
            EXPECT_TRUE(button->isEnabled());
            continue;
        }
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_UPDATE_FW, 1));
        ASSERT_EQ(m_Server->FramesOf(CMD_UPDATE_FW).size(), 1);
        _Usb_FW_Version_ request;
        // The body is copied into the request struct so its path, version and vendor fields can be
        // compared as C strings.
        std::memcpy(&request, m_Server->FramesOf(CMD_UPDATE_FW)[0].Frame.Body, sizeof request);
        EXPECT_STREQ(request.strFwFilePath, qPrintable(c.sentPath));
        EXPECT_STREQ(request.strFWVersion, "2020-07-22_001");
        EXPECT_EQ(request.Vendor, 2);
        EXPECT_EQ(progressMax, 100);
        EXPECT_EQ(progressLabel, "FW Updating...");
        EXPECT_FALSE(progressCancel);
        EXPECT_TRUE(buttonsVeiled);
        EXPECT_EQ(m_pScreen->findChild<QWidget*>(QStringLiteral("screenShade")), nullptr) << "gone with the box";
        // Each progress step from 1 to 100 is logged exactly once, and the total below rules out
        // any extra step.
        for (int step = 1; step <= 100; ++step)
            EXPECT_EQ(log.Count(QStringLiteral("[APP][INFO]on_btnFWUpgrade_clicked: FW Upgrading ... %1").arg(step)), 1)
                << step;
        EXPECT_EQ(log.CountContaining("FW Upgrading ..."), 100);
        EXPECT_EQ(Text("lbl_PrinterStatus"), "PRINTER Updating Firmware");
        EXPECT_FALSE(button->isEnabled());
    }
}

// ---- finders --------------------------------------------------------------------------------

TEST_F(UktSystem, TheStickFindersForATableOfTables)
{
    struct Case {
        const char* what;
        QByteArray mtab;
        QStringList files;
        int script;            // Find_UpgradeScripFile
        QString scriptPath;
        bool devFile;          // FindusbDevFile
        int usb;               // Get_UsbPath
        QString usbPath;
    };
    // On the second stick, so the test shows that the script finder goes past sda1 while
    // Get_UsbPath still returns sda1.
    const QString script = QStringLiteral("/run/media/sdb1/update/usb_fs_copy_cmd.sh");
    // Find_UpgradeScripFile gives -1 with no table or no stick line, 0 when a stick line exists
    // but no script, and 1 with the path when found; names must match in case, and only a
    // tavo.vorel at a stick's top makes FindusbDevFile true.
    const Case cases[] = {
        {"no table", "", {}, -1, "", false, -1, ""},
        {"no stick line", kRootLine, {}, -1, "", false, -1, ""},
        {"a stick line whose folder is missing", kStick, {}, 0, "", false, -1, ""},
        {"a stick without the script", kStick, {"/run/media/sda1/update/other.sh"}, 0, "", false, 1,
         "/run/media/sda1"},
        {"the script on the second stick", QByteArray(kStick) + kStickB,
         {"/run/media/sda1/a.txt", script, "/run/media/sdb1/tavo.vorel"}, 1, script, true, 1, "/run/media/sda1"},
        {"the script's name in another case", kStickB, {"/run/media/sdb1/update/USB_FS_COPY_CMD.sh"}, 0, "", false,
         1, "/run/media/sdb1"},
        {"tavo.vorel in a subfolder or with another name", kStick,
         {"/run/media/sda1/dev/tavo.vorel", "/run/media/sda1/Tavo.vorel"}, 0, "", false, 1, "/run/media/sda1"},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSticks();
        for (const QString& file : c.files)
            WriteFile(file);
        if (!c.mtab.isEmpty())
            WriteFile("/etc/mtab", c.mtab);
        // The sentinel shows whether a finder wrote the path; only a result of 1 may change it.
        QString path = "unchanged";
        EXPECT_EQ(m_pScreen->Find_UpgradeScripFile(path), c.script);
        EXPECT_EQ(path, c.script == 1 ? c.scriptPath : "unchanged");
        EXPECT_EQ(m_pScreen->FindusbDevFile(), c.devFile);
        path = "unchanged";
        EXPECT_EQ(m_pScreen->Get_UsbPath(path), c.usb);
        EXPECT_EQ(path, c.usb == 1 ? c.usbPath : "unchanged");
    }

    // The working folder.
    const QString before = QDir::currentPath();
    const QString work = tavo::path(QStringLiteral("/workdir"));
    QDir(work).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(work));
    // FindDevFile looks in the current working folder, so the test switches into a fresh one and
    // switches back at the end.
    ASSERT_TRUE(QDir::setCurrent(work));
    EXPECT_FALSE(m_pScreen->FindDevFile());
    WriteFile("/workdir/other.vorel");
    EXPECT_FALSE(m_pScreen->FindDevFile());
    WriteFile("/workdir/tavo.vorel");
    EXPECT_TRUE(m_pScreen->FindDevFile());
    QDir::setCurrent(before);
}

// ---- power saving, language, defaults -----------------------------------------------------

TEST_F(UktSystem, EachPowerSavingChoiceSendsItsMinutesAndRestartsTheIdleTimer)
{
    struct Case {
        int entry;
        uint16_t minutes;
        qint64 idleMs;     // 0: no idle timer
    };
    // Entry 7 sends 65400 and stops the idle timer; every other entry sends its minutes and
    // restarts the timer at minutes times 60000 ms, e.g. entry 3 gives 15 minutes and 900000 ms.
    const Case cases[] = {{7, 65400, 0}, {3, 15, 900000}, {0, 1, 60000}, {6, 120, 7200000}, {5, 60, 3600000}};
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        m_Server->ClearFrames();
        ChoosePowerSaving(c.entry);
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_PRINTER_SETTINGS, 1));
        const QList<CFakeFrame> sent = SettingsSent();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(SleepOf(sent[0]), c.minutes);
        // The printer mirror must hold the same minutes as the frame sent.
        EXPECT_EQ(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime, c.minutes);
        EXPECT_EQ(m_pListener->m_IdleTimer.isActive(), c.idleMs != 0);
        if (c.idleMs != 0) {
            EXPECT_EQ(m_pListener->m_IdleTimer.interval(), CPanelTime::Ms(c.idleMs));
        }
    }
}

TEST_F(UktSystem, ChoosingALanguageStoresItsIndexAndRenamesTheTabAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Combo("cmbLanguage")->currentText(), "English");
    const QStringList english = {Gui(50), Gui(51), Gui(52), Gui(53)};
    const QStringList german = {Gui(50, 3), Gui(51, 3), Gui(52, 3), Gui(53, 3)};
    // Without this the German check below could pass even if the tab were never renamed.
    ASSERT_NE(english, german);

    // setCurrentIndex emits currentIndexChanged, which the language slot handles at once; both the
    // file and g_AppConfig must hold the new index.
    Combo("cmbLanguage")->setCurrentIndex(Combo("cmbLanguage")->findText("Deutsch"));
    EXPECT_EQ(StoredInt("/home/root/vorelcfg.ini", "APPCONFIG/LANGUAGE"), 3);
    EXPECT_EQ(g_AppConfig.m_iLanguage, 3);
    EXPECT_EQ(Captions(), german);

    // Entry to index for the rest of the list.
    const std::pair<const char*, int> entries[] = {{"Español", 2}, {"Français", 4}, {"中文", 5}, {"日本語", 6},
                                                   {"한국어", 1}, {"English", 0}};
    for (const auto& e : entries) {
        Combo("cmbLanguage")->setCurrentIndex(Combo("cmbLanguage")->findText(QString::fromUtf8(e.first)));
        EXPECT_EQ(StoredInt("/home/root/vorelcfg.ini", "APPCONFIG/LANGUAGE"), e.second) << e.first;
    }
    EXPECT_EQ(Captions(), english);
    // No printer-settings frame goes out for a language change.
    EXPECT_TRUE(SettingsSent().isEmpty()) << "the language is the panel's own";
}

TEST_F(UktSystem, TheListOffersEveryLanguageKoreanAmongThemEachAtItsIndex)
{
    CLogLines log;
    ASSERT_NO_FATAL_FAILURE(Start(1));
    EXPECT_EQ(Combo("cmbLanguage")->currentText(), QString::fromUtf8("한국어"));
    EXPECT_EQ(Combo("cmbLanguage")->count(), UI_LANGUAGE_COUNT);
    // The Korean entry sits at UI_LANG_KOREAN, the index the screen stores for it.
    EXPECT_EQ(Combo("cmbLanguage")->findText(QString::fromUtf8("한국어")), UI_LANG_KOREAN);
    // Each entry names its language in that language, where an operator
    // who reads only it finds it.
    const char* const own[UI_LANGUAGE_COUNT] = {"English", "한국어", "Español", "Deutsch", "Français", "中文", "日本語"};
    for (int language = 0; language < UI_LANGUAGE_COUNT; ++language)
        EXPECT_EQ(Combo("cmbLanguage")->itemText(language), QString::fromUtf8(own[language])) << language;
    EXPECT_EQ(StoredInt("/home/root/vorelcfg.ini", "APPCONFIG/LANGUAGE"), 1);
    // The tab reads in Korean.
    EXPECT_EQ(Captions(), QStringList({Gui(50, 1), Gui(51, 1), Gui(52, 1), Gui(53, 1)}));
    // Guards against the Korean strings matching the English ones, which would make the check
    // above prove nothing.
    EXPECT_NE(Captions(), QStringList({Gui(50), Gui(51), Gui(52), Gui(53)}));
    Combo("cmbLanguage")->setCurrentIndex(0);
    EXPECT_EQ(StoredInt("/home/root/vorelcfg.ini", "APPCONFIG/LANGUAGE"), 0);
    // Moving back to index 0 runs the slot exactly once, as the single log line shows.
    EXPECT_EQ(log.Count("[RIR][INFO]on_cmbLanguage_currentIndexChanged: Language : 0"), 1);
}

TEST_F(UktSystem, ConstructedWithAStoredLanguageTheChoiceShowsItAndItStays)
{
    CLogLines log;
    ASSERT_NO_FATAL_FAILURE(Start(3));
    EXPECT_EQ(Combo("cmbLanguage")->currentText(), "Deutsch");
    // Restoring the stored choice during construction runs the slot once, and it saves the same
    // index back.
    EXPECT_EQ(log.Count("[RIR][INFO]on_cmbLanguage_currentIndexChanged: Language : 3"), 1);
    EXPECT_EQ(StoredInt("/home/root/vorelcfg.ini", "APPCONFIG/LANGUAGE"), 3);
    EXPECT_EQ(g_AppConfig.m_iLanguage, 3);
}

TEST_F(UktSystem, DefaultsAreEnglishAndAnHour)
{
    CLogLines log;
    ASSERT_NO_FATAL_FAILURE(Start(3));
    // Entry 3 is 15 minutes, so the later frame of 60 can only come from the defaults.
    ChoosePowerSaving(3);
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_PRINTER_SETTINGS, 1));
    // The frame of the pick is cleared so only what the defaults send is counted.
    m_Server->ClearFrames();

    Button("btnDefaultSystem")->click();
    EXPECT_EQ(StoredInt("/home/root/vorelcfg.ini", "APPCONFIG/LANGUAGE"), 0);
    EXPECT_EQ(Combo("cmbLanguage")->currentText(), "English");
    EXPECT_EQ(Combo("comboPowerSaving")->currentText(), "60");
    EXPECT_EQ(Captions(), QStringList({Gui(50), Gui(51), Gui(52), Gui(53)}));
    const QList<CFakeFrame> sent = SettingsSent();
    // The defaults send their own single frame; setting the combo entry does not emit activated.
    ASSERT_EQ(sent.size(), 1) << "setting the entry runs no power-saving handler";
    EXPECT_EQ(SleepOf(sent[0]), 60);
    EXPECT_TRUE(m_pListener->m_IdleTimer.isActive());
    EXPECT_EQ(m_pListener->m_IdleTimer.interval(), CPanelTime::Ms(3600000));
    EXPECT_EQ(log.Count("[APP][INFO]on_btnDefaultSystem_clicked: System Default Button Start"), 1);
    EXPECT_EQ(log.Count("[RIR][INFO]on_cmbLanguage_currentIndexChanged: Language : 0"), 1);
}

TEST_F(UktSystem, WhatThePrintServerWroteSinceTheLastTabChangeSurvivesEveryStore)
{
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // Each action saves settings; every one must keep the label length and sleep time that the
    // print server wrote just before it.
    const Case cases[] = {
        {"language", [this] { Combo("cmbLanguage")->setCurrentIndex(2); }},
        {"defaults", [this] { Button("btnDefaultSystem")->click(); }},
        {"save logs",
         [this] {
             WriteFile("/etc/mtab", kStick);
             WriteFile("/run/media/sda1/a.txt");
             Button("btnSaveLog")->setEnabled(true);
             Button("btnSaveLog")->click();
         }},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    int labelLen = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changing to the system tab counts as a tab change; the loop leaves for the image tab at
        // the end, since setting the index the tab already has emits nothing.
        Child<QTabWidget>("tabWidget")->setCurrentIndex(UKT_TAB_SYSTEM);
        // A new value each round (4001, 4002, 4003), so a value left from an earlier round cannot
        // pass.
        ++labelLen;
        ServerWrites(labelLen, 5);
        c.act();
        EXPECT_EQ(StoredInt("/home/root/vorelsettings.ini", "PRINTERSETTINGS/LABELLEN"), labelLen);
        EXPECT_EQ(StoredInt("/home/root/vorelsettings.ini", "PRINTERSETTINGS/SLEEPTIME"), 5);
        Child<QTabWidget>("tabWidget")->setCurrentIndex(UKT_TAB_IMAGE);
    }
}

// ---- refresh ----------------------------------------------------------------------------------

TEST_F(UktSystem, TheTabShowsTheSleepTimeAndTheSerialWhenItBecomesCurrent)
{
    struct Case {
        uint16_t minutes;
        const char* shown;
    };
    // 10 is no entry: the choice stays at the one before.
    const Case cases[] = {{65400, "OFF"}, {10, "OFF"}, {1, "1"}, {120, "120"}, {10, "120"}, {30, "30"}};
    ASSERT_NO_FATAL_FAILURE(Start(3));
    QTabWidget* tabs = Child<QTabWidget>("tabWidget");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        g_PtrCtrl->EditMirror([&](CTavoMirror& m) { m.m_PrinterSettings.SleepModeTime = c.minutes; });
        // The "sn:" prefix is stripped for display, leaving AB123.
        std::strcpy(g_AppConfig.m_FactoryFlash.serial, "sn:AB123");
        // Another program changed the language meanwhile: the reload shows it.
        settings_app other;
        other.Settings_load();
        other.m_iLanguage = 0;
        other.Settings_save();
        tabs->setCurrentIndex(UKT_TAB_SYSTEM);
        EXPECT_EQ(Combo("comboPowerSaving")->currentText(), c.shown);
        EXPECT_EQ(Text("strPrinterSn_2"), "AB123");
        EXPECT_EQ(Captions(), QStringList({Gui(50), Gui(51), Gui(52), Gui(53)}));
        // Leaving the tab makes the next setCurrentIndex a real change, which is what runs the
        // refresh.
        tabs->setCurrentIndex(UKT_TAB_HELP);
    }
    EXPECT_TRUE(SettingsSent().isEmpty()) << "a refresh only reads";

    // A serial that fills its 27 bytes has no terminating zero.
    std::memset(g_AppConfig.m_FactoryFlash.serial, 'Z', sizeof g_AppConfig.m_FactoryFlash.serial);
    // 27 bytes less the 3-byte prefix leaves the 24 Z's expected; the 'Q' in bm_adc must not show
    // up in the label.
    std::memcpy(g_AppConfig.m_FactoryFlash.serial, "sn:", 3);
    g_AppConfig.m_FactoryFlash.bm_adc = 'Q';
    tabs->setCurrentIndex(UKT_TAB_SYSTEM);
    EXPECT_EQ(Text("strPrinterSn_2"), QString(24, QLatin1Char('Z')));
}

// ---- hidden controls ----------------------------------------------------------------------

TEST_F(UktSystem, SaveLogsNeedsAStickAndAsksThePrintServerOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QPushButton* save = Button("btnSaveLog");
    // The button is hidden, but click() still runs its slot.
    EXPECT_FALSE(save->isVisible());

    // No stick.
    std::vector<Box> boxes;
    AnswerBoxes(boxes, 1, QMessageBox::Ok);
    save->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "<font size = 15>USB Not Found</font>");
    EXPECT_EQ(boxes[0].style, kMessageStyle);
    // With no stick the button is left disabled, no request is sent, and the logging key stays 0.
    EXPECT_FALSE(save->isEnabled());
    WaitUntil([] { return false; }, 30);
    EXPECT_TRUE(SaveLogRequests().isEmpty());
    EXPECT_EQ(StoredInt("/home/root/vorelsettings.ini", "PRINTERSETTINGS/LOGOENABLED"), 0);

    // A stick: logging stored at once, then the request; the link shows the
    // print server's answer.
    WriteFile("/etc/mtab", kStick);
    WriteFile("/run/media/sda1/a.txt");
    // The earlier refusal disabled the button, so it is enabled again before the second click.
    save->setEnabled(true);
    save->click();
    // The logging key is stored at the click itself, before the request reaches the print server.
    EXPECT_EQ(StoredInt("/home/root/vorelsettings.ini", "PRINTERSETTINGS/LOGOENABLED"), 1);
    ASSERT_TRUE(WaitUntil([&] { return SaveLogRequests().size() == 1; }));
    const CFakeFrame request = SaveLogRequests()[0];
    EXPECT_EQ(request.Word(1), 0u);
    EXPECT_EQ(request.Word(2), 0u);
    EXPECT_EQ(request.Word(3), 0u);

    boxes.clear();
    AnswerBoxes(boxes, 1, QMessageBox::Ok);
    _DevSub_SaveLogReply_ reply{};
    reply.SubCmd = DevSub_SaveLog;
    reply.Result = 0;
    // The reply carries Result 0; the box that follows shows the finished-copy notice.
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_DEV, reply));
    ASSERT_TRUE(WaitUntil([&] { return boxes.size() == 1; }));
    EXPECT_EQ(boxes[0].text, "Finished to copy log into USB Storage. remove usb storage!");
}

TEST_F(UktSystem, TheClockAndTheDeveloperMenuOpenTheirScreens)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The exact window flags both dialogs must carry.
    const Qt::WindowFlags flags(0x2000803);
    struct Case {
        const char* button;
        std::function<void(std::function<void(QDialog*)>)> expect;
    };
    const Case cases[] = {
        {"btnTimeSettings", [](std::function<void(QDialog*)> act) { OnModal<timesetdialog>(act); }},
        {"pushButton", [](std::function<void(QDialog*)> act) { OnModal<printer_test>(act); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_FALSE(Button(c.button)->isVisible());
        bool opened = false;
        // Registered before the click, since the dialog runs modally inside it; rejecting the
        // dialog returns control to the test.
        c.expect([&](QDialog* dialog) {
            opened = true;
            EXPECT_EQ(dialog->parentWidget(), m_pScreen);
            EXPECT_EQ(dialog->windowFlags(), flags);
            EXPECT_TRUE(dialog->isModal());
            dialog->reject();
        });
        Button(c.button)->click();
        EXPECT_TRUE(opened);
    }
}

}  // namespace
