// The printer's edge as the outside world meets it: printcored over mechsim
// under a temporary root, in a network namespace of its own. Who reaches
// the panel port and who takes it over, hosts on 9100 that stall, a USB
// host that leaves something half sent, and a page whose pixels look like
// frames.
#include "ini_value.h"
#include "job_parser.h"
#include "page_sender.h"
#include "printer_rig.h"
#include "usb_host_client.h"
#include "wire_client.h"

#include <QImage>

#include <atomic>
#include <thread>
#include <vector>

#include <net/if.h>
#include <sys/ioctl.h>

namespace {

// An address of this machine that is not loopback, as another computer on
// the network reaches it (from the documentation range: nothing real).
const char *const kLanAddress = "192.0.2.1";

// True when this test runs in a network namespace of its own (netns_run
// says so): only there may it give its loopback another address.
bool ownNetworkNamespace()
{
    return qgetenv("TAVOLIN_NETNS") == "1";
}

bool addLanAddress()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo:1", IFNAMSIZ - 1);
    auto *address = reinterpret_cast<sockaddr_in *>(&ifr.ifr_addr);
    address->sin_family = AF_INET;
    ::inet_pton(AF_INET, kLanAddress, &address->sin_addr);
    const bool done = ::ioctl(fd, SIOCSIFADDR, &ifr) == 0;
    ::close(fd);
    return done;
}

