// The network block on tab 5 of the classic main screen: what the refresh
// shows for the printer's record and the interfaces file (live addresses
// through the network reader's ioctl seam), the address editors and Save.
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>

#include <cstring>

#include "cconfignetwork.h"
#include "classic_screen_fixture.h"
#include "fake_net_ioctl.h"
#include "log_lines.h"
#include "numkeydialog.h"
#include "vorellineedit.h"

namespace {

// Index of the tab that holds the network block on the classic main screen.
constexpr int TAB_SYSTEM = 5;
// Device path of the interfaces file. It always goes through tavo::path before any file call.
const char kInterfaces[] = "/etc/network/interfaces";

// A printer record with fixed addresses. In these cases iface 0 is none, 1 is Wi-Fi and 2 is eth0,
// and dhcp is the flag the record carries.
_Interface_Settings_ Record(uint8_t iface, uint8_t dhcp)
{
    _Interface_Settings_ r{};
    r.IfaceSelected = iface;
    r.Dhcp = dhcp;
    std::strcpy(r.IpAddress, "192.168.7.20");
    std::strcpy(r.SubnetMask, "255.255.255.0");
    std::strcpy(r.Gateway, "192.168.7.1");
    return r;
}

class ClassicNetworkTab : public ClassicTabs
{
protected:
    void SetUp() override
    {
        ClassicTabs::SetUp();
        // The gateway of a static stanza comes from the file.
        g_AppConfig.m_iNetDhcp = 0;
        g_AppConfig.Settings_save();
        // The real ioctl is kept so TearDown can restore it. Otherwise later tests would keep
        // reading FakeEth0Ioctl's addresses.
        m_SystemIoctl = CConfigNetwork::s_Ioctl;
        CConfigNetwork::s_Ioctl = FakeEth0Ioctl;
        // Each test starts with no interfaces file.
        QFile::remove(tavo::path(QString::fromLatin1(kInterfaces)));
    }
    void TearDown() override
    {
        // Restored before the base teardown, in the reverse order of SetUp.
        CConfigNetwork::s_Ioctl = m_SystemIoctl;
        QFile::remove(tavo::path(QString::fromLatin1(kInterfaces)));
        ClassicTabs::TearDown();
    }
    // Puts the record, and a Wi-Fi copy with WiFiOption 7, into the mirror. The tab is shown
    // afterwards so its refresh reads them.
    void Show(const _Interface_Settings_& record)
    {
        g_PtrCtrl->EditMirror([&](CTavoMirror& m) {
            m.m_IFSettings = record;
            m.m_WiFiSettings = _Interface_WiFi_Extra_Settings_{};
            m.m_WiFiSettings.WiFiOption = 7;
        });
        ShowTab(TAB_SYSTEM);
    }
    // Joins the three editors with '|' so they compare as one string. An empty gateway leaves a
    // trailing '|'.
    std::string Addresses() const
    {
        return QStringList({Edit("edtIP")->text(), Edit("edtSubnet")->text(), Edit("edtGateway")->text()})
            .join(QLatin1Char('|'))
            .toStdString();
    }
    // Taps the field and types `text` on its pad.
    void Enter(const char* field, const char* text)
    {
        const QString typed = QString::fromLatin1(text);
        OnModal<numkeyDialog>([typed](numkeyDialog* pad) {
            pad->KeyboardSetText(typed);
            pad->findChild<QPushButton*>("enterButton")->click();
        });
        // The pad's handler is armed before the tap, because the tap opens the pad modally.
        QTest::mouseClick(Child<vorelLineEdit>(field), Qt::LeftButton);
    }

