// page_fixture.h - pages built over a fake driver: a root, the device client
// on the fake peer (so print buffers can be claimed in its region) and
// helpers that make a page of a given size and colour.
#ifndef TAVOLIN_PAGE_FIXTURE_H
#define TAVOLIN_PAGE_FIXTURE_H

#include "driver_block_fixture.h"
#include "job_parser_globals.h"
#include "page_settings.h"
#include "protocol.h"

#include <QColor>

#include <cstring>
#include <memory>
#include <vector>

class PageTest : public DriverBlockTest
{
protected:
    void SetUp() override
    {
        DriverBlockTest::SetUp();
        g_bStopPrint = 0;
        g_iAlignModeEnabled = 0;
        openDriver();
    }
    void TearDown() override
    {
        m_Pages.clear();
        g_bStopPrint = 0;
        DriverBlockTest::TearDown();
    }

    static _ImagePrintHeader_ header(quint32 width, quint32 height, quint32 quality = 4)
    {
        _ImagePrintHeader_ h;
        std::memset(&h, 0, sizeof(h));
        h.HeaderSize = IMAGE_HEADER_SIZE;
        h.Width = width;
        h.Height = height;
        h.Size = quint32(ImageRowBytes(width) * height);
        h.CopyCount = 1;
        h.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
        h.PrintQuality = quality;
        return h;
    }

    // A page of one grey level; the driver is taken to have printed every
    // earlier page and the print server to be done with it, so the claim
    // never waits.
    CPageSettings *page(const _ImagePrintHeader_ &h, bool local = false, quint8 grey = 0, bool convertOnly = false)
    {
        block()->status.print_selected = 0;
        for (const auto &earlier : m_Pages)
            g_SharedPrinterInfo->ReleasePageBuffer(earlier->BufferIndex());
        m_Pixels.emplace_back(h.Size, grey);
        m_Pages.emplace_back(new CPageSettings(m_Pixels.back().data(), h, local, convertOnly));
        return m_Pages.back().get();
    }

    quint8 *printArea() const { return m_Peer.region() + PI_PRINT_AREA_OFFSET; }

    // Whether row y of the image is white in every pixel.
    static bool whiteRow(const QImage &image, int y)
    {
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return false;
        return true;
    }

    std::vector<std::vector<quint8>> m_Pixels;      // outlive the pages over them
    std::vector<std::unique_ptr<CPageSettings>> m_Pages;
};

#endif  // TAVOLIN_PAGE_FIXTURE_H
