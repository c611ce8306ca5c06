// The network settings screen opened from the system menu on the running main
// screen, against the fake print server: the views at opening and after a
// change of adaptor, the Wi-Fi layouts and the hotspot name, the address
// check of the keypad, the Wi-Fi dialog's result, and SAVE with the exact
// records and timing. Cases that need live interfaces ("wlan0" with its MAC
// and addresses) run in a network namespace of their own and skip without
// root.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QComboBox>
#include <QStandardPaths>
#include <QTest>

#include <cstring>
#include <functional>
#include <vector>

#include "cdialog_menu.h"
#include "cmainscreenbase.h"
#include "dialog_setting_network.h"
#include "fake_wifi_scanner.h"
#include "keyboard.h"
#include "log_lines.h"
#include "net_namespace.h"
#include "numkeydialog.h"
#include "panel_screen_fixture.h"
#include "settingwifi.h"
#include "tavo_path.h"

namespace {

const char kInterfaces[] =
    "auto lo\n"
    "iface lo inet loopback\n"
    "\n"
    "# iface wlan0 inet dhcp (the factory's choice)\n"
    "iface wlan0 inet static\n"
    "    address 198.51.100.99\n"
    "    netmask 255.255.0.0\n"
    "    gateway 198.51.100.254\n"
    "\n"
    "iface eth0 inet dhcp\n";

// Maps the logical path under TAVOLIN_ROOT with tavo::path, creates the parent directories and
// overwrites the file. ASSERT_TRUE inside a void helper only leaves this helper when the open
// fails; the caller goes on, though the test is already marked as failed.
void WriteRootFile(const QString& logical, const QByteArray& bytes)
{
    const QString file = tavo::path(logical);
    // mkpath is needed because a fresh root has no /etc/network yet, and without it the open
    // fails.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(logical);
    f.write(bytes);
}

// A null line deletes the mode file, so the screen finds none. Otherwise the one line plus a
// newline is written. The cases use "wlan0 0", "wlan0 1" and the one-part "wlan0".
void SetModeFile(const char* firstLine)
{
    if (firstLine == nullptr)
        QFile::remove(tavo::path(QStringLiteral("/etc/network/vorel_network.conf")));
    else
        WriteRootFile(QStringLiteral("/etc/network/vorel_network.conf"), QByteArray(firstLine) + "\n");
}

// The two records that the screen reads from the mirror when it opens and that SAVE sends out.
// SavedRecords takes Iface from the frame body and Wifi from the trailing bytes.
struct CachedRecords {
    _Interface_Settings_ Iface{};
    _Interface_WiFi_Extra_Settings_ Wifi{};
};

// A cached pair whose untouched bytes (MACs, status, option, reserved) carry
// patterns, so that a save that loses them shows.
CachedRecords Cached(uint8_t iface, uint8_t dhcp, const char* ip, const char* mask, const char* gateway, uint8_t mode,
                     uint8_t security, const char* ssid, const char* password = "")
{
    CachedRecords r;
    // The braces above already value-initialise the records, but memset also clears the padding
    // bytes. That matters because Bytes() compares whole records byte for byte.
    std::memset(&r.Iface, 0, sizeof r.Iface);
    std::memset(&r.Wifi, 0, sizeof r.Wifi);
    r.Iface.IfaceSelected = iface;
    r.Iface.Dhcp = dhcp;
    // Copying at most size - 1 bytes onto the zeroed record leaves a terminating zero in every
    // text field; a longer text is cut.
    std::strncpy(r.Iface.IpAddress, ip, sizeof r.Iface.IpAddress - 1);
    std::strncpy(r.Iface.SubnetMask, mask, sizeof r.Iface.SubnetMask - 1);
    std::strncpy(r.Iface.Gateway, gateway, sizeof r.Iface.Gateway - 1);
    // Reserved50 gets 0xA0 to 0xBF. The expected record is a copy of this one, so a save that
    // zeroes or moves these bytes changes the hex comparison.
    for (int i = 0; i < 32; ++i)
        r.Iface.Reserved50[i] = static_cast<uint8_t>(0xA0 + i);
    const uint8_t wifiMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const uint8_t ethMac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    // Fixed MACs for both adaptors. Like the reserved bytes, they must come back unchanged in the
    // saved record.
    std::memcpy(r.Iface.WifiMac, wifiMac, 6);
    std::memcpy(r.Iface.EthMac, ethMac, 6);
    // A non-default status that must survive the save untouched.
    r.Iface.SettingStatus = IFACE_SETTING_FAILED;
    r.Wifi.Enabled = 1;
    r.Wifi.WiFiMode = mode;
    r.Wifi.WiFiSecurity = security;
    // WiFiOption and the Reserved260 pattern below (bytes 0 to 239) play the same role as the
    // reserved bytes of Iface.
    r.Wifi.WiFiOption = 0x5A;
    std::strncpy(r.Wifi.WiFiSsid, ssid, sizeof r.Wifi.WiFiSsid - 1);
    std::strncpy(r.Wifi.WiFiPassword, password, sizeof r.Wifi.WiFiPassword - 1);
    for (int i = 0; i < 240; ++i)
        r.Wifi.Reserved260[i] = static_cast<uint8_t>(i);
    return r;
}

// Builds an expected text field the way a saved field looks: the whole field zeroed, then the text
// cut to size - 1 bytes. Callers pass 16 for the address fields and 128 for SSID and password.
void PutText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

template <typename T>
QByteArray Bytes(const T& record)
{
    // Copies the whole record, padding included. The tests compare these through toHex(), so a
    // mismatch prints as readable bytes.
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

// The screen's widgets by name.
struct View {
    // The screen found by Open's modal handler; View only looks it up and never deletes it.
    Dialog_setting_network* d;
    template <typename T = QWidget>
    T* W(const char* name) const
    {
        // findChild is searched by object name, so a renamed widget shows up as a non-fatal
        // failure that names it. The helper then returns whatever was found.
        auto* w = d->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* E(const char* name) const { return W<QLineEdit>(name); }
    QPushButton* B(const char* name) const { return W<QPushButton>(name); }
    // The adaptor the combo box shows. Its entries are "none", "wlan0" and "eth0", at indexes that
    // match the cached IfaceSelected codes 0, 1 and 2.
    QString Adaptor() const { return W<QComboBox>("cmbAdaptor")->currentText(); }
    void Select(const char* adaptor) const
    {
        QComboBox* list = W<QComboBox>("cmbAdaptor");
        // Selects by text. An unknown text gives findText -1, and setCurrentIndex(-1) clears the
        // selection. A real change of index is what makes the screen reload the fields in the
        // adaptor tests.
        list->setCurrentIndex(list->findText(QString::fromLatin1(adaptor)));
    }
};

// Frames the link writes, with the time each went out; every frame goes on
// to the main screen's socket as usual.
struct TimedCommand {
    // The command word of the frame that went out.
    uint32_t Command;
    // Milliseconds since g_WriteClock was started.
    qint64 AtMs;
};
// These are globals because RecordingWrite is handed to SetWriteCB as a plain function and cannot
// capture state.
QElapsedTimer g_WriteClock;
std::vector<TimedCommand> g_Written;

// Write hook used by the timing test. It must forward every frame, or the fake server would see
// nothing and the save would stall.
void RecordingWrite(const char* data, int len)
{
    // Only writes exactly one _PacketT long are recorded. Any other length is forwarded without a
    // timestamp.
    if (len == static_cast<int>(sizeof(_PacketT))) {
        _PacketT frame;
        // The frame is copied into a local before its Command is read, so no cast is made on the
        // raw buffer.
        std::memcpy(&frame, data, sizeof frame);
        g_Written.push_back({frame.Command, g_WriteClock.elapsed()});
    }
    CMainScreenBase::SendToMainScreen(data, len);
}

class NetworkScreen : public PanelScreen
{
protected:
    // Enters the namespace first, so that the files and the panel are set up inside it. A live
    // case skipped for lack of root, or a failed entry, returns before PanelScreen::SetUp, which
    // leaves no screen and no server.
    void SetUp() override
    {
        EnterNamespace();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every test starts from the default interfaces file and station mode file, written before
        // the panel starts; single tests overwrite them afterwards.
        WriteRootFile(QStringLiteral("/etc/network/interfaces"), kInterfaces);
        SetModeFile("wlan0 0");
        PanelScreen::SetUp();
    }
    void TearDown() override
    {
        // Both pointers are null when SetUp returned early, and then the base teardown is skipped.
        if (m_pScreen != nullptr || m_Server != nullptr)
            PanelScreen::TearDown();
        // The namespace is left only after the panel is gone, the reverse of SetUp.
        LeaveNamespace();
    }
    // No-ops here. NetworkScreenLive overrides them to enter and leave its network namespace.
    virtual void EnterNamespace() {}
    virtual void LeaveNamespace() {}

    void Cache(const CachedRecords& r)
    {
        // Replaces both mirror records whole. The screen takes its opening view from them, so this
        // must run before Open.
        g_PtrCtrl->EditMirror([&](CTavoMirror& m) {
            m.m_IFSettings = r.Iface;
            m.m_WiFiSettings = r.Wifi;
        });
    }

    // Opens the screen through the menu's slot and runs `act` on it while it
    // is the active modal dialog; a screen still open afterwards is closed.
    // Returns whether the screen was seen.
    bool Open(const std::function<void(View)>& act)
    {
        bool seen = false;
        // A menu without a parent, used only for its slot. The test expects the network screen it
        // opens to have no parent either.
        CDialog_Menu menu(nullptr);
        // The handler is registered before the slot is invoked, because the slot does not return
        // while the screen runs modally.
        OnModal<Dialog_setting_network>([&](Dialog_setting_network* d) {
            seen = true;
            EXPECT_EQ(QApplication::activeModalWidget(), d);
            EXPECT_EQ(d->parentWidget(), nullptr);
            act(View{d});
            // Closing a screen that act left open ends its modal run, so that invokeMethod
            // returns.
            if (d->isVisible())
                d->close();
        });
        // Calls the menu's slot by name. invokeMethod returns false if no slot of that name
        // exists, which fails the test here.
        EXPECT_TRUE(QMetaObject::invokeMethod(&menu, "on_btnNetworkSetting_clicked"));
        return seen;
    }

    // The records of the first request 12 since the last ClearFrames.
    bool SavedRecords(CachedRecords* out)
    {
        // Waits for at least one set request and returns false if none arrives. Tests call
        // ClearFrames before opening, so the first frame belongs to this save.
        if (!m_Server->WaitForFrames(CMD_SET_IF_SETTINGS, 1))
            return false;
        const CFakeFrame f = m_Server->FramesOf(CMD_SET_IF_SETTINGS).first();
        std::memcpy(&out->Iface, f.Frame.Body, sizeof out->Iface);
        // The Wi-Fi record must arrive whole as the trailing bytes. Any other length gives false
        // instead of a partial copy.
        if (f.Trailing.size() != static_cast<int>(sizeof out->Wifi))
            return false;
        std::memcpy(&out->Wifi, f.Trailing.constData(), sizeof out->Wifi);
        return true;
    }
};

// The same with "wlan0" (00:1A:2B:3C:4D:5E, 198.51.100.7/24) and "eth0" live.
class NetworkScreenLive : public NetworkScreen
{
protected:
    // NetNamespace is itself a gtest fixture. The empty TestBody makes it concrete, and Enter and
    // Leave expose its SetUp and TearDown to this fixture's hooks.
    struct Holder : NetNamespace {
        void TestBody() override {}
        void Enter() { NetNamespace::SetUp(); }
        void Leave() { NetNamespace::TearDown(); }
    };
    void EnterNamespace() override { m_Ns.Enter(); }
    void LeaveNamespace() override { m_Ns.Leave(); }
    // One namespace per test, entered in SetUp and left in TearDown.
    Holder m_Ns;
};

// ---- the views ---------------------------------------------------------------

struct ViewCase {
    const char* name;
    // Records put into the mirror before the screen opens.
    CachedRecords cached;
    const char* modeFile;   // first line of the mode file; nullptr: none
    // The expected text of the adaptor combo box, and also of the held m_strAdaptor.
    const char* adaptor;
    const char* ip;         // nullptr: not looked at
    const char* mask;
    const char* gateway;
    // Expected checked and enabled states of the DHCP button.
    bool dhcpChecked;
    bool dhcpEnabled;
    // Expected enabled state shared by the IP, subnet, gateway and DNS fields.
    bool fieldsEnabled;
    bool wifiControls;      // Wi-Fi button and SSID field enabled
    const char* modeLabel;  // nullptr: not looked at
    // Whether the password field is enabled.
    bool passwordEnabled;
    // Expected texts of the SSID and password fields.
    const char* ssid;
    const char* password;
    // Expected held m_iWifiMode and m_iWifiSecurity. In these cases 0 goes with the "AP" label and
    // 1 with "Station".
    int mode;
    int security;
};

TEST_F(NetworkScreenLive, TheViewAtOpeningFollowsTheCachedRecordsAndTheModeFile)
{
    const ViewCase cases[] = {
        {"code 0", Cached(0, 1, "1.2.3.4", "255.0.0.0", "1.2.3.1", 1, 1, "HomeNet"), "wlan0 0", "none", "0.0.0.0",
         "0.0.0.0", "0.0.0.0", false, false, false, false, "WiFi Mode : ", false, "", "", 1, 1},
        {"eth0 static", Cached(2, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet"), "wlan0 0", "eth0",
         "10.0.0.5", "255.0.0.0", "10.0.0.1", false, true, true, false, "WiFi Mode : ", false, "", "", 1, 1},
        {"eth0 dhcp", Cached(2, 1, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet"), "wlan0 0", "eth0",
         "10.0.0.5", "255.0.0.0", "10.0.0.1", true, true, false, false, nullptr, false, "", "", 1, 1},
        {"wlan0 station", Cached(1, 0, "192.168.7.20", "255.255.255.0", "192.168.7.1", 1, 1, "HomeNet", "secret1"),
         "wlan0 0", "wlan0", "192.168.7.20", "255.255.255.0", "192.168.7.1", true, true, false, true,
         "Wifi Mode : Station", true, "HomeNet", "secret1", 1, 1},
        {"wlan0 open station", Cached(1, 0, "192.168.7.20", "255.255.255.0", "192.168.7.1", 1, 0, "HomeNet", "x1"),
         "wlan0 0", "wlan0", nullptr, nullptr, nullptr, true, false, false, true, "Wifi Mode : AP", false, "HomeNet",
         "", 0, 0},
        {"wlan0 one-character SSID", Cached(1, 1, "", "", "", 1, 1, "H", "secret1"), "wlan0 0", "wlan0", nullptr,
         nullptr, nullptr, true, false, false, true, "Wifi Mode : AP", false, "vorel_printer_3c4d", "", 0, 0},
        {"wlan0 empty SSID", Cached(1, 1, "", "", "", 0, 0, ""), "wlan0 0", "wlan0", nullptr, nullptr, nullptr, true,
         false, false, true, "Wifi Mode : AP", false, "vorel_printer_3c4d", "", 0, 0},
        {"hotspot mode file", Cached(1, 1, "", "", "", 1, 1, "HomeNet", "secret1"), "wlan0 1", "wlan0", nullptr,
         nullptr, nullptr, true, false, false, true, "Wifi Mode : AP", false, "HomeNet", "", 0, 0},
        {"no mode file", Cached(1, 1, "", "", "", 1, 1, "HomeNet", "secret1"), nullptr, "wlan0", nullptr, nullptr,
         nullptr, true, false, false, true, "Wifi Mode : AP", false, "HomeNet", "", 0, 0},
        {"one-part mode file", Cached(1, 1, "", "", "", 1, 1, "HomeNet", "secret1"), "wlan0", "wlan0", nullptr,
         nullptr, nullptr, true, true, false, true, "Wifi Mode : Station", true, "HomeNet", "secret1", 1, 1},
        {"hotspot mode file, eth0", Cached(2, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet"), "wlan0 1",
         "eth0", "10.0.0.5", "255.0.0.0", "10.0.0.1", false, true, true, false, nullptr, false, "", "", 0, 1},
        {"security 3", Cached(1, 1, "", "", "", 1, 3, "HomeNet", "secret1"), "wlan0 0", "wlan0", nullptr, nullptr,
         nullptr, true, false, false, true, "Wifi Mode : AP", false, "HomeNet", "", 0, 0},
        {"code 7", Cached(7, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet"), "wlan0 0", "none", "0.0.0.0",
         "0.0.0.0", "0.0.0.0", false, false, false, false, nullptr, false, "", "", 1, 1},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode file and the mirror are set before each opening, because the screen reads both
        // only when it opens.
        SetModeFile(c.modeFile);
        Cache(c.cached);
        // Created per case, so the log counts below only see this case's opening.
        CLogLines log;
        ASSERT_TRUE(Open([&](View v) {
            EXPECT_EQ(v.Adaptor(), QString::fromLatin1(c.adaptor));
            EXPECT_EQ(v.d->m_strAdaptor, QString::fromLatin1(c.adaptor));
            // Wi-Fi cases with a null ip skip the address texts; only their states and Wi-Fi
            // values are checked.
            if (c.ip != nullptr) {
                EXPECT_EQ(v.E("edtIP")->text(), QString::fromLatin1(c.ip));
                EXPECT_EQ(v.E("edtSubnet")->text(), QString::fromLatin1(c.mask));
                EXPECT_EQ(v.E("edtGateway")->text(), QString::fromLatin1(c.gateway));
            }
            EXPECT_EQ(v.B("btnDhcp")->isChecked(), c.dhcpChecked);
            EXPECT_EQ(v.B("btnDhcp")->isEnabled(), c.dhcpEnabled);
            for (const char* field : {"edtIP", "edtSubnet", "edtGateway", "edtDns"})
                EXPECT_EQ(v.E(field)->isEnabled(), c.fieldsEnabled) << field;
            EXPECT_EQ(v.B("btnWiFiConfig")->isEnabled(), c.wifiControls);
            EXPECT_EQ(v.E("edtWifiSSID")->isEnabled(), c.wifiControls);
            EXPECT_EQ(v.E("edtWifiPassword")->isEnabled(), c.passwordEnabled);
            if (c.modeLabel != nullptr) {
                EXPECT_EQ(v.W<QLabel>("lblApMode")->text(), QString::fromLatin1(c.modeLabel));
            }
            EXPECT_EQ(v.E("edtWifiSSID")->text(), QString::fromLatin1(c.ssid));
            EXPECT_EQ(v.E("edtWifiPassword")->text(), QString::fromLatin1(c.password));
            EXPECT_EQ(v.d->m_iWifiMode, c.mode);
            EXPECT_EQ(v.d->m_iWifiSecurity, c.security);
            // The DNS field stays hidden in every view. For "none" its text must still read
            // 0.0.0.0.
            EXPECT_FALSE(v.E("edtDns")->isVisible());
            if (std::strcmp(c.adaptor, "none") == 0) {
                EXPECT_EQ(v.E("edtDns")->text(), QStringLiteral("0.0.0.0"));
            }
        }));
        // Of these cases only "code 7" is above 2, and it must log the unknown-adaptor line
        // exactly once.
        if (c.cached.Iface.IfaceSelected > 2) {
            EXPECT_EQ(log.Count(QStringLiteral("[APP][ERROR]select_item: Unknown Interface Adapter 7, none is shown")),
                      1);
        }
        // Both the missing mode file and "wlan0 1" log the AP-mode line once, even in the eth0
        // case.
        if (c.modeFile == nullptr || std::strcmp(c.modeFile, "wlan0 1") == 0) {
            EXPECT_EQ(log.Count(QStringLiteral("[APP][ERROR]update_network_adaptor_info: WiFi is AP Mode")), 1);
        }
    }
}

TEST_F(NetworkScreenLive, AnotherAdaptorShowsItsStanzaAndLiveAddressesAndTheCachedOneItsRecord)
{
    // eth0 is cached, so wlan0 is "another adaptor" and is read from the interfaces file and the
    // live interface.
    Cache(Cached(2, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet", "secret1"));
    // Static addresses: the reader takes the gateway from the stanza.
    g_AppConfig.m_iNetDhcp = 0;
    CLogLines log;
    ASSERT_TRUE(Open([&](View v) {
        // Changing the selection makes the screen parse wlan0's stanza. The parse is logged once,
        // as checked below.
        v.Select("wlan0");
        // Address and mask are the interface's; the static stanza's gateway
        // is the one the reader reports for a static stanza.
        EXPECT_EQ(v.E("edtIP")->text(), QStringLiteral("198.51.100.7"));
        EXPECT_EQ(v.E("edtSubnet")->text(), QStringLiteral("255.255.255.0"));
        EXPECT_EQ(v.E("edtGateway")->text(), QStringLiteral("198.51.100.254"));
        // Station with security: DHCP ends checked, whatever the stanza says.
        EXPECT_EQ(v.W<QLabel>("lblApMode")->text(), QStringLiteral("Wifi Mode : Station"));
        EXPECT_TRUE(v.B("btnDhcp")->isChecked());
        EXPECT_FALSE(v.E("edtIP")->isEnabled());
        EXPECT_EQ(log.Count(QStringLiteral("[APP][INFO]update_network_adaptor_info_detail:  Start Parsing wlan0")), 1);

        // Going back to the cached adaptor shows the cached record, not the file. kInterfaces
        // gives eth0 a DHCP stanza, yet DHCP stays unchecked and the cached static addresses
        // return.
        v.Select("eth0");
        EXPECT_EQ(v.E("edtIP")->text(), QStringLiteral("10.0.0.5"));
        EXPECT_EQ(v.E("edtSubnet")->text(), QStringLiteral("255.0.0.0"));
        EXPECT_EQ(v.E("edtGateway")->text(), QStringLiteral("10.0.0.1"));
        EXPECT_FALSE(v.B("btnDhcp")->isChecked());
        EXPECT_TRUE(v.E("edtIP")->isEnabled());
        // The Wi-Fi button is disabled for eth0, matching the view cases.
        EXPECT_FALSE(v.B("btnWiFiConfig")->isEnabled());
    }));
}

TEST_F(NetworkScreenLive, StanzaKindsAndAMissingStanza)
{
    struct Case {
        const char* interfaces;
        bool dhcpChecked;
        bool dhcpEnabled;
        bool fieldsEnabled;
        const char* ip;
        const char* log;
    };
    const Case cases[] = {
        // eth0's own stanza says DHCP: the reader's live address is shown.
        {kInterfaces, true, true, false, "192.0.2.5", "[APP][INFO]update_network_adaptor_info_detail:  Start Parsing eth0"},
        {"iface eth0 inet manual\n", true, false, false, "",
         "[APP][ERROR]update_network_adaptor_info_detail: Unknown Settings : iface eth0 inet manual "},
        {"iface wlan0 inet dhcp\n", false, true, true, "",
         "[APP][ERROR]update_network_adaptor_info_detail: - Can not find Adaptor Information eth0 "},
        {nullptr, false, true, true, "", "[APP][ERROR]update_network_adaptor_info_detail: Failed to open file!"},
    };
    // Cached as "none", so that "eth0" is another adaptor.
    Cache(Cached(0, 1, "", "", "", 1, 1, "HomeNet", "secret1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        // Each case writes or removes the interfaces file before opening. The reader opens the
        // file on each change of adaptor.
        if (c.interfaces == nullptr)
            QFile::remove(tavo::path(QStringLiteral("/etc/network/interfaces")));
        else
            WriteRootFile(QStringLiteral("/etc/network/interfaces"), c.interfaces);
        CLogLines log;
        ASSERT_TRUE(Open([&](View v) {
            // Clearing the IP before the change lets an expected empty text prove that the reader
            // wrote no address.
            v.E("edtIP")->clear();
            v.Select("eth0");
            EXPECT_EQ(v.B("btnDhcp")->isChecked(), c.dhcpChecked);
            EXPECT_EQ(v.B("btnDhcp")->isEnabled(), c.dhcpEnabled);
            EXPECT_EQ(v.E("edtIP")->isEnabled(), c.fieldsEnabled);
            EXPECT_EQ(v.E("edtIP")->text(), QString::fromLatin1(c.ip));
        }));
        // Exactly one line per case, because the log object is new for each opening.
        EXPECT_EQ(log.Count(QString::fromLatin1(c.log)), 1);
    }
}

// ---- entry ------------------------------------------------------------------

TEST_F(NetworkScreen, TheKeypadRefusesWhatIsNoAddressAndKeepsTheOldText)
{
    // eth0 with static addresses, so the address fields are enabled and a click on them opens the
    // keypad.
    Cache(Cached(2, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 0, 0, ""));
    struct Case {
        const char* field;
        const char* typed;
        bool refused;
    };
    // Only the refused entries bring a message box and keep the old text. "1.2.3" has too few
    // parts, "10.0.0.1." has a trailing dot and "a.b.c.d" has no digits.
    const Case cases[] = {
        {"edtIP", "1.2.3", true},       {"edtIP", "300.1.1.1", false}, {"edtSubnet", "255.255.255.0", false},
        {"edtGateway", "10.0.0.1.", true}, {"edtGateway", "a.b.c.d", true},
    };
    ASSERT_TRUE(Open([&](View v) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            QLineEdit* field = v.E(c.field);
            const QString before = field->text();
            bool padSeen = false;
            QString message;
            // Starts at the screen rather than null, so the expected null parent proves that the
            // box's handler ran.
            QWidget* messageParent = v.d;
            // The keypad is modal, so its handler must be armed before the click that opens it.
            OnModal<numkeyDialog>([&](numkeyDialog* pad) {
                padSeen = true;
                EXPECT_EQ(pad->m_pTargetEdit, field);
                EXPECT_EQ(pad->parentWidget(), v.d);
                // Types the text into the pad, then presses its enter button so the result goes
                // back to the field.
                pad->KeyboardSetText(QString::fromLatin1(c.typed));
                pad->findChild<QPushButton*>(QStringLiteral("enterButton"))->click();
            });
            if (c.refused) {
                // Armed only for refused entries. The box is modal too, and in this test it opens
                // only once the keypad has sent its text back, after the keypad's handler.
                OnModal<QMessageBox>([&](QMessageBox* box) {
                    message = box->text();
                    messageParent = box->parentWidget();
                    EXPECT_EQ(box->textFormat(), Qt::AutoText);
                    EXPECT_TRUE(box->informativeText().isEmpty());
                    EXPECT_TRUE(box->styleSheet().isEmpty());
                    EXPECT_EQ(box->buttons().size(), 1);
                    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
                    box->button(QMessageBox::Ok)->click();
                });
            }
            // A left click on the field is what opens the keypad.
            QTest::mouseClick(field, Qt::LeftButton);
            EXPECT_TRUE(padSeen);
            if (c.refused) {
                EXPECT_EQ(message, QStringLiteral("Value is Invalied!"));
                EXPECT_EQ(messageParent, nullptr);
                // After a refusal the field keeps the text it had before the click.
                EXPECT_EQ(field->text(), before);
            } else {
                EXPECT_EQ(field->text(), QString::fromLatin1(c.typed));
            }
        }
    }));
}

TEST_F(NetworkScreen, TheKeyboardFillsSsidAndPasswordWithoutACheck)
{
    // wlan0 station with security, so both the SSID and password fields are enabled and open the
    // keyboard.
    Cache(Cached(1, 1, "", "", "", 1, 1, "HomeNet", "secret1"));
    ASSERT_TRUE(Open([&](View v) {
        for (const char* name : {"edtWifiSSID", "edtWifiPassword"}) {
            QLineEdit* field = v.E(name);
            bool seen = false;
            OnModal<Keyboard>([&](Keyboard* k) {
                seen = true;
                EXPECT_EQ(k->m_pTargetEdit, field);
                EXPECT_EQ(k->parentWidget(), v.d);
                // The keyboard opens at a fixed geometry on the screen, and it starts empty rather
                // than holding the field's text.
                EXPECT_EQ(k->geometry(), QRect(72, 150, 880, 402));
                EXPECT_TRUE(k->m_strBuffer.isEmpty()) << "the keyboard starts empty";
                k->KeyboardSetText(QStringLiteral("x"));
                // Whatever the keyboard returns is written unchecked, unlike the address keypad.
                k->findChild<QPushButton*>(QStringLiteral("enterButton"))->click();
            });
            QTest::mouseClick(field, Qt::LeftButton);
            EXPECT_TRUE(seen) << name;
            EXPECT_EQ(field->text(), QStringLiteral("x")) << name;
        }
    }));
}

TEST_F(NetworkScreen, ThePasswordIsMaskedUntilShowIsDown)
{
    Cache(Cached(1, 1, "", "", "", 1, 1, "HomeNet", "secret1"));
    ASSERT_TRUE(Open([&](View v) {
        QLineEdit* field = v.E("edtWifiPassword");
        auto* show = v.d->findChild<QPushButton*>(QStringLiteral("btnShowPassword"));
        ASSERT_NE(show, nullptr);
        EXPECT_EQ(show->text(), QStringLiteral("Show"));
        EXPECT_EQ(field->text(), QStringLiteral("secret1"));
        // The text is held, but the display masks it until "Show" toggles, and a second click
        // masks it again.
        EXPECT_FALSE(field->displayText().contains(QStringLiteral("secret1")));
        show->click();
        EXPECT_EQ(field->displayText(), QStringLiteral("secret1"));
        show->click();
        EXPECT_FALSE(field->displayText().contains(QStringLiteral("secret1")));
    }));
}

TEST_F(NetworkScreen, TheWifiButtonRunsTheWifiDialogInTheHeldModeAndTakesItsResult)
{
    // The fake scanner lists one network, "Office", for the Wi-Fi dialog.
    CFakeWifiScanner scanner;
    scanner.m_Networks = {{"Office", 60, false}};
    // Cached in AP mode, so the dialog must open in mode 0 with its toggle reading "Station Mode".
    Cache(Cached(1, 0, "", "", "", 0, 0, "vorel_printer_aabb"));
    const Qt::WindowFlags frameless = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
    ASSERT_TRUE(Open([&](View v) {
        EXPECT_EQ(v.W<QLabel>("lblApMode")->text(), QStringLiteral("Wifi Mode : AP"));
        bool seen = false;
        OnModal<SettingWifi>([&](SettingWifi* w) {
            seen = true;
            EXPECT_EQ(w->parentWidget(), v.d);
            EXPECT_EQ(w->windowFlags() & frameless, frameless);
            EXPECT_EQ(w->mode, 0) << "setInit with the screen's mode";
            EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("btApOnOff"))->text(), QStringLiteral("Station Mode"));
            // Switches the dialog to station before choosing the only row and connecting.
            w->setInit(1);
            w->findChild<QListWidget*>(QStringLiteral("listWifi"))->setCurrentRow(0);
            w->findChild<QPushButton*>(QStringLiteral("btConnect"))->click();
        });
        v.B("btnWiFiConfig")->click();
        ASSERT_TRUE(seen);
        // The dialog's result replaces the held SSID, mode and security. It also enables the
        // password field and checks DHCP, as a secured station does at opening.
        EXPECT_EQ(v.d->m_strWifiSsid, QStringLiteral("Office"));
        EXPECT_EQ(v.E("edtWifiSSID")->text(), QStringLiteral("Office"));
        EXPECT_EQ(v.d->m_iWifiMode, 1);
        EXPECT_EQ(v.d->m_iWifiSecurity, 1);
        EXPECT_EQ(v.W<QLabel>("lblApMode")->text(), QStringLiteral("Wifi Mode : Station"));
        EXPECT_TRUE(v.E("edtWifiPassword")->isEnabled());
        EXPECT_TRUE(v.B("btnDhcp")->isChecked());

        // Cancelled, the dialog changes nothing.
        OnModal<SettingWifi>([&](SettingWifi* w) {
            EXPECT_EQ(w->mode, 1);
            w->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
        });
        v.B("btnWiFiConfig")->click();
        EXPECT_EQ(v.d->m_strWifiSsid, QStringLiteral("Office"));
        EXPECT_EQ(v.d->m_iWifiMode, 1);
    }));
}

TEST_F(NetworkScreen, TheWifiDialogIsRefusedForAnotherAdaptor)
{
    Cache(Cached(2, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet"));
    CLogLines log;
    // The button is disabled for eth0, so the slot is invoked directly to reach the refusal. Only
    // the error log shows it.
    ASSERT_TRUE(Open([&](View v) { QMetaObject::invokeMethod(v.d, "on_btnWiFiConfig_clicked"); }));
    EXPECT_EQ(log.Count(QStringLiteral("[RIR][ERROR]on_btnWiFiConfig_clicked: Error call WiFiConfig!!!")), 1);
}

// ---- SAVE -------------------------------------------------------------------

TEST_F(NetworkScreen, SaveSendsBothRecordsExactlyWithUntouchedBytesAsCached)
{
    struct Case {
        const char* name;
        CachedRecords cached;
        std::function<void(View)> edit;
        CachedRecords expected;
    };
    std::vector<Case> cases;
    {
        // Saving "none" forces DHCP to 1, clears the three address texts, and zeroes Enabled,
        // mode, security, SSID and password. Every patterned byte stays as cached.
        CachedRecords cached = Cached(0, 0, "1.2.3.4", "255.0.0.0", "1.2.3.1", 1, 1, "HomeNet", "secret1");
        CachedRecords want = cached;
        want.Iface.Dhcp = 1;
        PutText(want.Iface.IpAddress, 16, "");
        PutText(want.Iface.SubnetMask, 16, "");
        PutText(want.Iface.Gateway, 16, "");
        want.Wifi.Enabled = 0;
        want.Wifi.WiFiMode = 0;
        want.Wifi.WiFiSecurity = 0;
        PutText(want.Wifi.WiFiSsid, 128, "");
        PutText(want.Wifi.WiFiPassword, 128, "");
        cases.push_back({"none", cached, [](View) {}, want});
    }
    {
        CachedRecords cached = Cached(2, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet", "secret1");
        CachedRecords want = cached;
        // Only the edited IP changes. The Wi-Fi texts go out empty because the eth0 view never
        // filled them, while Enabled, mode and security keep their cached values.
        PutText(want.Iface.IpAddress, 16, "10.0.0.77");
        // eth0 leaves the Wi-Fi fields as they stand: never filled, empty.
        PutText(want.Wifi.WiFiSsid, 128, "");
        PutText(want.Wifi.WiFiPassword, 128, "");
        cases.push_back({"eth0", cached, [](View v) { v.E("edtIP")->setText(QStringLiteral("10.0.0.77")); }, want});
    }
    {
        // An address text over 15 characters is cut to 15.
        CachedRecords cached = Cached(2, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet", "secret1");
        CachedRecords want = cached;
        want.Iface.Dhcp = 1;
        PutText(want.Iface.Gateway, 16, "198.51.100.254\t");
        PutText(want.Wifi.WiFiSsid, 128, "");
        PutText(want.Wifi.WiFiPassword, 128, "");
        cases.push_back({"eth0 long gateway", cached,
                         [](View v) {
                             v.B("btnDhcp")->setChecked(true);
                             v.E("edtGateway")->setText(QStringLiteral("198.51.100.254\t(x)"));
                         },
                         want});
    }
    {
        CachedRecords cached = Cached(1, 0, "192.168.7.20", "255.255.255.0", "192.168.7.1", 1, 1, "HomeNet", "secret1");
        CachedRecords want = cached;
        // A secured station opens with DHCP checked, so the save sends Dhcp 1 over the cached 0.
        want.Iface.Dhcp = 1;
        PutText(want.Wifi.WiFiPassword, 128, "new pass");
        cases.push_back({"wlan0 station", cached,
                         [](View v) { v.E("edtWifiPassword")->setText(QStringLiteral("new pass")); }, want});
    }
    {
        CachedRecords cached = Cached(1, 0, "192.168.7.20", "255.255.255.0", "192.168.7.1", 1, 0, "HomeNet", "x1");
        CachedRecords want = cached;
        // The open station opens as AP (mode 0, security 0), so it is saved that way, with the
        // password cleared and the SSID kept.
        want.Iface.Dhcp = 1;
        want.Wifi.WiFiMode = 0;
        want.Wifi.WiFiSecurity = 0;
        PutText(want.Wifi.WiFiPassword, 128, "");
        cases.push_back({"wlan0 open station saved as hotspot", cached, [](View) {}, want});
    }
    {
        // SSID and password over 127 bytes are cut at a character boundary:
        // 63 two-byte characters and one more would end at byte 128.
        CachedRecords cached = Cached(1, 1, "", "", "", 1, 1, "HomeNet", "secret1");
        CachedRecords want = cached;
        const QString longText = QString(64, QChar(0x00E9));
        PutText(want.Wifi.WiFiSsid, 128, QString(63, QChar(0x00E9)).toUtf8().constData());
        // "p" plus 64 two-byte characters is 129 bytes. Cutting at a character boundary leaves "p"
        // plus 63, which is 127 bytes and fits exactly.
        PutText(want.Wifi.WiFiPassword, 128, (QStringLiteral("p") + QString(63, QChar(0x00E9))).toUtf8().constData());
        cases.push_back({"wlan0 long texts", cached,
                         [longText](View v) {
                             v.E("edtWifiSSID")->setText(longText);
                             v.E("edtWifiPassword")->setText(QStringLiteral("p") + longText);
                         },
                         want});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cache(c.cached);
        // Clearing the frames makes SavedRecords and SentCommands see only this case's save.
        m_Server->ClearFrames();
        bool closed = false;
        ASSERT_TRUE(Open([&](View v) {
            c.edit(v);
            v.B("btnSave")->click();
            // Read inside the handler: SAVE must have closed the screen by the time the click
            // returns.
            closed = !v.d->isVisible();
        }));
        EXPECT_TRUE(closed);
        CachedRecords sent;
        ASSERT_TRUE(SavedRecords(&sent));
        EXPECT_EQ(Bytes(sent.Iface).toHex(), Bytes(c.expected.Iface).toHex());
        EXPECT_EQ(Bytes(sent.Wifi).toHex(), Bytes(c.expected.Wifi).toHex());
        // A save sends the set request and then re-reads with a get request, and nothing else.
        EXPECT_EQ(SentCommands(), (QList<uint32_t>{CMD_SET_IF_SETTINGS, CMD_GET_IF_SETTINGS}));
    }
}

TEST_F(NetworkScreen, SaveWaitsTwoSecondsBeforeTheReReadAndOneMoreBeforeClosing)
{
    Cache(Cached(2, 1, "10.0.0.5", "255.0.0.0", "10.0.0.1", 0, 0, ""));
    g_Written.clear();
    g_WriteClock.start();
    // Routes the link's writes through the recorder for this test only. The normal callback is put
    // back after the screen closes.
    g_PtrCtrl->SetWriteCB(RecordingWrite);
    qint64 closedAt = -1;
    ASSERT_TRUE(Open([&](View v) {
        // finished marks the moment the screen closes, on the same clock as the writes.
        QObject::connect(v.d, &QDialog::finished, [&] { closedAt = g_WriteClock.elapsed(); });
        v.B("btnSave")->click();
    }));
    g_PtrCtrl->SetWriteCB(CMainScreenBase::SendToMainScreen);
    qint64 setAt = -1;
    qint64 getAt = -1;
    // Takes the first write of each command, in case either one repeats.
    for (const TimedCommand& t : g_Written) {
        if (t.Command == CMD_SET_IF_SETTINGS && setAt < 0)
            setAt = t.AtMs;
        if (t.Command == CMD_GET_IF_SETTINGS && getAt < 0)
            getAt = t.AtMs;
    }
    ASSERT_GE(setAt, 0);
    ASSERT_GE(getAt, 0);
    ASSERT_GE(closedAt, 0);
    // The gaps are measured against CPanelTime::Ms of 2000 and 1000, not against raw milliseconds.
    EXPECT_GE(getAt - setAt, CPanelTime::Ms(2000));
    EXPECT_GE(closedAt - getAt, CPanelTime::Ms(1000));
}

TEST_F(NetworkScreenLive, TheSsidCheckReadsTheHeldSsidNotTheField)
{
    // Without "wlan0" no hotspot name can be built: the screen holds none.
    QProcess del;
    // Runs the ip tool, searched for in the usual system directories, to delete eth0 inside the
    // namespace. The test fails if the tool does not finish within 30 s or exits non-zero.
    del.start(QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}),
              {QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("eth0")});
    ASSERT_TRUE(del.waitForFinished(30000));
    ASSERT_EQ(del.exitCode(), 0);
    // wlan0 cached with an empty SSID. The screen then tries to build a hotspot name, and the log
    // below shows the MAC lookup failing.
    Cache(Cached(1, 1, "", "", "", 1, 1, "", ""));
    CLogLines log;
    ASSERT_TRUE(Open([&](View v) {
        // Nothing is held, so typing into the field alone cannot pass the SSID check.
        EXPECT_TRUE(v.d->m_strWifiSsid.isEmpty());
        v.E("edtWifiSSID")->setText(QStringLiteral("Typed"));
        QString text;
        OnModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            EXPECT_EQ(box->parentWidget(), nullptr);
            box->button(QMessageBox::Ok)->click();
        });
        // The check reads m_strWifiSsid, so the save is refused with a parentless box. The screen
        // stays open and no frame goes out.
        v.B("btnSave")->click();
        EXPECT_EQ(text, QStringLiteral("SSID is Invalied!"));
        EXPECT_TRUE(v.d->isVisible());
        EXPECT_TRUE(SentCommands().isEmpty());

        // Once the held SSID passes, the field's text is what goes out.
        v.d->m_strWifiSsid = QStringLiteral("Held");
        v.B("btnSave")->click();
    }));
    EXPECT_GE(log.CountContaining(QStringLiteral("! Failed get MAC Address !!!  1")), 1);
    EXPECT_EQ(log.Count(QStringLiteral("[APP][INFO]on_btnSave_clicked:  Wifi SSID is too short NEED to Settings!")), 1);
    CachedRecords sent;
    ASSERT_TRUE(SavedRecords(&sent));
    EXPECT_STREQ(sent.Wifi.WiFiSsid, "Typed");
}

TEST_F(NetworkScreen, AOneCharacterPasswordOfASecuredStationIsRefused)
{
    Cache(Cached(1, 1, "", "", "", 1, 1, "HomeNet", "secret1"));
    CLogLines log;
    ASSERT_TRUE(Open([&](View v) {
        // A secured station with a one-character password. The log line below reports that length,
        // 1.
        v.E("edtWifiPassword")->setText(QStringLiteral("x"));
        QString text;
        OnModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        v.B("btnSave")->click();
        EXPECT_EQ(text, QStringLiteral("PASSWORD is Invalied!"));
        EXPECT_TRUE(v.d->isVisible());
    }));
    EXPECT_EQ(log.Count(QStringLiteral("[RIR][INFO]on_btnSave_clicked:  Wifi Password is too short NEED to Settings! 1 ")),
              1);
    // A refused save sends no frame at all.
    EXPECT_TRUE(SentCommands().isEmpty());
}

TEST_F(NetworkScreen, CloseSendsNothing)
{
    Cache(Cached(2, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet"));
    bool closed = false;
    ASSERT_TRUE(Open([&](View v) {
        v.E("edtIP")->setText(QStringLiteral("10.0.0.9"));
        // The close button is the one named "pushButton". Even after an edit it must close the
        // screen and send nothing.
        v.B("pushButton")->click();
        closed = !v.d->isVisible();
    }));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(SentCommands().isEmpty());
}

TEST_F(NetworkScreen, TheFormAndTheDhcpButtonPictures)
{
    Cache(Cached(2, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet"));
    ASSERT_TRUE(Open([&](View v) {
        EXPECT_EQ(v.d->size(), QSize(1024, 600));
        EXPECT_EQ(v.d->windowTitle(), QStringLiteral("Dialog"));
        EXPECT_EQ(v.W<QLabel>("label")->text(), QStringLiteral("Network Settings"));
        EXPECT_TRUE(v.W<QLabel>("label")->font().bold());
        EXPECT_EQ(v.W<QLabel>("label")->font().pointSize(), 20);
        EXPECT_EQ(v.B("pushButton")->font().pointSize(), 13);
        EXPECT_EQ(v.B("btnSave")->font().pointSize(), 15);
        EXPECT_EQ(v.B("btnWiFiConfig")->text(), QStringLiteral("WiFi\nSettings"));
        QComboBox* list = v.W<QComboBox>("cmbAdaptor");
        // Three entries in the order of the IfaceSelected codes: 0 "none", 1 "wlan0", 2 "eth0".
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->itemText(0), QStringLiteral("none"));
        EXPECT_EQ(list->itemText(1), QStringLiteral("wlan0"));
        EXPECT_EQ(list->itemText(2), QStringLiteral("eth0"));
        // The pictures exist, differ, and follow the checked state.
        const QImage off(QStringLiteral(":/img/checkbox_off_1.png"));
        const QImage on(QStringLiteral(":/img/checkbox_on_1.png"));
        ASSERT_FALSE(off.isNull());
        ASSERT_FALSE(on.isNull());
        EXPECT_NE(off, on);
        const QIcon icon = v.B("btnDhcp")->icon();
        // Both sides are converted to ARGB32 so that format differences do not fail the compare.
        // Disabled/On must give the "on" picture, so a disabled checked button still shows as
        // checked.
        EXPECT_EQ(icon.pixmap(100, 40, QIcon::Normal, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32),
                  off.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(icon.pixmap(100, 40, QIcon::Disabled, QIcon::On).toImage().convertToFormat(QImage::Format_ARGB32),
                  on.convertToFormat(QImage::Format_ARGB32));
        // The validator's dots match any character.
        const QValidator* validator = v.E("edtIP")->validator();
        ASSERT_NE(validator, nullptr);
        // IP and gateway share one validator object.
        EXPECT_EQ(v.E("edtGateway")->validator(), validator);
        QString text = QStringLiteral("1x2y3z4");
        int pos = 0;
        // The validator treats its dots as any character, so "1x2y3z4" is Acceptable, while the
        // octet 256 is not.
        EXPECT_EQ(validator->validate(text, pos), QValidator::Acceptable);
        text = QStringLiteral("256.1.1.1");
        EXPECT_NE(validator->validate(text, pos), QValidator::Acceptable);
        // DHCP toggled by hand frees or locks the address fields.
        v.B("btnDhcp")->click();
        EXPECT_FALSE(v.E("edtIP")->isEnabled());
        v.B("btnDhcp")->click();
        EXPECT_TRUE(v.E("edtIP")->isEnabled());
    }));
}

}  // namespace
