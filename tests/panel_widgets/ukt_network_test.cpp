// The Ukt screen's hidden network block against the fake print server: what
// an activation of the system tab shows for a table of interface records and
// interfaces files (the live addresses come through the network reader's
// ioctl seam), the address editors on the pad, and Save with its frames and
// its waits.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cconfignetwork.h"
#include "fake_net_ioctl.h"
#include "log_lines.h"
#include "numkeydialog.h"
#include "tavo_path.h"
#include "ukt_screen_fixture.h"
#include "vorellineedit.h"

namespace {

// The path as the screen names it; WriteInterfaces resolves it through tavo::path before it
// removes, creates or writes the file.
const char kInterfaces[] = "/etc/network/interfaces";
// The exact style sheet each refusal box must carry, compared as a whole string, so any change of
// spacing or order in the screen's sheet fails the pad test.
const char kMessageStyle[] = "QLabel{min-width: 600px;height: 250px;} QPushButton{width: 100px;height: 70px;}";
// The refusal text, matched verbatim against the main text or the informative text, depending on
// which field refused.
const char kInvalid[] = "<font size = 15>Value is Invalid</font>";

// The old file is always removed first, so a null text leaves no file at all; SetUp, TearDown and
// the "no interfaces file" case rely on that. Otherwise the parent directory is created and the
// text written as given.
void WriteInterfaces(const char* text)
{
    const QString file = tavo::path(QString::fromLatin1(kInterfaces));
    QFile::remove(file);
    if (text == nullptr)
        return;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// An address field filled with `text` as the print server sends it: cut to
// the field, no terminating zero when the text fills it.
template <size_t N>
void Put(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(std::strlen(text), N));
}

// Every byte of the record is set to a known value, so a byte-for-byte compare catches any field
// the screen drops or rewrites. The Save test expects the reserved bytes, both MACs and
// SettingStatus to come back unchanged.
_Interface_Settings_ Record(uint8_t iface, uint8_t dhcp, const char* ip = "192.168.7.20",
                            const char* mask = "255.255.255.0", const char* gateway = "192.168.7.1")
{
    _Interface_Settings_ r{};
    r.IfaceSelected = iface;
    r.Dhcp = dhcp;
    Put(r.IpAddress, ip);
    Put(r.SubnetMask, mask);
    Put(r.Gateway, gateway);
    // A ramp 0xA0, 0xA1, 0xA2, ...: each reserved byte differs, so a shifted or zeroed copy shows
    // up.
    for (size_t i = 0; i < sizeof r.Reserved50; ++i)
        r.Reserved50[i] = static_cast<uint8_t>(0xA0 + i);
    const uint8_t wifiMac[6] = {2, 4, 6, 8, 10, 12};
    const uint8_t ethMac[6] = {1, 3, 5, 7, 9, 11};
    std::memcpy(r.WifiMac, wifiMac, sizeof wifiMac);
    std::memcpy(r.EthMac, ethMac, sizeof ethMac);
    // A value other than zero, so a screen that resets the status before sending would fail the
    // Save comparison.
    r.SettingStatus = IFACE_SETTING_FAILED;
    return r;
}

// The Wi-Fi block the mirror receives after a record; byte i is (i*7+3)&0xff, so bytes 0, 1, 2 are
// 3, 10, 17 and byte 37 wraps to 6. Save must send these exact bytes back after its record.
QByteArray WifiBytes()
{
    QByteArray bytes(WIFI_EXTRA_SETTINGS_SIZE, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xff);
    return bytes;
}

// The raw object bytes over sizeof r, the same span the Save test cuts from the frame body.
QByteArray Bytes(const _Interface_Settings_& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

// One message box the screen showed, answered with Ok.
struct Box {
    QString text;
    QString informative;
    QString style;
    QMessageBox::StandardButtons buttons;
};

// Answers every message box that comes up while it lives.
class BoxWatcher
{
public:
    // Every 5 ms the timer looks at the active modal widget. Only a QMessageBox is recorded and
    // answered, so the numeric pad is left to OnModal. The timer fires only while an event loop
    // runs, which a shown box's own loop provides.
    BoxWatcher()
    {
        m_Timer.setInterval(5);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box that is not yet visible is skipped and caught on a later tick.
            if (box == nullptr || !box->isVisible())
                return;
            m_Seen.push_back({box->text(), box->informativeText(), box->styleSheet(), box->standardButtons()});
            box->button(QMessageBox::Ok)->click();
        });
        m_Timer.start();
    }
    // Public so a test can clear it between cases and count what each case raised.
    std::vector<Box> m_Seen;

private:
    QTimer m_Timer;
};

