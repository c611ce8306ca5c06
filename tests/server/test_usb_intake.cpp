// The USB channel end to end inside one process: the print server's reader
// and page thread over the gadget stand-in, a host on the cable's other end.
#include "fake_enc_pwm_peer.h"
#include "job_parser.h"
#include "job_parser_globals.h"
#include "page_settings.h"
#include "poll_until.h"
#include "print_job.h"
#include "print_job_worker.h"
#include "protocol.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "tavo_test_support.h"
#include "usb_gadget.h"
#include "usb_host_client.h"
#include "usb_host_protocol.h"
#include "usb_io_worker.h"
#include "usb_print_thread.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

std::vector<uint8_t> frameBytes(uint32_t command, const void *body = nullptr, size_t length = 0)
{
    _VorelPacketT p = MakePacket(command);
    if (body)
        SetPacketBody(&p, body, int(length));
    const uint8_t *raw = reinterpret_cast<const uint8_t *>(&p);
    return std::vector<uint8_t>(raw, raw + sizeof(p));
}

// The header of a page of width x height RGB888 pixels with copies.
_ImagePrintHeader_ usbPageHeader(quint32 width, quint32 height, quint32 copies = 1)
{
    _ImagePrintHeader_ h;
    std::memset(&h, 0, sizeof(h));
    h.HeaderSize = IMAGE_HEADER_SIZE;
    h.Width = width;
    h.Height = height;
    h.Size = quint32(ImageRowBytes(width) * height);
    h.CopyCount = copies;
    h.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    return h;
}

_VorelPacketT packetAt(const std::vector<uint8_t> &bytes, size_t index)
{
    _VorelPacketT p;
    std::memcpy(&p, bytes.data() + index * PACKET_SIZE, sizeof(p));
    return p;
}

long long cpuMicros()
{
    struct rusage use;
    getrusage(RUSAGE_SELF, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000000LL + use.ru_utime.tv_usec + use.ru_stime.tv_usec;
}

class UsbIntake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        m_Root.mkdir("/dev");
        m_Root.mkdir("/run");
        m_Root.mkdir("/root/home");
        delete g_SharedPrinterInfo;
        g_SharedPrinterInfo = new CSharedPrinterInfo(m_Peer.block(), m_Peer.region() + PI_PRINT_AREA_OFFSET);
        g_PrintJobMgr = new CPrintJobWorker();
        g_iJobCurrentCnt = 0;

        m_Gadget.reset(new CUsbGadget(m_Root.file("/dev/tavo-usb").toStdString(),
                                      m_Root.file(USB_HOST_SOCKET).toStdString(), m_Peer.block(), PI_REGION_SIZE,
                                      [this](struct usb_page_header *h) {
                                          m_uPrintWorkAddr = h->DataAddr;
                                          ++m_iPrintWorks;
                                      }));
        ASSERT_TRUE(m_Gadget->start());
        m_Reader.StartUsbIo(&m_Parser);
        ASSERT_TRUE(m_Reader.isRunning());
        ASSERT_TRUE(m_Host.connect());
    }
    void TearDown() override
    {
        m_PageThread.RequestStop();
        m_PageThread.wait();
        m_Reader.RequestStop();
        m_Gadget->stop();       // ends the reader's poll
        m_Reader.wait();
        delete g_PrintJobMgr;
        g_PrintJobMgr = nullptr;
        delete g_SharedPrinterInfo;
        g_SharedPrinterInfo = new CSharedPrinterInfo();
        g_iJobCurrentCnt = 0;
    }

    CTempRoot m_Root;
    CLogCapture m_Log;
    CFakeEncPwmPeer m_Peer;
    std::unique_ptr<CUsbGadget> m_Gadget;
    CJobParser m_Parser{JOB_CHANNEL_USB};
    CUsbIOWorker m_Reader;
    CUSBPrintThread m_PageThread;
    CUsbHostClient m_Host{m_Root.file(USB_HOST_SOCKET).toStdString()};
    std::atomic<int> m_iPrintWorks{0};
    std::atomic<quint32> m_uPrintWorkAddr{0};
};

TEST_F(UsbIntake, AFrameGetsItsReply)
{
    ASSERT_TRUE(m_Host.send(frameBytes(CMD_GETSTATUS)));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(m_Host.receive(PACKET_SIZE, &reply));
    const _VorelPacketT p = packetAt(reply, 0);
    EXPECT_TRUE(ServerSide::IsValidPacket(&p));
    EXPECT_EQ(p.Command, uint32_t(CMD_GETSTATUS));
    EXPECT_EQ(p.Length, PACKET_LENGTH_STATUS);
}