// 0 when a connection to address:port is taken, else the errno.
int connectError(const char *address, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// The printer closed this socket (seen without reading from it).
bool closedByPrinter(int fd)
{
    pollfd p = {fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The panel, still answered.
::testing::AssertionResult answered(CWireClient &panel)
{
    _Prn_Status status{};
    if (!panel.status(&status))
        return ::testing::AssertionFailure() << "the panel got no answer";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult printsSamplePage(CPrinterRig &rig)
{
    const size_t before = rig.pieces().size();
    if (rig.sendPage({"--sample", "--timeout", "120"}, 180000) != 0)
        return ::testing::AssertionFailure() << rig.why();
    if (!rig.waitForPieces(before + 1))
        return ::testing::AssertionFailure() << rig.why();
    if (QImage(QString::fromStdString(rig.pieces()[before])).isNull())
        return ::testing::AssertionFailure() << "the piece is no picture";
    return ::testing::AssertionSuccess();
}

// ---- the panel port ----------------------------------------------------------

// The panel port is reached from this machine only, while a panel is
// connected; the host port from every address. Another address of this
// machine is given only in a network namespace of the test's own.
TEST(PanelPort, IsReachedFromThisMachineOnlyAndTheHostPortFromEveryAddress)
{
    if (!ownNetworkNamespace())
        GTEST_SKIP() << "not in a network namespace of its own: the ports are not tried from another address";
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    CWireClient panel(kPanelPort);
    ASSERT_TRUE(answered(panel)) << rig.logs();

    ASSERT_TRUE(addLanAddress()) << std::strerror(errno);
    EXPECT_EQ(connectError(kLanAddress, kHostPort), 0) << "the host port is on every address";
    EXPECT_EQ(connectError(kLanAddress, kPanelPort), ECONNREFUSED);
    EXPECT_TRUE(answered(panel)) << rig.logs();
}

// On this machine, a connection takes the panel's place only by speaking a
// panel frame: a plain connection, a trickle that never completes a frame
// and TavolinApp's own framing leave the panel answered. A panel that speaks
// takes over; the earlier one gets the notice that says so, and is closed.
TEST(PanelPort, OnlyAPanelOnThisMachineThatSpeaksTakesThePortOver)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    CWireClient panel(kPanelPort);
    ASSERT_TRUE(answered(panel)) << rig.logs();

    CWireClient plain(kPanelPort);
    CWireClient loris(kPanelPort);
    CWireClient tavolinApp(kPanelPort);
    // the information request of TavolinApp's link: 0x55AA, length, command, parity, 0x00FF
    const std::string foreign("\x55\xAA\x00\x00\x00\x03\x10\x10\x00\xFF", 10);
    ASSERT_TRUE(tavolinApp.send(foreign + std::string(PACKET_SIZE, '\x01')));
    const _VorelPacketT status = MakePacket(CMD_GETSTATUS);
    const char *const statusBytes = reinterpret_cast<const char *>(&status);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(loris.send(statusBytes + i, 1));
        ASSERT_TRUE(answered(panel)) << "request " << i << rig.logs();
    }

    CWireClient next(kPanelPort);
    ASSERT_TRUE(answered(next)) << rig.logs();
    _VorelPacketT notice;
    ASSERT_TRUE(panel.receive(&notice));
    EXPECT_EQ(notice.Command, uint32_t(CMD_PANEL_TAKEN_OVER));
    EXPECT_EQ(notice.Length, PACKET_LENGTH_STATUS);
    EXPECT_TRUE(panel.closedByPeer(10000));
    EXPECT_TRUE(answered(next)) << rig.logs();
    EXPECT_FALSE(tavolinApp.closedByPeer(0));
}

// ---- hosts that stall ----------------------------------------------------------

// A host on 9100 with a small receive window that sends status requests as
// fast as the printer takes them and reads nothing, until told to stop.
class CFloodingHost
{
public:
    CFloodingHost()
    {
        m_iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 16 << 10;
        ::setsockopt(m_iFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kHostPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_iFd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0)
            m_Thread = std::thread([this] { flood(); });
    }
    ~CFloodingHost()
    {
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        ::close(m_iFd);
    }
    int fd() const { return m_iFd; }

private:
    void flood()
    {
        std::string frames;
        const _VorelPacketT request = MakePacket(CMD_GETSTATUS);
        for (int i = 0; i < 64; ++i)
            frames.append(reinterpret_cast<const char *>(&request), sizeof request);
        size_t at = 0;
        while (!m_bStop) {
            const ssize_t n = ::send(m_iFd, frames.data() + at, frames.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                at = (at + size_t(n)) % frames.size();
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return;
            else
                ::usleep(2000);
        }
    }

    int m_iFd = -1;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

// A host that sends requests and never reads its replies, and one that
// sends a page a byte at a time: each is closed once the idle time (30 s)
// has passed without progress, a byte of a page being none, while the panel
// is answered; then the next host prints.
TEST(HostPort, AHostThatStallsIsClosedAndTheNextHostPrints)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    CWireClient panel(kPanelPort);
    ASSERT_TRUE(answered(panel)) << rig.logs();
    {
        CFloodingHost flood;
        ASSERT_TRUE(rig.waitForServerLog("host's replies wait to be sent")) << rig.why();
        ASSERT_TRUE(answered(panel)) << rig.logs();
        // three idle times at most
        ASSERT_TRUE(pollUntil([&] { return closedByPrinter(flood.fd()); }, 90000, 100))
            << "the host that never reads kept the port" << rig.logs();
        EXPECT_TRUE(rig.waitForServerLog(
            "host 127.0.0.1 sent nothing and took none of its replies for 30 s: connection closed"))
            << rig.why();
    }
    {
        CWireClient trickler(kHostPort);
        _VorelPacketT reply;
        ASSERT_TRUE(trickler.ask(CMD_START_DOC, &reply)) << rig.logs();
        const QImage image(600, 400, QImage::Format_RGB888);
        _VorelPacketT page = MakePacket(CMD_PRINT_IMAGE);
        SetPacketRecord(&page, MakePageHeader(image, PageOptions()));
        ASSERT_TRUE(trickler.send(page));
        // a byte every tenth of a second, for three idle times at most
        bool closed = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!closed && std::chrono::steady_clock::now() < until)
            closed = !trickler.send(std::string(1, '\x40')) || trickler.closedByPeer(100);
        ASSERT_TRUE(closed) << "the host that trickles a page kept the port" << rig.logs();
        EXPECT_TRUE(rig.waitForServerLog("host 127.0.0.1 sent nothing for 30 s: connection closed")) << rig.why();
        ASSERT_TRUE(answered(panel)) << rig.logs();
    }
    EXPECT_TRUE(printsSamplePage(rig));
}

// ---- the panel while a host keeps the printer busy -----------------------------

_Printer_Settings_ settingsOf(CWireClient &panel)
{
    _VorelPacketT reply{};
    panel.ask(CMD_GET_PRINTER_SETTINGS, &reply);
    return PacketRecord<_Printer_Settings_>(reply);
}

// A burst of 200 settings requests, and 12 pages sent while the printer is
// paused, leave the panel answered: the thread that serves both ports waits
// neither for a settings save nor for a print buffer. The settings are the
// last request's, in force at once and stored by fewer saves than there
// were requests; the pages that found no print buffer free are refused
// (not counted), the others print once the printer goes on.
TEST(HostPort, ThePanelIsAnsweredWhateverAHostDoes)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    // generous for an answer due within a second; a host's burst held it
    // for 20 s and more
    CWireClient panel(kPanelPort, 10000);
    ASSERT_TRUE(answered(panel)) << rig.logs();

    {
        const size_t savesBefore = rig.server().err().size();
        CWireClient host(kHostPort);
        std::string burst;
        _Printer_Settings_ ps = settingsOf(panel);
        for (int i = 0; i < 200; ++i) {
            ps.SleepModeTime = quint16(1000 + i);
            _VorelPacketT request = MakePacket(CMD_SET_PRINTER_SETTINGS);
            SetPacketRecord(&request, ps);
            burst.append(reinterpret_cast<const char *>(&request), sizeof request);
        }
        ASSERT_TRUE(host.send(burst));
        ASSERT_TRUE(answered(panel)) << "the panel waited for the host's settings" << rig.logs();
        ASSERT_TRUE(pollUntil([&] { return settingsOf(panel).SleepModeTime == 1199; }, 60000, 20)) << rig.logs();
        ASSERT_TRUE(pollUntil([&] {
            const QString file = QString::fromStdString(rig.file("/home/root/vorelsettings.ini"));
            return iniValue(file, QStringLiteral("PRINTERSETTINGS/SLEEPTIME")) == QLatin1String("1199");
        }, 60000, 20)) << rig.logs();
        const std::string log = rig.server().err().substr(savesBefore);
        size_t saves = 0;
        for (size_t at = log.find("Save Status ="); at != std::string::npos; at = log.find("Save Status =", at + 1))
            ++saves;
        EXPECT_LT(saves, 200u);
    }

    {
        QImage image(600, 200, QImage::Format_RGB888);
        image.fill(Qt::white);
        const _ImagePrintHeader_ header = MakePageHeader(image, PageOptions());
        const QByteArray pixels = PagePixels(image);
        _JobStatus_ before{};
        ASSERT_TRUE(panel.jobStatus(&before));
        const size_t pieces = rig.pieces().size();
        CWireClient host(kHostPort);
        _VorelPacketT pause = MakePacket(CMD_PRINT_PAUSE);
        const quint32 on = 1;
        SetPacketBody(&pause, &on, sizeof on);
        ASSERT_TRUE(host.send(pause));
        _VorelPacketT page = MakePacket(CMD_PRINT_IMAGE);
        SetPacketRecord(&page, header);
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(host.send(page) && host.send(pixels.constData(), size_t(pixels.size())));
        ASSERT_TRUE(rig.waitForServerLog("no print buffer is free for the page")) << rig.why();
        ASSERT_TRUE(answered(panel)) << "the panel waited for a print buffer" << rig.logs();
        // every page has been taken or refused once the host's last request is answered
        _Prn_Status status{};
        ASSERT_TRUE(host.status(&status)) << rig.logs();
        EXPECT_EQ(status.AcceptFlags, 0u);
        _JobStatus_ after{};
        ASSERT_TRUE(panel.jobStatus(&after));
        const quint32 accepted = after.TotalJobCount - before.TotalJobCount;
        EXPECT_GT(accepted, 0u);
        EXPECT_LT(accepted, 12u);

        const quint32 off = 0;
        SetPacketBody(&pause, &off, sizeof off);
        ASSERT_TRUE(host.send(pause));
        EXPECT_TRUE(rig.waitForPieces(pieces + accepted)) << rig.why();
        EXPECT_TRUE(answered(panel)) << rig.logs();
    }
}

// ---- a page's pixels -----------------------------------------------------------

// A page whose pixel bytes hold frames (a pause, a settings change, a status
// request) is a page: it prints, the printer is neither paused nor changed,
// and nothing answers the frames inside it.
TEST(HostPort, APagesPixelsAreNeverTakenForFrames)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    CWireClient panel(kPanelPort);
    const std::string settings = panel.printerSettings();

    QImage image(600, 200, QImage::Format_RGB888);
    image.fill(Qt::white);
    PageOptions options;
    options.Quality = PS_QUALITY_DRAFT;
    const _ImagePrintHeader_ header = MakePageHeader(image, options);
    QByteArray pixels = PagePixels(image);
    _Printer_Settings_ changed{};
    changed.Quality = PS_QUALITY_HIGH;
    changed.CutOption = PS_CUT_NONE;
    changed.SleepModeTime = 7;
    const quint32 pause = 1;
    _VorelPacketT inside[3] = {MakePacket(CMD_PRINT_PAUSE), MakePacket(CMD_SET_PRINTER_SETTINGS),
                               MakePacket(CMD_GETSTATUS)};
    SetPacketBody(&inside[0], &pause, sizeof pause);
    SetPacketRecord(&inside[1], changed);
    // at the start of the pixels, and in the middle of them
    for (int at : {0, pixels.size() / 2})
        std::memcpy(pixels.data() + at, inside, sizeof inside);

    const size_t before = rig.pieces().size();
    CWireClient host(kHostPort);
    _VorelPacketT reply;
    ASSERT_TRUE(host.ask(CMD_START_DOC, &reply)) << rig.logs();
    _VorelPacketT page = MakePacket(CMD_PRINT_IMAGE);
    SetPacketRecord(&page, header);
    ASSERT_TRUE(host.send(page));
    ASSERT_TRUE(host.send(pixels.constData(), size_t(pixels.size())));
    // the first frame that comes back answers the end of the document
    ASSERT_TRUE(host.send(MakePacket(CMD_END_DOC)));
    ASSERT_TRUE(host.receive(&reply)) << rig.logs();
    EXPECT_EQ(reply.Command, uint32_t(CMD_END_DOC));

    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
    EXPECT_EQ(panel.printerSettings(), settings);
    _Prn_Status status{};
    ASSERT_TRUE(host.status(&status));
    EXPECT_EQ(status.AcceptFlags, PRN_ACCEPT_PAGE);
    EXPECT_EQ(rig.server().err().find("IMAGE stage -> command"), std::string::npos);
}