// When each frame left the screen, and its command (0 for a raw block).
struct SentAt {
    uint32_t command;
    qint64 ns;
};
// Global because RecordingWrite is a plain function passed to SetWriteCB and cannot capture state;
// Save cases clear it and restart the clock before each click.
std::vector<SentAt> g_Sent;
QElapsedTimer g_Clock;

// Only a write exactly the size of _PacketT is read as a frame; any other length, such as the
// Wi-Fi block after a record, is stored with command 0. The time is taken before forwarding, and
// every write still reaches the fake server through SendDataToPrinterCB_UKT.
void RecordingWrite(const char* data, int len)
{
    _PacketT frame{};
    uint32_t command = 0;
    if (len == static_cast<int>(sizeof frame)) {
        std::memcpy(&frame, data, sizeof frame);
        command = frame.Command;
    }
    g_Sent.push_back({command, g_Clock.nsecsElapsed()});
    SendDataToPrinterCB_UKT(data, len);
}

class UktNetwork : public UktScreen
{
protected:
    void SetUp() override
    {
        UktScreen::SetUp();
        g_AppConfig.m_iNetDhcp = 0;   // the gateway of a static stanza comes from the file
        g_AppConfig.Settings_save();
        // The real ioctl is kept so TearDown can restore it; until then, live addresses come from
        // FakeEth0Ioctl.
        m_SystemIoctl = CConfigNetwork::s_Ioctl;
        CConfigNetwork::s_Ioctl = FakeEth0Ioctl;
        // Each test starts with no interfaces file.
        WriteInterfaces(nullptr);
    }
    void TearDown() override
    {
        // Restored before the base teardown so the screen is shut down with the real reader back
        // in place.
        CConfigNetwork::s_Ioctl = m_SystemIoctl;
        WriteInterfaces(nullptr);
        UktScreen::TearDown();
    }
    void Start()
    {
        // Wrapped so a fatal failure inside StartQuiet stops Start before it looks up the tab
        // widget.
        ASSERT_NO_FATAL_FAILURE(StartQuiet());
        m_pTabs = Child<QTabWidget>("tabWidget");
    }
    // The print server's reply to 13, taken into the link's mirror.
    void Reply13(const _Interface_Settings_& record, const QByteArray& wifi = WifiBytes())
    {
        // The frame for command 13 with the Wi-Fi block appended. The record and the block land in
        // separate mirror members, so each is waited for by its own byte-wise compare.
        m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_IF_SETTINGS, record) + wifi);
        ASSERT_TRUE(WaitUntil([&] {
            const _Interface_Settings_ now = g_PtrCtrl->Mirror(&CTavoMirror::m_IFSettings);
            return std::memcmp(&now, &record, sizeof now) == 0;
        }));
        ASSERT_TRUE(WaitUntil([&] {
            const _Interface_WiFi_Extra_Settings_ now = g_PtrCtrl->Mirror(&CTavoMirror::m_WiFiSettings);
            return std::memcmp(&now, wifi.constData(), sizeof now) == 0;
        }));
    }
    // The system tab made current again, from the help tab.
    void ShowSystemTab()
    {
        // Leaving for the help tab and coming back makes the system tab a real change of index, so
        // its activation runs even when it was already current.
        m_pTabs->setCurrentIndex(UKT_TAB_HELP);
        m_pTabs->setCurrentIndex(UKT_TAB_SYSTEM);
    }
    QLineEdit* Field(const char* name) const { return Child<QLineEdit>(name); }
    QComboBox* Adaptor() const { return Child<QComboBox>("cmbAdaptor"); }
    // The three address fields, "|"-joined for a readable failure.
    std::string Addresses() const
    {
        return QStringList({Field("edtIP")->text(), Field("edtSubnet")->text(), Field("edtGateway")->text()})
            .join(QLatin1Char('|'))
            .toStdString();
    }
    // The IP field's state is returned; the other three are only checked against it, so a mismatch
    // is reported without changing the result.
    bool FieldsEnabled() const
    {
        const bool ip = Field("edtIP")->isEnabled();
        EXPECT_EQ(Field("edtSubnet")->isEnabled(), ip);
        EXPECT_EQ(Field("edtGateway")->isEnabled(), ip);
        EXPECT_EQ(Field("edtDns")->isEnabled(), ip);
        return ip;
    }
    // Taps the field; its pad gets `keys` ("192.168.1") after CLEAR and BACK,
    // then Enter.
    void Enter(const char* field, const char* keys)
    {
        // The pad is expected before the tap because the tap opens it modally. Inside, CLEAR then
        // BACK empty it, each digit clicks "Button" plus the digit and '.' clicks "ButtonDot", so
        // "1.2" clicks Button1, ButtonDot, Button2; empty keys only clear and press Enter.
        const QString typed = QString::fromLatin1(keys);
        OnModal<numkeyDialog>([typed](numkeyDialog* pad) {
            auto key = [pad](const QString& name) { return pad->findChild<QPushButton*>(name); };
            key("clear")->click();
            key("backButton")->click();
            for (const QChar c : typed)
                key(c == QLatin1Char('.') ? QStringLiteral("ButtonDot") : QStringLiteral("Button") + c)->click();
            key("enterButton")->click();
        });
        QTest::mouseClick(Child<vorelLineEdit>(field), Qt::LeftButton);
    }

    QTabWidget* m_pTabs = nullptr;
    CConfigNetwork::IfIoctl m_SystemIoctl = nullptr;
};