TEST_F(UsbIntake, TheStopIoctlReachesTheGadget)
{
    // The reader's poll holds the device until something arrives: frames
    // let the ioctl through.
    std::atomic<bool> done{false};
    std::thread stopper([&done] {
        CUsbIOWorker::ioctl_stopprint();
        done = true;
    });
    EXPECT_TRUE(pollUntil(
        [&] { return done.load() || !m_Host.send(frameBytes(CMD_GETSTATUS)); }, 10000, 20));
    stopper.join();
    EXPECT_EQ(m_Gadget->stopPrintCount(), 1u);
    EXPECT_FALSE(m_Log.contains("STOP PRINT in usb printer driver!"));
}

TEST_F(UsbIntake, TheAcceptFlagFollowsTheGadgetsQueue)
{
    // Four frames at once: behind the first request three more wait.
    std::vector<uint8_t> four;
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> f = frameBytes(CMD_GETSTATUS);
        four.insert(four.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(m_Host.send(four));
    std::vector<uint8_t> replies;
    ASSERT_TRUE(m_Host.receive(4 * PACKET_SIZE, &replies));
    const quint32 expected[4] = {0, PRN_ACCEPT_PAGE, PRN_ACCEPT_PAGE, PRN_ACCEPT_PAGE};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PacketRecord<_Prn_Status>(packetAt(replies, i)).AcceptFlags, expected[i]);
    }
}

TEST_F(UsbIntake, AfterTheHostHangsUpTheReaderWaitsWithoutSpinning)
{
    ASSERT_TRUE(m_Host.send(frameBytes(CMD_GETSTATUS)));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(m_Host.receive(PACKET_SIZE, &reply));
    m_Host.close();
    ASSERT_TRUE(pollUntil([this] { return m_Gadget->hangUpPolls() >= 1; }));

    const unsigned pollsBefore = m_Gadget->hangUpPolls();
    const long long before = cpuMicros();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long used = cpuMicros() - before;
    const unsigned polls = m_Gadget->hangUpPolls() - pollsBefore;
    // The whole program's time, the other threads' included: the sanitizers
    // make every instruction dearer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const long long budget = 200000;
#else
    const long long budget = 50000;
#endif
    EXPECT_LT(used, budget) << "CPU in 2 s after the hang-up, in us";
    EXPECT_GT(polls, 0u) << "the reader went on asking";
    // one poll per 100 ms rest at most, however fast the machine
    EXPECT_LE(polls, 2000u / 100u + 2u) << "the reader asked without resting";
}

// A gadget that goes away fails every poll of the reader: one line says so,
// not one per retry ten times a second.
TEST_F(UsbIntake, AGadgetThatGoesAwayIsLoggedOnceNotAtEveryRetry)
{
    m_Gadget->stop();
    ASSERT_TRUE(pollUntil([this] { return m_Log.contains("poll function error!"); }));
    // five retries' time at least; a slower machine retries less, never more
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * USB_RETRY_PAUSE_MS));
    EXPECT_EQ(m_Log.lines().filter("poll function error!").size(), 1);
}

// A gadget that goes away and comes back (it ends with the board it stands
// in, and starts with it again) is read again: its host's requests are
// answered without the print server being started again.
TEST_F(UsbIntake, AGadgetThatComesBackIsReadAgain)
{
    m_Gadget->stop();
    ASSERT_TRUE(pollUntil([this] { return m_Log.contains("poll function error!"); }));
    m_Gadget.reset(new CUsbGadget(m_Root.file("/dev/tavo-usb").toStdString(),
                                  m_Root.file(USB_HOST_SOCKET).toStdString(), m_Peer.block(), PI_REGION_SIZE,
                                  nullptr));
    ASSERT_TRUE(m_Gadget->start());
    CUsbHostClient host(m_Root.file(USB_HOST_SOCKET).toStdString());
    ASSERT_TRUE(host.connect());
    ASSERT_TRUE(host.send(frameBytes(CMD_GETSTATUS)));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(host.receive(PACKET_SIZE, &reply, 30000)) << "the host of the gadget that came back got no reply";
    EXPECT_EQ(packetAt(reply, 0).Command, uint32_t(CMD_GETSTATUS));
    EXPECT_TRUE(m_Log.contains("poll works again"));
}

