// The print server's frame parser (CJobParser) on each of its channels:
// frames, the pixels of a page, the raw data after an image download and the
// Wi-Fi record, refused transfers being dropped, and the device
// sub-commands that command 33 carries.
//
// Input: byte 0 picks the channel (0 the USB reader, 1 port 9100, 2 port
// 9999); then steps, each starting with a byte whose value modulo 4 is
//   0 frame: command (u16), Length (u8), n (u8), n body bytes; the magic
//     words come from the target
//   1 raw:   n (u16), n bytes, as a page's pixels or anything a peer sends
//   2 feed:  piece (u8): what is pending goes to the parser in pieces of
//     piece + 1 bytes (the USB reader never hands more than 128)
//   3 drop:  the client goes (DropConnection)
// and what is pending at the end is fed in one piece.
#include "fuzz_support.h"

#include "job_globals_reset.h"
#include "job_parser.h"
#include "job_parser_globals.h"
#include "log_save.h"
#include "print_job.h"
#include "print_job_worker.h"
#include "protocol.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "usb_io_worker.h"

#include <QCoreApplication>

namespace {

CFuzzRoot *g_pRoot = nullptr;

void resetGlobals()
{
    ResetJobGlobals();
    delete g_SharedPrinterInfo;
    g_SharedPrinterInfo = new CSharedPrinterInfo();
    g_AppConfig = settings_app();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_pRoot = FuzzStartWithRoot(argc, argv);
    g_PrintJobMgr = new CPrintJobWorker();   // never started: jobs only queue
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    g_pRoot->reset({"/tmp", "/home/root", "/opt/prj", "/opt2/prj", "/dev"});
    resetGlobals();
    g_AppConfig.Settings_load();

    CFuzzInput in(data, size);
    const int channel = in.u8() % 3;
    CJobParser parser(channel);
    const ParserWriter writer = [](const char *bytes, int length) {
        // Every byte of a reply is read, so that one built past its
        // record's end shows.
        static QByteArray last;
        last = QByteArray(bytes, length);
    };

    QByteArray pending;
    auto feed = [&](int piece) {
        while (!pending.isEmpty()) {
            QByteArray part = pending.left(piece);
            pending.remove(0, part.size());
            parser.parser_entry(&part, writer);
        }
    };

    while (!in.empty()) {
        switch (in.u8() % 4) {
        case 0: {
            const uint32_t command = in.u16();
            const uint32_t length = in.u8();
            _VorelPacketT frame = MakePacket(command, length);
            const QByteArray body = in.bytes(in.u8());
            SetPacketBody(&frame, body.constData(), body.size());
            pending.append(reinterpret_cast<const char *>(&frame), PACKET_SIZE);
            break;
        }
        case 1:
            pending.append(in.bytes(in.u16()));
            break;
        case 2: {
            int piece = in.u8() + 1;
            if (channel == JOB_CHANNEL_USB)
                piece = std::min(piece, USB_READ_PIECE);
            feed(piece);
            break;
        }
        case 3:
            feed(channel == JOB_CHANNEL_USB ? USB_READ_PIECE : 4096);
            parser.DropConnection();
            break;
        }
    }
    feed(channel == JOB_CHANNEL_USB ? USB_READ_PIECE : 1 << 20);
    g_PrintJobMgr->ClearJob();
    // A log save runs beside the parser and answers through the event loop:
    // it ends with its input.
    while (LogSaveRunning())
        QCoreApplication::processEvents();
    return 0;
}