// ---- what an activation shows -------------------------------------------------------

TEST_F(UktNetwork, TheBlockShowsTheRecordOrTheFileForEachAdapter)
{
    // The lo stanza and a commented-out dhcp line come before eth0's static stanza, so the reader
    // must skip both to reach the static one.
    const char kStatic[] =
        "auto lo\n"
        "iface lo inet loopback\n"
        "\n"
        "#iface eth0 inet dhcp\n"
        "iface eth0 inet static\n"
        "address 10.0.0.5\n"
        "netmask 255.0.0.0\n"
        "gateway 10.0.0.1\n";
    // Sixteen characters, the longest text the cases put in an address field.
    const QString sixteen = QStringLiteral("123.123.123.1234");
    const QStringList zeros = {"0.0.0.0", "0.0.0.0", "0.0.0.0"};
    const QStringList recorded = {"192.168.7.20", "255.255.255.0", "192.168.7.1"};
    const QStringList live = {kLiveIp, kLiveMask, "10.0.0.1"};
    // A printer on Wi-Fi shows its own addresses on a "wlan0" entry, read
    // only; eth0's stanza is read when the operator picks eth0 there.
    struct Case {
        const char* what;
        _Interface_Settings_ record;
        const char* file;          // nullptr: no interfaces file
        bool pickEth0;             // the operator picks "eth0" after the refresh
        const char* adaptor;
        bool dhcpChecked;
        bool dhcpEnabled;
        bool fieldsEnabled;
        QStringList addresses;
        const char* logged;        // a line the refresh must have logged
    };
    // The cases run in order on one screen, so state a refresh leaves alone carries over. With
    // Record(7, 0), 7 names no adapter: the choice shows "none" and the log records the index. A
    // DHCP stanza in the file gives live IP and mask with an empty gateway.
    const Case cases[] = {
        {"eth0 by DHCP in the record", Record(2, 1), kStatic, false, "eth0", true, true, false, recorded, nullptr},
        {"eth0 fixed in the record", Record(2, 0), "iface eth0 inet dhcp\n", false, "eth0", false, true, true, recorded,
         nullptr},
        {"wlan0 in the record", Record(1, 1), kStatic, false, "wlan0", true, false, false, recorded, nullptr},
        {"wlan0 in the record, eth0 picked: its static stanza", Record(1, 1), kStatic, true, "eth0", false, true, true,
         live, "[APP][INFO]update_network_adaptor_info_detail:  Start Parsing eth0"},
        {"eth0 by DHCP in the file", Record(1, 0), "#iface eth0 inet static\niface eth0 inet dhcp\n", true, "eth0",
         true, true, false, {kLiveIp, kLiveMask, ""}, nullptr},
        {"a manual stanza", Record(1, 0), "iface eth0 inet manual\n", true, "eth0", true, false, false, zeros,
         "[APP][ERROR]update_network_adaptor_info_detail: Unknown Settings : iface eth0 inet manual "},
        {"no interfaces file", Record(1, 1), nullptr, true, "eth0", true, true, true, zeros,
         "[APP][ERROR]update_network_adaptor_info_detail: Failed to open file!"},
        {"no stanza for eth0", Record(1, 1), "iface wlan0 inet dhcp\n", true, "eth0", true, true, true, zeros,
         "[APP][ERROR]update_network_adaptor_info_detail: - Can not find Adaptor Information eth0 "},
        {"no adapter", Record(0, 1), kStatic, false, "none", true, false, false, zeros, nullptr},
        {"an adapter value without a name", Record(7, 0), kStatic, false, "none", false, false, false, zeros,
         "[RIR][INFO]select_item: iSel = 7"},
        {"an address filling its field", Record(2, 1, "123.123.123.1234", "255.255.255.0"), nullptr, false, "eth0",
         true, true, false, {sixteen, "255.255.255.0", "192.168.7.1"}, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before the reply and the refresh, so the refresh reads this case's file.
        WriteInterfaces(c.file);
        ASSERT_NO_FATAL_FAILURE(Reply13(c.record));
        // The DHCP state a refresh leaves alone ("no interfaces file", "no
        // stanza") is the one the previous case left; set it as expected.
        Child<QPushButton>("btnDhcp")->setChecked(c.dhcpChecked);
        // Created just before the refresh, so only lines from this case are counted.
        CLogLines log;
        ShowSystemTab();
        // Index 1 is "eth0", as the item checks below confirm.
        if (c.pickEth0)
            Adaptor()->setCurrentIndex(1);

        EXPECT_EQ(Adaptor()->currentText(), c.adaptor);
        const bool wifi = c.record.IfaceSelected == IFACE_WIFI;
        // "none" and "eth0" are always listed; "wlan0" is added only when the record selects
        // Wi-Fi.
        EXPECT_EQ(Adaptor()->count(), wifi ? 3 : 2);
        EXPECT_EQ(Adaptor()->itemText(0), "none");
        EXPECT_EQ(Adaptor()->itemText(1), "eth0");
        if (wifi)
            EXPECT_EQ(Adaptor()->itemText(2), "wlan0");
        EXPECT_EQ(m_pScreen->m_NetworkBlock.m_strAdaptorName, c.adaptor);
        EXPECT_EQ(Child<QPushButton>("btnDhcp")->isChecked(), c.dhcpChecked);
        EXPECT_EQ(Child<QPushButton>("btnDhcp")->isEnabled(), c.dhcpEnabled);
        EXPECT_EQ(FieldsEnabled(), c.fieldsEnabled);
        EXPECT_EQ(Addresses(), c.addresses.join(QLatin1Char('|')).toStdString());
        // Refilling the choice passes through "none", which zeroes the four
        // fields; only what the adapter's own step fills differs.
        EXPECT_EQ(Field("edtDns")->text(), "0.0.0.0");
        if (c.logged != nullptr) {
            EXPECT_GE(log.Count(QString::fromLatin1(c.logged)), 1) << c.logged;
        }
        // Only the manual stanza produces "Unknown Settings", and only once, even though the loop
        // refreshes many times.
        const bool manual = std::strstr(c.what, "manual") != nullptr;
        EXPECT_EQ(log.CountContaining("Unknown Settings"), manual ? 1 : 0)
            << "only eth0's stanza is looked at, once, when eth0 is picked";

        // The operator never sees the block.
        for (const char* name : {"lblIP_5", "lblIP", "lblIP_2", "lblIP_3", "lblIP_4", "lblDns", "cmbAdaptor", "btnDhcp",
                                 "edtIP", "edtSubnet", "edtGateway", "edtDns", "btnSave_2"})
            EXPECT_TRUE(Child<QWidget>(name)->isHidden()) << name;
    }
    // Across every case, no frame left the screen.
    EXPECT_TRUE(Sent().isEmpty()) << "a refresh only reads";
    // Follows the host's real interfaces, not the fake ioctl, so it agrees on any machine.
    EXPECT_EQ(m_pScreen->m_NetworkBlock.m_bEthFound, QNetworkInterface::interfaceFromName(QStringLiteral("eth0")).isValid());
}

TEST_F(UktNetwork, OneIpv4ValidatorOnTheFourFields)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Shown twice so that a second activation installing a fresh validator would fail the pointer
    // checks below; all four fields must share the first object.
    ShowSystemTab();
    const QValidator* validator = Field("edtIP")->validator();
    ASSERT_NE(validator, nullptr);
    ShowSystemTab();
    for (const char* name : {"edtIP", "edtSubnet", "edtGateway", "edtDns"})
        EXPECT_EQ(Field(name)->validator(), validator) << name;
    struct Case {
        const char* text;
        bool acceptable;
    };
    // Only Acceptable counts as true. The table fixes the validator's behaviour: leading zeros are
    // accepted, and "1x2x3x4" and "192-168-0-1" are accepted too, so any single character between
    // the four numbers passes.
    const Case cases[] = {{"192.168.0.1", true}, {"255.255.255.255", true}, {"007.0.00.1", true},
                          {"256.1.1.1", false},  {"1..2.3", false},         {"1.2.3.4.5", false},
                          {"1.2.3", false},      {"a.b.c.d", false},
                          {"1x2x3x4", true},     {"192-168-0-1", true}};
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos) == QValidator::Acceptable, c.acceptable) << c.text;
    }
}

