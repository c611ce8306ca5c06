// The panel link's reply parser (CTavoPrinter): frames and their resync,
// the replies copied into the mirror, the Wi-Fi record after reply 13 and
// the debug capture after device reply 14, under the reply widths of a
// profile that may be shorter or longer than the records.
//
// Input: byte 0 odd takes a profile of 13 widths from the next 13 bytes
// (signed), even the program's own; then steps, each starting with a byte
// whose value modulo 3 is
//   0 frame: command (u16), Length (u8), n (u8), n body bytes; the magic
//     words come from the target
//   1 raw:   n (u16), n bytes, as the Wi-Fi record or a capture
//   2 parse: what was received so far is parsed, turn by turn
// and everything received is parsed at the end. The link thread is never
// started: the target takes its turns.
#include "fuzz_support.h"

#include "ctavoprinter.h"
#include "protocol.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    FuzzQuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CFuzzInput in(data, size);
    CTavoLinkProfile profile;
    if (in.u8() & 1) {
        for (int *width : {&profile.StatusBytes, &profile.IfSettingsBytes, &profile.WifiExtraBytes,
                           &profile.PrinterSettingsBytes, &profile.MediaInfoBytes, &profile.JobStatusBytes,
                           &profile.FwVersionBytes, &profile.PenDataBytes, &profile.MotorParamBytes,
                           &profile.DebugCntBytes, &profile.SensorBytes, &profile.PenTempBytes,
                           &profile.PositionInfoBytes})
            *width = int8_t(in.u8()) * 5;
    }
    CTavoPrinter link(nullptr, profile);

    auto parse = [&link] {
        // Each turn takes at least one byte; the bound only guards the target.
        for (int turn = 0; turn < 1 << 16 && link.ParseReceived(); ++turn) {
        }
    };
    while (!in.empty()) {
        switch (in.u8() % 3) {
        case 0: {
            const uint32_t command = in.u16();
            const uint32_t length = in.u8();
            _VorelPacketT frame = MakePacket(command, length);
            const QByteArray body = in.bytes(in.u8());
            SetPacketBody(&frame, body.constData(), body.size());
            link.parser_add(QByteArray(reinterpret_cast<const char *>(&frame), PACKET_SIZE));
            break;
        }
        case 1:
            link.parser_add(in.bytes(in.u16()));
            break;
        case 2:
            parse();
            break;
        }
    }
    parse();
    // What the screens read back.
    (void)link.FwVersionText();
    (void)link.Mirror(&CTavoMirror::m_WiFiSettings);
    return 0;
}
