// The USB channel and the panel port at once, as on the printer: the USB
// reader thread and the page thread beside the main thread's server. Each
// channel asks for status, changes a setting and sends a page; run under
// the thread sanitizer this shows what the threads share.
#include "fake_enc_pwm_peer.h"
#include "if_local_network_server.h"
#include "job_parser.h"
#include "job_parser_globals.h"
#include "page_settings.h"
#include "print_job.h"
#include "print_job_worker.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "tavo_test_support.h"
#include "tcp_test_support.h"
#include "usb_gadget.h"
#include "usb_host_client.h"
#include "usb_host_protocol.h"
#include "usb_io_worker.h"
#include "usb_print_thread.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// gtest takes ownership of the Qt application environment and sets it up before any test runs; the
// pointer is kept only so the registration happens during static initialisation.
const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

// The memset leaves every unset header field at zero; Size is the exact pixel byte count the
// receiver expects after the header, for example ImageRowBytes(20) * 3 for the panel's page.
_ImagePrintHeader_ smallPage(quint32 width)
{
    _ImagePrintHeader_ h;
    std::memset(&h, 0, sizeof(h));
    h.HeaderSize = IMAGE_HEADER_SIZE;
    h.Width = width;
    h.Height = 3;
    h.Size = quint32(ImageRowBytes(width) * h.Height);
    h.CopyCount = 1;
    h.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    h.PrintQuality = 1;
    return h;
}

// Only the quality and the sleep time are set; the two channels send different sleep times (120
// and 300) so their settings stay distinct.
_Printer_Settings_ settingsWithSleep(quint16 seconds)
{
    _Printer_Settings_ ps;
    std::memset(&ps, 0, sizeof(ps));
    ps.Quality = 1;
    ps.SleepModeTime = seconds;
    return ps;
}

TEST(UsbAndTcp, BothChannelsAtOnce)
{
    CTempRoot root;
    root.mkdir("/dev");
    root.mkdir("/run");
    root.mkdir("/home/root");
    root.mkdir("/opt2/prj");
    CLogCapture log;
    g_AppConfig = settings_app();
    g_AppConfig.Settings_load();
    CFakeEncPwmPeer peer;
    delete g_SharedPrinterInfo;
    // The gadget, both parsers and the page thread all read and write the fake peer's block and
    // print area through this global, which is what the threads share.
    g_SharedPrinterInfo = new CSharedPrinterInfo(peer.block(), peer.region() + PI_PRINT_AREA_OFFSET);
    g_PrintJobMgr = new CPrintJobWorker();
    g_iJobCurrentCnt = 0;

    CUsbGadget gadget(root.file("/dev/tavo-usb").toStdString(), root.file(USB_HOST_SOCKET).toStdString(),
                      peer.block(), PI_REGION_SIZE, nullptr);
    ASSERT_TRUE(gadget.start());
    CJobParser usbParser(JOB_CHANNEL_USB);
    CJobParser localParser(JOB_CHANNEL_LOCAL);
    CUsbIOWorker reader;
    // The USB reader thread parses with usbParser, and the local server uses its own parser, so
    // neither channel's partial frames mix with the other's.
    reader.StartUsbIo(&usbParser);
    CUSBPrintThread pageThread;
    pageThread.start();
    auto *tcp = new QTcpServer();
    CIFLocalNetworkServer server(tcp);
    ASSERT_TRUE(server.StartLocalServer(LOCAL_SERVER_PORT, &localParser));

    // The USB host in a thread of its own.
    std::atomic<bool> usbDone{false};
    // The value stays -2 if the host never reaches printPage, so the check for index 0 fails in
    // that case.
    std::atomic<int> usbIndex{-2};
    std::thread host([&] {
        CUsbHostClient client(root.file(USB_HOST_SOCKET).toStdString());
        if (client.connect()) {
            const _Printer_Settings_ ps = settingsWithSleep(120);
            if (client.request(CMD_GETSTATUS, nullptr, 0, true)
                && client.request(CMD_SET_PRINTER_SETTINGS, &ps, sizeof(ps), false)) {
                const _ImagePrintHeader_ h = smallPage(10);
                usbIndex = client.printPage(&h, std::vector<uint8_t>(h.Size, 0x40));
            }
        }
        // This is set on every path, so the thread always ends and the join after the wait cannot
        // hang.
        usbDone = true;
    });

    CLoopbackClient panel(LOCAL_SERVER_PORT);
    ASSERT_TRUE(panel.waitConnected());
    const _Printer_Settings_ ps = settingsWithSleep(300);
    const _ImagePrintHeader_ h = smallPage(20);
    _VorelPacketT settings = MakePacket(CMD_SET_PRINTER_SETTINGS);
    SetPacketRecord(&settings, ps);
    _VorelPacketT page = MakePacket(CMD_PRINT_IMAGE);
    SetPacketRecord(&page, h);
    // The requests go out in order; the page packet is followed by exactly h.Size pixel bytes (20
    // wide, 3 rows), or the parser would wait for more.
    panel.send(frameBytes(CMD_GETSTATUS));
    panel.send(QByteArray(reinterpret_cast<const char *>(&settings), sizeof(settings)));
    panel.send(QByteArray(reinterpret_cast<const char *>(&page), sizeof(page)) + QByteArray(int(h.Size), '\x20'));
    // One reply packet, the status answer, shows that the panel channel is being served.
    ASSERT_TRUE(panel.waitReceived(PACKET_SIZE));

    // start, USB page, end, and the panel's page
    ASSERT_TRUE(waitUntil([&] { return usbDone.load() && g_PrintJobMgr->GetJobCnt() == 4; }, 20000))
        << g_PrintJobMgr->GetJobCnt();
    // Four jobs are expected: the USB start-doc, page and end-doc jobs, plus the panel's page.
    host.join();
    EXPECT_EQ(usbIndex.load(), 0);
    int pages = 0;
    while (CPrintJob *job = g_PrintJobMgr->GetJob()) {
        // Only image jobs that were given a print buffer are counted, so the USB page and the
        // panel page make 2.
        pages += job->m_iJobType == JOBTYPE_PRINTIMAGE && job->m_pPageSettings->PrintBuffer() != nullptr;
        delete job;
    }
    EXPECT_EQ(pages, 2);

    // The page thread is stopped first; gadget.stop() ends the reader's poll so that reader.wait()
    // returns.
    pageThread.RequestStop();
    pageThread.wait();
    reader.RequestStop();
    gadget.stop();
    reader.wait();
    delete g_PrintJobMgr;
    g_PrintJobMgr = nullptr;
    delete g_SharedPrinterInfo;
    // The peer is destroyed when the test returns, so the global must no longer point into its
    // block.
    g_SharedPrinterInfo = new CSharedPrinterInfo();
}

}  // namespace