// ---- the pad on the address fields ------------------------------------------------

TEST_F(UktNetwork, AnAddressThatFailsTheCheckIsRefusedAndTheOldOneComesBack)
{
    struct Case {
        const char* field;
        const char* keys;
        const char* shown;        // the field afterwards
        int box;                  // 0 none, 1 refusal as informative text, 2 as main text
    };
    // Each refusal precedes the accepted entry for its field, so the value that comes back is the
    // record's. The pad's own check passes "1..22.33" on the IP and "1.2" or an empty text on the
    // DNS field with no box, though the validator rejects "1..22.33".
    const Case cases[] = {
        {"edtIP", "192.168.1", "192.168.7.20", 1},
        {"edtIP", "1..22.33", "1..22.33", 0},
        {"edtIP", "1.2.3.4", "1.2.3.4", 0},
        {"edtSubnet", "1.2.3", "255.255.255.0", 2},
        {"edtSubnet", "255.255.0.0", "255.255.0.0", 0},
        {"edtGateway", "1234.1.1.1", "192.168.7.1", 2},
        {"edtGateway", "10.0.0.254", "10.0.0.254", 0},
        {"edtDns", "1.2", "1.2", 0},
        {"edtDns", "", "", 0},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    // A fixed eth0 record, so the fields start enabled.
    ASSERT_NO_FATAL_FAILURE(Reply13(Record(2, 0)));
    ShowSystemTab();
    ASSERT_TRUE(FieldsEnabled());
    // Created after the refresh, so only boxes raised by the pad entries are recorded.
    BoxWatcher boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.keys);
        boxes.m_Seen.clear();
        Enter(c.field, c.keys);
        EXPECT_EQ(Field(c.field)->text(), c.shown);
        // An assertion because the lines below index the first box.
        ASSERT_EQ(boxes.m_Seen.size(), size_t(c.box != 0 ? 1 : 0));
        if (c.box == 0)
            continue;
        const Box& box = boxes.m_Seen[0];
        // Refusal 1 carries the text as informative with an empty main text; refusal 2 the other
        // way round.
        EXPECT_EQ(c.box == 1 ? box.informative : box.text, kInvalid);
        EXPECT_EQ(c.box == 1 ? box.text : box.informative, "");
        EXPECT_EQ(box.style, kMessageStyle);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
    }

    // With DHCP on the fields take no tap.
    Child<QPushButton>("btnDhcp")->click();
    ASSERT_TRUE(Child<QPushButton>("btnDhcp")->isChecked());
    EXPECT_FALSE(FieldsEnabled());
    bool opened = false;
    // If the pad ever opens it is rejected at once, so the wait cannot hang; the 100 limits how
    // long OnModal watches.
    OnModal<numkeyDialog>([&](numkeyDialog* pad) {
        opened = true;
        pad->reject();
    }, 100);
    QTest::mouseClick(Child<vorelLineEdit>("edtIP"), Qt::LeftButton);
    // The condition never holds, so this only lets events run for 150 so that a late pad would
    // still be seen.
    WaitUntil([] { return false; }, 150);
    EXPECT_FALSE(opened);
    // Turning DHCP off again must re-enable all four fields.
    Child<QPushButton>("btnDhcp")->click();
    EXPECT_TRUE(FieldsEnabled());
}

