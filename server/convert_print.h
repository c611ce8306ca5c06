// convert_print.h - a page's print buffer: its claim and the member twins of
// set_data and set_prt_data that take the mode from the page.
#ifndef TAVOLIN_CONVERT_PRINT_H
#define TAVOLIN_CONVERT_PRINT_H

#include <QtGlobal>

#include "page_print_mode.h"
#include "shared_printer_info.h"

class CConvertPrint
{
public:
    CConvertPrint() = default;
    ~CConvertPrint();   // lets go of the claimed buffer
    CConvertPrint(const CConvertPrint &) = delete;
    CConvertPrint &operator=(const CConvertPrint &) = delete;

    // Sets up the geometry from the page's mode, claims swath bytes x
    // claimSwaths in the print area for a page of rows rows and clears it
    // (waiting for the buffer as wait allows); returns the buffer's index.
    // Leaves m_PrtData null and returns -1 when the claim fails. The
    // buffer stays held for the page until this object is gone, also when
    // the driver lets it go earlier.
    int init(const CPageMode &mode, int claimSwaths, int rows, ClaimWait wait = CLAIM_WAITS);
    // Start of swath `swath` in the buffer, or null when nothing is claimed
    // or the swath lies beyond the claim.
    quint8 *GetSwathPtr(int swath);
    // set_data with the page's dpi and nozzle mode; swath is the swath the
    // record at base belongs to.
    void SetData(quint8 *base, int swath, int row, int plane, int field, bool reverse);
    // set_prt_data into the claimed buffer with the page's mode.
    void SetPrtData(int row, int x, quint8 code1, quint8 code0, quint8 code2);

    // Fields, in this order.
    qint32 m_swath_bytes = 0;
    qint32 m_swath_height = 0;          // 171 or 342
    qint32 m_columns = 0;               // 1312 or 2624
    CPageMode m_mode;                   // the page's
    qint32 m_fwd_offset[3] = {0, 0, 0}; // colour offsets by plane
    qint32 m_rev_offset[3] = {0, 0, 0};
    quint8 *m_PrtData = nullptr;        // the claimed buffer
    qint32 m_total_bytes = 0;           // swath bytes x the swaths claimed
    qint32 m_buf_idx = -1;              // the claimed buffer index
};

#endif  // TAVOLIN_CONVERT_PRINT_H