// ---- the USB cable -------------------------------------------------------------

// A USB host that goes away in the middle of something (a page header
// without its pixels, a Wi-Fi record without its 500 bytes, a download that
// announces 128 MiB) leaves nothing for the next host: its first request is
// answered at once, and its page prints.
TEST(UsbCable, TheNextUsbHostStartsOnAFrameBoundaryWhateverTheLastOneLeft)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const QImage image(600, 200, QImage::Format_RGB888);
    const _ImagePrintHeader_ page = MakePageHeader(image, PageOptions());
    _Interface_Settings_ iface{};
    const quint32 wide = 4096;
    const quint32 rows = IMAGE_MAX_BYTES / quint32(ImageRowBytes(wide));
    const quint32 download[4] = {wide, rows, quint32(ImageRowBytes(wide)) * rows, 0};
    const struct {
        const char *what;
        uint32_t command;
        const void *body;
        size_t length;
    } cases[] = {
        {"a page header without its pixels", CMD_PRINT_IMAGE, &page, sizeof page},
        {"a Wi-Fi record without its bytes", CMD_SET_IF_SETTINGS, &iface, sizeof iface},
        {"a download announcing 128 MiB", CMD_DOWNLOAD_IMAGE, download, sizeof download},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            CUsbHostClient gone;
            ASSERT_TRUE(gone.connect()) << std::strerror(errno);
            ASSERT_TRUE(gone.request(c.command, c.body, c.length, false));
        }
        CUsbHostClient next;
        ASSERT_TRUE(next.connect()) << std::strerror(errno);
        std::vector<uint8_t> reply;
        ASSERT_TRUE(next.request(CMD_GETSTATUS, nullptr, 0, true, &reply)) << rig.logs();
        _VorelPacketT frame;
        std::memcpy(&frame, reply.data(), sizeof frame);
        EXPECT_EQ(frame.Command, uint32_t(CMD_GETSTATUS));
    }
    const std::string png = rig.file("/page.png");
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    const size_t before = rig.pieces().size();
    std::string err;
    ASSERT_EQ(rig.usbHost({"page", png}, &err), 0) << err << rig.logs();
    EXPECT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
}

}  // namespace
