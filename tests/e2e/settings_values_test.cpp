// Settings values a host or panel sends that the printer cannot have: a gap
// length longer than the driver's record holds, a paper width no media has,
// a width choice no panel knows. Each is refused with a line in the log and
// the stored value stays; a good one is stored, outlives the next settings
// change from another channel and a restart. A bad width an older run
// stored is not taken at the next start, so pages fitted to the width still
// print.
#include "printer_rig.h"
#include "sample_page.h"
#include "wire_client.h"

#include <QSettings>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const std::string kLook = " width 110 left 920";

class SettingsValues : public ::testing::Test
{
protected:
    void start(const std::string &media, int paperType)
    {
        CPrinterRig::Options o;
        o.media = media + kLook;
        o.paperType = paperType;
        o.speed = "";   // unpaced: every wait below is for an event
        m_pRig.reset(new CPrinterRig(o));
        ASSERT_TRUE(m_pRig->start()) << m_pRig->why();
    }

    CPrinterRig &rig() { return *m_pRig; }

    // Lines of this run of printcored holding text.
    size_t serverCount(const std::string &text)
    {
        const std::string log = rig().server().err();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    bool waitServerCount(const std::string &text, size_t count)
    {
        return pollUntil([&] { return serverCount(text) >= count; }, 60000, 20);
    }

    // A stored settings key of the print server, "" when it is not there.
    std::string storedKey(const std::string &key) const
    {
        const std::string ini = m_pRig->readFile("/home/root/vorelsettings.ini");
        const size_t at = ini.find("\n" + key + "=");
        if (at == std::string::npos)
            return std::string();
        const size_t from = at + key.size() + 2;
        return ini.substr(from, ini.find('\n', from) - from);
    }

    static void send(CWireClient &client, uint32_t command, const void *body, size_t size)
    {
        _VorelPacketT frame = MakePacket(command);
        SetPacketBody(&frame, body, int(size));
        ASSERT_TRUE(client.send(frame));
    }

    static _MediaInfo_ media(CWireClient &client)
    {
        _VorelPacketT reply{};
        EXPECT_TRUE(client.ask(CMD_GET_MEDIAINFO, &reply));
        return PacketRecord<_MediaInfo_>(reply);
    }

    // Another settings change, from the panel: the sleep time; read back,
    // so that it is stored once this returns.
    static void changeSleepTime(CWireClient &panel, uint16_t seconds)
    {
        _VorelPacketT reply{};
        ASSERT_TRUE(panel.ask(CMD_GET_PRINTER_SETTINGS, &reply));
        _Printer_Settings_ s = PacketRecord<_Printer_Settings_>(reply);
        s.SleepModeTime = seconds;
        send(panel, CMD_SET_PRINTER_SETTINGS, &s, sizeof s);
        ASSERT_TRUE(panel.ask(CMD_GET_PRINTER_SETTINGS, &reply));
        ASSERT_EQ(PacketRecord<_Printer_Settings_>(reply).SleepModeTime, seconds);
    }

    static void sendGap(CWireClient &client, uint32_t gap)
    {
        const uint32_t words[4] = {0, 0, gap, 0};
        send(client, CMD_SET_MEDIAINFO, words, sizeof words);
    }

    static void sendWidth(CWireClient &client, uint32_t type, uint32_t dots, const char *name)
    {
        _PrintOpt_ opt{};
        opt.OptKind = 2;
        opt.PaperWidthType = type;
        opt.PaperWidth = dots;
        std::strncpy(opt.PaperWidthName, name, sizeof opt.PaperWidthName - 1);
        send(client, CMD_SET_PRINTOPT, &opt, sizeof opt);
    }

    // A narrow page fitted to the paper width from a host: the width it was
    // fitted to, once it came out as a piece; -1 when it was dropped.
    int printFitted()
    {
        const std::string fitted = "IMAGE SCAlE for AutoFit Option";
        const std::string dropped = "is above the largest page";
        const size_t fits = serverCount(fitted), drops = serverCount(dropped);
        const size_t pieces = rig().pieces().size();
        EXPECT_EQ(rig().sendPage({"--timeout", "120", "--scale", "1", m_strPage}), 0) << rig().why();
        // A dropped page is logged before the fit's line.
        EXPECT_TRUE(waitServerCount(fitted, fits + 1)) << rig().logs();
        if (serverCount(dropped) > drops)
            return -1;
        EXPECT_TRUE(rig().waitForPieces(pieces + 1)) << rig().logs();
        // "... -> width height" ends the fit's line.
        const std::string log = rig().server().err();
        const size_t arrow = log.find("->", log.rfind(fitted));
        return arrow == std::string::npos ? -2 : std::atoi(log.c_str() + arrow + 2);
    }

    std::unique_ptr<CPrinterRig> m_pRig;
    std::string m_strPage;
};

// Reply 16 on gap labels says what the driver holds: the gap the settings
// last sent it.
TEST_F(SettingsValues, AGapLengthIsStoredAndOneTheDriversRecordCannotHoldIsRefused)
{
    start("labels 2300 110", PS_MEDIA_GAP);
    CWireClient host(kHostPort), panel(kPanelPort);
    ASSERT_TRUE(host.connected());
    ASSERT_TRUE(panel.connected());

    sendGap(host, 321);
    // The next change from another channel reloads the files first.
    changeSleepTime(panel, 600);
    EXPECT_EQ(media(host).LabelGapLength, 321u) << rig().logs();
    EXPECT_TRUE(pollUntil([&] { return storedKey("LABELGAPLEN") == "321"; }, 60000, 20))
        << "LABELGAPLEN=" << storedKey("LABELGAPLEN");

    // Beyond the driver's 16 bits: refused, the driver keeps its gap.
    const std::string refused = "[RIR][ERROR]parser_entry: CMD_SET_MEDIAINFO: gap length ";
    for (const uint32_t gap : {70000u, 4294967295u, 65536u}) {
        SCOPED_TRACE(gap);
        const size_t before = serverCount(refused + std::to_string(gap) + " is out of range");
        sendGap(host, gap);
        EXPECT_TRUE(waitServerCount(refused + std::to_string(gap) + " is out of range", before + 1))
            << rig().logs();
        changeSleepTime(panel, uint16_t(601 + gap % 7));
        EXPECT_EQ(media(host).LabelGapLength, 321u);
        EXPECT_EQ(storedKey("LABELGAPLEN"), "321");
    }

    // The largest the record holds is taken whole.
    sendGap(panel, 65535);
    changeSleepTime(panel, 700);
    EXPECT_EQ(media(panel).LabelGapLength, 65535u);
    sendGap(panel, 321);
    changeSleepTime(panel, 701);

    // And the stored gap is what the driver gets after a restart.
    rig().stopServer();
    ASSERT_TRUE(rig().startServer()) << rig().why();
    _VorelPacketT reply{};
    ASSERT_TRUE(pollUntil(
        [&] {
            CWireClient again(kPanelPort);
            return again.ask(CMD_GET_MEDIAINFO, &reply);
        },
        60000, 50))
        << rig().logs();
    EXPECT_EQ(PacketRecord<_MediaInfo_>(reply).LabelGapLength, 321u) << rig().logs();
}

TEST_F(SettingsValues, APaperWidthNoMediaHasIsRefusedAndOneStoredByAnOlderRunIsNotKept)
{
    start("continuous", PS_MEDIA_CONTINUOUS);
    // 300 x 240 at 300 dpi (25.4 x 20.3 mm): fitted to the paper it grows fourfold.
    m_strPage = rig().file("/narrow-page.png");
    ASSERT_TRUE(MakeSamplePage(300, 240, 300).save(QString::fromStdString(m_strPage)));
    // The panel's link: port 9100 stays free for the pages.
    CWireClient panel(kPanelPort);
    ASSERT_TRUE(panel.connected());

    const std::string refused = "[RIR][ERROR]parser_entry: CMD_SET_PRINTOPT: paper width ";
    const struct {
        uint32_t type, dots;
    } bad[] = {{uint32_t(-1), 2147483647u}, {2, 2147483647u}, {uint32_t(-1), 900}, {7, 1200}, {5, 1253}, {5, 0}};
    for (const auto &b : bad) {
        SCOPED_TRACE(std::to_string(b.type) + " " + std::to_string(b.dots));
        const size_t before = serverCount(refused);
        sendWidth(panel, b.type, b.dots, "bad");
        EXPECT_TRUE(waitServerCount(refused, before + 1)) << rig().logs();
    }
    EXPECT_EQ(storedKey("USERPAPERWIDTH"), "");
    EXPECT_EQ(storedKey("PAPERWIDTHTYPE"), "");
    EXPECT_EQ(printFitted(), 1252) << "fitted to the printable width";

    // A width of the media is stored and pages are fitted to it, with a
    // line that says so.
    sendWidth(panel, 2, 900, "3.0");
    ASSERT_TRUE(pollUntil([&] { return storedKey("USERPAPERWIDTH") == "900"; }, 60000, 20));
    EXPECT_EQ(storedKey("PAPERWIDTHTYPE"), "2");
    EXPECT_EQ(printFitted(), 900);
    EXPECT_EQ(serverCount("[RIR][INFO]CPageSettings: iDestPaperWidth is 900"), 1u);
    EXPECT_EQ(serverCount("[RIR][ERROR]CPageSettings: iDestPaperWidth"), 0u);

    // What an older run stored unchecked: not taken at the next start.
    rig().stopServer();
    {
        QSettings ini(QString::fromStdString(rig().file("/home/root/vorelsettings.ini")), QSettings::IniFormat);
        ini.setValue("PRINTERSETTINGS/USERPAPERWIDTH", 2147483647);
        ini.setValue("PRINTERSETTINGS/PAPERWIDTHTYPE", -1);
        ini.sync();
        ASSERT_EQ(ini.status(), QSettings::NoError);
    }
    ASSERT_TRUE(rig().startServer()) << rig().why();
    EXPECT_GE(serverCount("PRINTERSETTINGS/USERPAPERWIDTH = 2147483647 is out of range: 1252 is used"), 1u)
        << rig().logs();
    EXPECT_EQ(printFitted(), 1252) << rig().logs();
}

}  // namespace
