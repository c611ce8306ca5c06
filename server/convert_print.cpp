/*
 * Claims a page's print buffer and writes into it. init decodes the page mode, sets the swath
 * height, column count and swath size, derives the per-plane colour offsets from the pen kind,
 * then claims swath bytes times claimSwaths through the shared printer info and zeroes the claim.
 * GetSwathPtr, SetData and SetPrtData check their target against m_total_bytes before they hand
 * the write to SetFieldBits or WritePixel. Until init succeeds m_PrtData stays null, so these
 * methods write nothing. The destructor gives back the buffer index only if a claim was made.
 */
#include "convert_print.h"

#include "nozzle_table.h"
#include "shared_printer_info.h"

#include <QDebug>

#include <cstring>

CConvertPrint::~CConvertPrint()
{
    // A failed or missing init leaves m_PrtData null and m_buf_idx at -1, so no index is released
    // then.
    if (m_PrtData != nullptr && g_SharedPrinterInfo != nullptr)
        g_SharedPrinterInfo->ReleasePageBuffer(m_buf_idx);
}

int CConvertPrint::init(const CPageMode &mode, int claimSwaths, int rows, ClaimWait wait)
{
    m_mode = mode;
    const page_mode m = mode.Decoded();
    const int penKind = g_SharedPrinterInfo->m_pPrinter->pen.param2;
    const int recordBytes = m.draft ? RECORD_BYTES_DRAFT : RECORD_BYTES;
    int a, b;
    if (m.wide) {
        m_swath_height = m.dpi600 ? PS_SWATH_HEIGHT_600 : PS_SWATH_HEIGHT_300;
        m_columns = SWATH_COLUMNS_600;
        m_swath_bytes = m_columns * recordBytes;
        a = ColourOffset600(penKind);
    } else {
        m_swath_height = PS_SWATH_HEIGHT_300;
        m_columns = SWATH_COLUMNS_300;
        m_swath_bytes = m_columns * recordBytes;
        a = ColourOffset300(penKind);
    }
    // Forward passes place planes 0, 1 and 2 at 0, a and 2a, and reverse passes mirror that order.
    // With a = 10, the forward table is {0, 10, 20} and the reverse table is {20, 10, 0}.
    b = 2 * a;
    m_fwd_offset[0] = 0;
    m_fwd_offset[1] = a;
    m_fwd_offset[2] = b;
    m_rev_offset[0] = b;
    m_rev_offset[1] = a;
    m_rev_offset[2] = 0;

    // The product is taken in 64 bits. Zero or negative claimSwaths, or a zero swath size, gives
    // total <= 0 and is refused, as is a claim larger than the print area.
    const qint64 total = qint64(m_swath_bytes) * claimSwaths;
    if (total <= 0 || total > PI_PRINT_AREA_SIZE) {
        qDebug("[RIR][ERROR]%s: page of %lld bytes cannot be claimed", __FUNCTION__,
               static_cast<long long>(total));
        return -1;
    }
    m_total_bytes = static_cast<qint32>(total);
    int index = -1;
    m_PrtData = g_SharedPrinterInfo->GetPrinterBufferAddr(static_cast<quint32>(m_total_bytes), &index,
                                                          claimSwaths, rows,
                                                          true, wait);
    if (m_PrtData == nullptr)
        return -1;
    // Clears the whole claim, so any position never written stays zero.
    std::memset(m_PrtData, 0, static_cast<size_t>(m_total_bytes));
    // The index is kept only after a successful claim; the destructor releases it by this value.
    m_buf_idx = index;
    return index;
}

quint8 *CConvertPrint::GetSwathPtr(int swath)
{
    if (m_PrtData == nullptr) {
        qDebug("[RIR][ERROR]%s: FATAL Error m_PrtData is NULL!!", __FUNCTION__);
        return nullptr;
    }
    // The swath has to end inside the claim. With 100-byte swaths and a 300-byte claim, swath 2
    // ends at byte 300 and passes, but swath 3 returns null.
    if (swath < 0 || qint64(swath + 1) * m_swath_bytes > m_total_bytes)
        return nullptr;
    return m_PrtData + qint64(swath) * m_swath_bytes;
}

void CConvertPrint::SetData(quint8 *base, int swath, int row, int plane, int field, bool reverse)
{
    quint8 *start = GetSwathPtr(swath);
    // base has to fall inside that one swath. The swath's end also goes to SetFieldBits as its
    // write limit.
    if (start == nullptr || base < start || base >= start + m_swath_bytes)
        return;
    const bool pairing600 = m_mode.Decoded().wide;
    // A reverse pass takes the plane's offset from the mirrored table.
    const qint32 *table = reverse ? m_rev_offset : m_fwd_offset;
    SetFieldBits(base, row, plane, field, reverse, pairing600, m_mode.Decoded().draft,
                 table[plane], start + m_swath_bytes);
}

void CConvertPrint::SetPrtData(int row, int x, quint8 code1, quint8 code0, quint8 code2)
{
    // The swath a row falls in is row divided by the swath height. With a height of 171, row 400
    // is in swath 2, which needs a claim of at least 3 swaths.
    if (m_PrtData == nullptr || row < 0)
        return;
    // Rows beyond the claim have no swath to go to.
    if (qint64(row / m_swath_height + 1) * m_swath_bytes > m_total_bytes)
        return;
    // WritePixel gets the whole buffer and both offset tables, and uses the page's dpi, quality
    // and direction modes to place the pixel.
    WritePixel(m_PrtData, row, x, code1, code0, code2, m_mode.m_dpi_mode, m_mode.Decoded().draft,
               m_mode.m_high_quality, m_mode.m_direction_mode, m_fwd_offset, m_rev_offset);
}