// A host that goes away in the middle of something leaves nothing behind:
// the next host's first request is answered, not taken as the rest of a
// page, a Wi-Fi record or a download, nor completed into a frame.
TEST_F(UsbIntake, TheNextHostStartsOnAFrameBoundaryWhateverTheLastOneLeft)
{
    const _ImagePrintHeader_ page = usbPageHeader(100, 10);
    _Interface_Settings_ iface;
    std::memset(&iface, 0, sizeof(iface));
    // the largest download a header may announce
    const quint32 wide = 4096;
    const quint32 rows = IMAGE_MAX_BYTES / quint32(ImageRowBytes(wide));
    const quint32 download[4] = {wide, rows, quint32(ImageRowBytes(wide)) * rows, 0};
    // a frame's bytes, cut to or padded with stray bytes to size
    auto sized = [](std::vector<uint8_t> a, size_t size) {
        a.resize(size, 0x5A);
        return a;
    };
    const struct {
        const char *what;
        std::vector<uint8_t> left;
    } cases[] = {
        {"a page header without its pixels", frameBytes(CMD_PRINT_IMAGE, &page, sizeof(page))},
        {"a page cut short", sized(frameBytes(CMD_PRINT_IMAGE, &page, sizeof(page)), PACKET_SIZE + 1000)},
        {"a Wi-Fi record cut short", sized(frameBytes(CMD_SET_IF_SETTINGS, &iface, sizeof(iface)), PACKET_SIZE + 100)},
        {"a download announcing 128 MiB", frameBytes(CMD_DOWNLOAD_IMAGE, download, sizeof(download))},
        {"half a frame", sized(frameBytes(CMD_GETSTATUS), 50)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_Host.send(c.left));
        m_Host.close();
        ASSERT_TRUE(m_Host.connect());
        ASSERT_TRUE(m_Host.send(frameBytes(CMD_GETSTATUS)));
        std::vector<uint8_t> reply;
        ASSERT_TRUE(m_Host.receive(PACKET_SIZE, &reply, 30000)) << "the next host got no reply";
        const _VorelPacketT p = packetAt(reply, 0);
        EXPECT_EQ(p.Command, uint32_t(CMD_GETSTATUS));
        EXPECT_EQ(p.Length, PACKET_LENGTH_STATUS);
    }
    EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
}

TEST_F(UsbIntake, DownloadedPagesBecomeJobsInTurn)
{
    m_PageThread.start();
    for (quint32 n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        _ImagePrintHeader_ h = usbPageHeader(8 + n, 3);
        h.PrintQuality = 2;
        std::vector<uint8_t> pixels(h.Size);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 5 + n);

        ASSERT_EQ(m_Host.sendPage(&h, pixels), int(n));
        EXPECT_EQ(m_uPrintWorkAddr.load(), m_Peer.block()->cma_addr + USB_GADGET_SLOT_OFFSET + n * USB_GADGET_SLOT_SIZE);
        // The bit clears once the job is queued.
        ASSERT_TRUE(pollUntil([this] { return m_Host.downloadedMask() == 0; }));
        ASSERT_EQ(g_PrintJobMgr->GetJobCnt(), 1);
        CPrintJob *job = g_PrintJobMgr->GetJob();
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Header().Width, h.Width);
        EXPECT_EQ(std::memcmp(job->m_pPixels, pixels.data(), pixels.size()), 0);
        EXPECT_NE(job->m_pPageSettings->PrintBuffer(), nullptr);
        delete job;
    }
    EXPECT_EQ(m_iPrintWorks.load(), 2);
    // The count goes down just after the bit.
    quint8 &status = m_Peer.block()->status.usb_status;
    EXPECT_TRUE(pollUntil([&] { return __atomic_load_n(&status, __ATOMIC_ACQUIRE) == 0; }));
}

TEST_F(UsbIntake, ThePageOfADocumentQueuesBetweenItsStartAndItsEnd)
{
    m_PageThread.start();
    const _ImagePrintHeader_ h = usbPageHeader(16, 2, 2);
    ASSERT_EQ(m_Host.printPage(&h, std::vector<uint8_t>(h.Size, 0x80)), 0);
    // The end's reply came after its job was queued.
    ASSERT_EQ(g_PrintJobMgr->GetJobCnt(), 3);
    std::vector<int> types;
    while (CPrintJob *job = g_PrintJobMgr->GetJob()) {
        types.push_back(job->m_iJobType);
        delete job;
    }
    EXPECT_EQ(types, (std::vector<int>{JOBTYPE_STARTDOC, JOBTYPE_PRINTIMAGE, JOBTYPE_ENDDOC}));
    EXPECT_EQ(g_iJobCurrentCnt, 2);
}

TEST_F(UsbIntake, AFileLandsWhereTheFirstPageHeaderPoints)
{
    const std::vector<uint8_t> content = {'t', 'a', 'v', 'o', '\n', 0, 1, 2};
    _FileRecord_ rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.FileSize = quint32(content.size());
    std::strcpy(rec.FileName, "note.bin");
    rec.FileDest = 1;
    ASSERT_TRUE(m_Host.putFile(content, &rec, sizeof(rec)));
    QFile file(m_Root.file("/root/home/note.bin"));
    ASSERT_TRUE(pollUntil([&] { return file.exists() && file.size() == qint64(content.size()); }));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray got = file.readAll();
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), content);
}

}  // namespace