// ---- Save -----------------------------------------------------------------------------------

TEST_F(UktNetwork, SaveSendsThePrinterSettingsThenTheRecordsAndAsksForThemAgain)
{
    struct Case {
        const char* what;
        _Interface_Settings_ record;
        bool dhcpTap;              // the DHCP button tapped before Save
        QStringList typed;         // into the three fields (setText)
        uint8_t dhcpSent;
    };
    const QString sixteen = QStringLiteral("123.123.123.1234");
    // The first case taps DHCP off from a DHCP record. The second case is a Wi-Fi record with eth0
    // picked: the static stanza leaves DHCP off and the tap turns it on. The third case taps
    // nothing.
    const Case cases[] = {
        {"eth0, DHCP off", Record(2, 1), true, {"10.1.2.3", "255.255.0.0", "10.1.0.1"}, 0},
        {"eth0 from the file, DHCP on", Record(1, 0), true, {"10.9.9.9", "255.0.0.0", "10.0.0.1"}, 1},
        {"a text of 16 characters", Record(2, 0), false, {"1.1.1.1", "255.255.255.0", sixteen}, 0},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    // Written once for all cases; its static stanza is what eth0 reads when picked in the Wi-Fi
    // case.
    WriteInterfaces("iface eth0 inet static\n");
    const _Printer_Settings_ printer = [] {
        _Printer_Settings_ s{};
        s.Quality = 3;
        s.SleepModeTime = 15;
        return s;
    }();
    // Save's first frame must carry these mirror settings as its body.
    g_PtrCtrl->EditMirror([&](CTavoMirror& m) { m.m_PrinterSettings = printer; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Reply13(c.record));
        ShowSystemTab();
        // A printer on Wi-Fi shows "wlan0": eth0 is the operator's pick.
        if (c.record.IfaceSelected == IFACE_WIFI)
            Adaptor()->setCurrentIndex(1);
        ASSERT_EQ(Adaptor()->currentText(), "eth0");
        if (c.dhcpTap)
            Child<QPushButton>("btnDhcp")->click();
        ASSERT_EQ(Child<QPushButton>("btnDhcp")->isChecked(), c.dhcpSent == 1);
        // setText bypasses the pad and its check, so even the sixteen-character gateway reaches
        // Save.
        Field("edtIP")->setText(c.typed[0]);
        Field("edtSubnet")->setText(c.typed[1]);
        Field("edtGateway")->setText(c.typed[2]);
        // Cleared so Sent lists only what Save sends.
        m_Server->ClearFrames();

        // Nothing of the GUI thread runs while Save waits.
        auto ranMeanwhile = std::make_shared<bool>(false);
        // Queued on the GUI thread; if anything spins an event loop during the click it runs. The
        // bool is shared because the lambda outlives this iteration and runs once the loop
        // resumes.
        QTimer::singleShot(0, [ranMeanwhile] { *ranMeanwhile = true; });
        g_Sent.clear();
        g_Clock.start();
        // Swapped in only around the click, so only Save's writes are timed, then the normal
        // callback is restored.
        g_PtrCtrl->SetWriteCB(RecordingWrite);
        Child<QPushButton>("btnSave_2")->click();
        const qint64 endNs = g_Clock.nsecsElapsed();
        g_PtrCtrl->SetWriteCB(SendDataToPrinterCB_UKT);
        EXPECT_FALSE(*ranMeanwhile);

        // Frames may reach the server after the click returns, so the wait is for the final
        // request.
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_IF_SETTINGS, 1));
        const QList<CFakeFrame> sent = UktScreen::Sent();
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent[0].Command(), CMD_SET_PRINTER_SETTINGS);
        EXPECT_EQ(std::memcmp(sent[0].Frame.Body, &printer, sizeof printer), 0);
        EXPECT_EQ(sent[1].Command(), CMD_SET_IF_SETTINGS);
        EXPECT_EQ(sent[2].Command(), CMD_GET_IF_SETTINGS);

        _Interface_Settings_ expected = c.record;
        expected.IfaceSelected = IFACE_ETHERNET;
        expected.Dhcp = c.dhcpSent;
        Put(expected.IpAddress, qPrintable(c.typed[0]));
        Put(expected.SubnetMask, qPrintable(c.typed[1]));
        Put(expected.Gateway, qPrintable(c.typed[2]));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sent[1].Frame.Body), sizeof expected), Bytes(expected));
        // The block after the record must equal what Reply13 put in the mirror.
        EXPECT_EQ(sent[1].Trailing, WifiBytes()) << "exactly the 500 bytes as copied";

        // 2 s before the request for the records, 1 s after it.
        std::vector<SentAt> frames;
        // Dropping command 0 removes the raw Wi-Fi block, leaving only whole frames.
        for (const SentAt& s : g_Sent)
            if (s.command != 0)
                frames.push_back(s);
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[2].command, CMD_GET_IF_SETTINGS);
        // Multiplying by 1000000 turns the millisecond count from CPanelTime::Ms into nanoseconds
        // to compare with nsecsElapsed. The gaps are measured from the record frame to the
        // request, and from the request to the click's return.
        EXPECT_GE(frames[2].ns - frames[1].ns, qint64(CPanelTime::Ms(2000)) * 1000000);
        EXPECT_GE(endNs - frames[2].ns, qint64(CPanelTime::Ms(1000)) * 1000000);
    }
}

TEST_F(UktNetwork, SaveWithNoAdapterSendsOnlyThePrinterSettings)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Adapter 0 shows "none". The refresh itself sends nothing, so Sent below counts only Save's
    // frames.
    ASSERT_NO_FATAL_FAILURE(Reply13(Record(0, 0)));
    ShowSystemTab();
    ASSERT_EQ(Adaptor()->currentText(), "none");
    CLogLines log;
    Child<QPushButton>("btnSave_2")->click();
    const QList<CFakeFrame> sent = UktScreen::Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Command(), CMD_SET_PRINTER_SETTINGS);
    EXPECT_EQ(log.Count("[APP][INFO]on_btnSave_2_clicked:  Adaptor selected none"), 1);
}

}  // namespace
