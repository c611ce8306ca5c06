// server_halftone.h - the print server's own page pipeline, run in this
// process on a page, for comparing a printed piece with what the server
// meant to print: the colour conversion, the halftoning and the sharing of
// the overlap rows, over a fake driver in a root of its own (with our ICC
// profiles), with the QA block and pen that the printer had.
//
// The sharing draws from a random source, so the drop codes are not those
// of any other run of the same page; what they add up to over an area is.
#pragma once

#include "enc_pwm_io_worker.h"
#include "fake_enc_pwm_peer.h"
#include "icc_root.h"
#include "image_print_thread.h"
#include "page_settings.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "tavo_test_support.h"

#include <QByteArray>

#include <cstring>
#include <memory>
#include <vector>

struct ServerHalftone {
    int width = 0;              // pixels
    int swathRows = 0;          // S: image rows per swath
    int step = 0;               // T: image rows between swath starts
    int rows = 0;               // rows of all swaths together
    int swaths = 0;
    int channelOrder = 0;
    bool high300 = false;       // 300 dpi high quality: a pixel is 2 x 2 dots
    int overlap = 0;            // P
    int dpiMode = 0;
    // drop codes, 3 per pixel, swath by swath: row r of swath k is image
    // row k x T + r (the last swath may be shorter)
    std::vector<quint8> codes;

    const quint8 *code(int swath, int row, int x) const
    {
        return codes.data() + ((size_t(swath) * size_t(swathRows) + size_t(row)) * size_t(width) + size_t(x)) * 3;
    }
    // Which code byte each ink takes (cyan, magenta, yellow), as the writer
    // of the print buffer picks them by the pen's channel order.
    int pick(int ink) const
    {
        static const int kOrder[3][3] = {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}};
        return kOrder[channelOrder == 0 ? 0 : channelOrder == 3 ? 2 : 1][ink];
    }
};

// The page's drop codes as printcored makes them for pixels (the rows as
// they travel) under header, with the printer's QA block and pen, the local
// LUT on and the direction mode given. Empty codes when the page was not
// converted.
inline ServerHalftone RunServerHalftone(const QByteArray &pixels, const _ImagePrintHeader_ &header,
                                        const qa_block &qa, quint8 channelOrder, quint8 penKind,
                                        int directionMode)
{
    ServerHalftone out;
    CTempRoot root;
    g_AppConfig = settings_app();
    delete g_SharedPrinterInfo;
    g_SharedPrinterInfo = new CSharedPrinterInfo();
    root.mkdir("/dev");
    root.mkdir("/opt/prj");
    InstallIccProfiles(root);
    CFakeEncPwmPeer peer;
    if (!peer.listen(root.file("/dev/enc-pwm"))
        || !g_PwmIoWorker.EncPwmIOInit(QStringLiteral(ENC_PWM_DEVICE_PATH)))
        return out;
    g_AppConfig.m_iLocalLutEn = 1;
    g_AppConfig.m_iDirectionMode = directionMode;
    printer_info *block = g_SharedPrinterInfo->m_pPrinter;
    block->qa = qa;
    block->pen.param1 = channelOrder;
    block->pen.param2 = penKind;
    block->status.print_selected = 0;

    std::vector<quint8> bytes(pixels.begin(), pixels.end());
    {
        std::unique_ptr<CPageSettings> page(new CPageSettings(bytes.data(), header, false, false));
        std::unique_ptr<CImagePrintThread> converter(new CImagePrintThread());
        if (page->PrintBuffer()) {
            converter->StartConvert(page.get());
            out.width = converter->m_iImageWidth;
            out.swathRows = converter->m_dpi_mode == 1 ? PS_SWATH_HEIGHT_600 : PS_SWATH_HEIGHT_300;
            out.step = out.swathRows - converter->m_seamless_val;
            out.rows = converter->m_iExtendedRows;
            out.swaths = (out.rows + out.swathRows - 1) / out.swathRows;
            out.channelOrder = channelOrder;
            out.high300 = converter->m_high_quality && !converter->m_dpi_mode;
            out.overlap = converter->m_seamless_val;
            out.dpiMode = converter->m_dpi_mode;
            const size_t n = size_t(out.rows) * size_t(out.width) * 3;
            if (out.width > 0 && n <= converter->m_DropBufSize)
                out.codes.assign(converter->m_pDropBuf, converter->m_pDropBuf + n);
        }
    }
    g_PwmIoWorker.EncPwmIOInit(QStringLiteral("/dev/no-such-device"));
    delete g_SharedPrinterInfo;
    g_SharedPrinterInfo = new CSharedPrinterInfo();
    return out;
}