    CConfigNetwork::IfIoctl m_SystemIoctl = nullptr;
};

// The printer's own record shows on the adapter it names (Wi-Fi on a
// "wlan0" entry of its own, read-only); another adapter chosen shows its
// stanza of the panel's file.
TEST_F(ClassicNetworkTab, TheRefreshShowsTheRecordTheFileOrNone)
{
    struct Case {
        const char* name;
        uint8_t iface;
        uint8_t dhcp;
        const char* file;   // nullptr: no interfaces file
        int chosen;         // the entry the operator picks after the refresh, -1 none
        int entries;
        int entry;
        bool dhcpChecked;
        bool dhcpEnabled;
        bool fieldsEnabled;
        const char* addresses;
        const char* log;    // a line the case logs, or nullptr
    };
    const Case cases[] = {
        {"record, DHCP", 2, 1, nullptr, -1, 2, 1, true, true, false, "192.168.7.20|255.255.255.0|192.168.7.1",
         nullptr},
        {"record, static", 2, 0, nullptr, -1, 2, 1, false, true, true, "192.168.7.20|255.255.255.0|192.168.7.1",
         nullptr},
        {"record, Wi-Fi", 1, 0, nullptr, -1, 3, 2, false, false, false, "192.168.7.20|255.255.255.0|192.168.7.1",
         nullptr},
        {"file static", 1, 1, "auto eth0\niface eth0 inet static\n  address 10.0.0.5\n  gateway 10.0.0.1\n", 1, 3, 1,
         false, true, true, "10.0.0.5|255.0.0.0|10.0.0.1", nullptr},
        {"file dhcp", 0, 0, "# iface eth0 inet static\n\niface eth0 inet dhcp\n", 1, 2, 1, true, true, false,
         "10.0.0.5|255.0.0.0|", nullptr},
        {"file unknown", 1, 0, "iface eth0 inet manual\n", 1, 3, 1, true, false, false, "0.0.0.0|0.0.0.0|0.0.0.0",
         "[APP][ERROR]update_network_adaptor_info_detail: Unknown Settings : iface eth0 inet manual "},
        {"no stanza", 1, 0, "iface lo inet loopback\n", 1, 3, 1, false, true, true, "0.0.0.0|0.0.0.0|0.0.0.0",
         "[APP][ERROR]update_network_adaptor_info_detail: - Can not find Adaptor Information eth0 "},
        {"none", 0, 1, nullptr, -1, 2, 0, false, false, false, "0.0.0.0|0.0.0.0|0.0.0.0", nullptr},
        {"byte 7", 7, 1, nullptr, -1, 2, 0, false, false, false, "0.0.0.0|0.0.0.0|0.0.0.0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the file, the editors and the DHCP button, so a value left by an
        // earlier case cannot pass.
        QFile::remove(tavo::path(QString::fromLatin1(kInterfaces)));
        if (c.file != nullptr)
            WriteFile(QString::fromLatin1(kInterfaces), c.file);
        for (const char* f : {"edtIP", "edtSubnet", "edtGateway"})
            Edit(f)->clear();
        Child<QPushButton>("btnDhcp")->setChecked(false);
        CLogLines log;
        Show(Record(c.iface, c.dhcp));
        // The entry is picked after the refresh. The addresses then shown are those read from the
        // file for eth0.
        if (c.chosen >= 0)
            Combo("cmbAdaptor")->setCurrentIndex(c.chosen);
        EXPECT_EQ(Combo("cmbAdaptor")->count(), c.entries);
        EXPECT_EQ(Combo("cmbAdaptor")->currentIndex(), c.entry);
        EXPECT_EQ(Button("btnDhcp")->isChecked(), c.dhcpChecked);
        EXPECT_EQ(Button("btnDhcp")->isEnabled(), c.dhcpEnabled);
        EXPECT_EQ(Edit("edtIP")->isEnabled(), c.fieldsEnabled);
        EXPECT_EQ(Edit("edtGateway")->isEnabled(), c.fieldsEnabled);
        EXPECT_EQ(Addresses(), c.addresses);
        EXPECT_FALSE(Edit("edtDns")->isVisible());
        EXPECT_NE(Edit("edtIP")->validator(), nullptr);
        if (c.log != nullptr) {
            // At least once, since the refresh may log the line more than once.
            EXPECT_GE(log.Count(QString::fromLatin1(c.log)), 1);
        }
    }
    // Entry 1 is eth0. Showing a Wi-Fi record afterwards moves the selection to the wlan0 entry.
    EXPECT_EQ(Combo("cmbAdaptor")->itemText(1), "eth0");
    Show(Record(1, 0));
    EXPECT_EQ(Combo("cmbAdaptor")->currentText(), "wlan0");
}

TEST_F(ClassicNetworkTab, ABadAddressIsRefusedAndTheOldTextComesBack)
{
    Show(Record(2, 0));
    QString said;
    // The box must have no parent. OK is clicked to let the entry finish.
    OnModal<QMessageBox>([&](QMessageBox* box) {
        said = box->text();
        EXPECT_EQ(box->parentWidget(), nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    // An address with three parts is refused, and the field goes back to the record's address.
    Enter("edtIP", "192.168.1");
    EXPECT_EQ(said, "Value is Invalied!");
    EXPECT_EQ(Edit("edtIP")->text(), "192.168.7.20");

    Enter("edtGateway", "192.168.7.254");
    EXPECT_EQ(Edit("edtGateway")->text(), "192.168.7.254");
}

// Save on "none", or on the printer's Wi-Fi (set in the network settings),
// leaves the printer's interface as it is.
TEST_F(ClassicNetworkTab, SaveOnNoneOrWifiSendsOnlyThePrinterSettings)
{
    struct Case {
        uint8_t iface;
        const char* log;
    };
    // None, then the printer's Wi-Fi. Each case must log its own line exactly once.
    for (const Case c : {Case{0, "[APP][INFO]on_btnSave_2_clicked:  Adaptor selected none"},
                         Case{1, "[APP][INFO]on_btnSave_2_clicked:  Adaptor selected wlan0: kept as set"}}) {
        SCOPED_TRACE(int(c.iface));
        Show(Record(c.iface, 0));
        m_Server->ClearFrames();
        CLogLines log;
        Button("btnSave_2")->click();
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_PRINTER_SETTINGS, 1));
        // Settle lets any later frames arrive before their absence is checked.
        Settle();
        EXPECT_TRUE(m_Server->FramesOf(CMD_SET_IF_SETTINGS).isEmpty());
        EXPECT_TRUE(m_Server->FramesOf(CMD_GET_IF_SETTINGS).isEmpty());
        EXPECT_EQ(log.Count(QString::fromLatin1(c.log)), 1);
    }
}

TEST_F(ClassicNetworkTab, SaveOnEth0SendsTheRecordWithTheWifiCopyThenAsksAfterTwoSeconds)
{
    Show(Record(2, 1));
    Button("btnDhcp")->setChecked(false);
    Edit("edtIP")->setText("192.168.9.9");
    Edit("edtGateway")->setText("1234567890.1234567");   // longer than its field
    QElapsedTimer clock;
    clock.start();
    Button("btnSave_2")->click();
    // Save blocks 2 s and 1 s (scaled).
    EXPECT_GE(clock.elapsed(), 3000 / DIVISOR);
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_IF_SETTINGS, 1));
    QList<uint32_t> order;
    // Only these three commands are kept, so status polls between them do not disturb the order
    // check.
    for (const CFakeFrame& f : m_Server->Frames()) {
        if (f.Command() == CMD_SET_PRINTER_SETTINGS || f.Command() == CMD_SET_IF_SETTINGS ||
            f.Command() == CMD_GET_IF_SETTINGS)
            order << f.Command();
    }
    EXPECT_EQ(order, (QList<uint32_t>{CMD_SET_PRINTER_SETTINGS, CMD_SET_IF_SETTINGS, CMD_GET_IF_SETTINGS}));
    const CFakeFrame set = m_Server->FramesOf(CMD_SET_IF_SETTINGS).first();
    const _Interface_Settings_ sent = PacketRecord<_Interface_Settings_>(set.Frame);
    EXPECT_EQ(sent.IfaceSelected, IFACE_ETHERNET);
    EXPECT_EQ(sent.Dhcp, 0);
    EXPECT_STREQ(sent.IpAddress, "192.168.9.9");
    EXPECT_STREQ(sent.SubnetMask, "255.255.255.0");
    // The gateway field is 16 bytes. The 18-character entry is cut to its first 16 with no
    // terminator, so the whole field is compared as raw bytes.
    EXPECT_EQ(QByteArray(sent.Gateway, sizeof sent.Gateway), QByteArray("1234567890.12345"));
    // The trailing 500 bytes are the Wi-Fi record. Byte 3 carries the WiFiOption 7 that Show put
    // in the mirror.
    ASSERT_EQ(set.Trailing.size(), 500);
    EXPECT_EQ(static_cast<uint8_t>(set.Trailing[3]), 7) << "the screen's copy of the Wi-Fi record";
}

}  // namespace
