#include "convert_print.h"

#include "nozzle_table.h"
#include "page_settings.h"
#include "shared_printer_info.h"

#include <QDebug>

#include <cstring>

CConvertPrint::~CConvertPrint()
{
    if (m_PrtData != nullptr && g_SharedPrinterInfo != nullptr)
        g_SharedPrinterInfo->ReleasePageBuffer(m_buf_idx);
}

void CConvertPrint::init(CPageSettings *page, ClaimWait wait)
{
    m_pPage = page;
    const page_mode mode = page_mode_decode(quint32(page->m_dpi_mode), quint32(page->m_nozzle_mode));
    const int high = page->m_high_quality;
    const int penKind = g_SharedPrinterInfo->m_pPrinter->pen.param2;
    const int recordBytes = mode.draft ? RECORD_BYTES_DRAFT : RECORD_BYTES;
    int a, b;
    if (mode.dpi600 || high) {
        m_swath_height = mode.dpi600 ? PS_SWATH_HEIGHT_600 : PS_SWATH_HEIGHT_300;
        m_columns = SWATH_COLUMNS_600;
        m_swath_bytes = m_columns * recordBytes;
        a = ColourOffset600(penKind);
    } else {
        m_swath_height = PS_SWATH_HEIGHT_300;
        m_columns = SWATH_COLUMNS_300;
        m_swath_bytes = m_columns * recordBytes;
        a = ColourOffset300(penKind);
    }
    b = 2 * a;
    m_fwd_offset[0] = 0;
    m_fwd_offset[1] = a;
    m_fwd_offset[2] = b;
    m_rev_offset[0] = b;
    m_rev_offset[1] = a;
    m_rev_offset[2] = 0;

    const qint64 total = qint64(m_swath_bytes) * page->m_claim_swaths;
    if (total <= 0 || total > PI_PRINT_AREA_SIZE) {
        qDebug("[RIR][ERROR]%s: page of %lld bytes cannot be claimed", __FUNCTION__,
               static_cast<long long>(total));
        return;
    }
    m_total_bytes = static_cast<qint32>(total);
    int index = -1;
    m_PrtData = g_SharedPrinterInfo->GetPrinterBufferAddr(static_cast<quint32>(m_total_bytes), &index,
                                                          page->m_claim_swaths, page->m_extend_height,
                                                          true, wait);
    if (m_PrtData == nullptr)
        return;
    std::memset(m_PrtData, 0, static_cast<size_t>(m_total_bytes));
    m_buf_idx = index;
    page->m_buf_num = index;
}

quint8 *CConvertPrint::GetSwathPtr(int swath)
{
    if (m_PrtData == nullptr) {
        qDebug("[RIR][ERROR]%s: FATAL Error m_PrtData is NULL!!", __FUNCTION__);
        return nullptr;
    }
    if (swath < 0 || qint64(swath + 1) * m_swath_bytes > m_total_bytes)
        return nullptr;
    return m_PrtData + qint64(swath) * m_swath_bytes;
}

void CConvertPrint::SetData(quint8 *base, int swath, int row, int plane, int field, bool reverse)
{
    quint8 *start = GetSwathPtr(swath);
    if (start == nullptr || base < start || base >= start + m_swath_bytes)
        return;
    const page_mode mode = page_mode_decode(quint32(m_pPage->m_dpi_mode), quint32(m_pPage->m_nozzle_mode));
    const bool pairing600 = mode.dpi600 || m_pPage->m_high_quality;
    const qint32 *table = reverse ? m_rev_offset : m_fwd_offset;
    SetFieldBits(base, row, plane, field, reverse, pairing600, mode.draft, table[plane], start + m_swath_bytes);
}

void CConvertPrint::SetPrtData(int row, int x, quint8 code1, quint8 code0, quint8 code2)
{
    if (m_PrtData == nullptr || row < 0)
        return;
    // Rows beyond the claim have no swath to go to.
    if (qint64(row / m_swath_height + 1) * m_swath_bytes > m_total_bytes)
        return;
    const page_mode mode = page_mode_decode(quint32(m_pPage->m_dpi_mode), quint32(m_pPage->m_nozzle_mode));
    WritePixel(m_PrtData, row, x, code1, code0, code2, m_pPage->m_dpi_mode, mode.draft, m_pPage->m_high_quality,
               m_pPage->m_direction_mode, m_fwd_offset, m_rev_offset);
}
