// How often the hardware record is written while a job prints, and that no
// write syncs every file system of the machine.
#include "driver_block_fixture.h"
#include "job_parser_globals.h"
#include "printer_status.h"
#include "protocol_ink.h"
#include "syscall_seam.h"

#include <sys/stat.h>

namespace {

using RecordWrites = DriverBlockTest;

// The file's identity: every write makes a new file.
ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A job of 30 copies printed one copy at a time, the drop counts moving all
// the while: the record is written as the job starts and once for every
// copy the driver counts (before its piece is cut: a kill of everything
// then leaves no piece uncounted), not for the drop counts' moves.
TEST_F(RecordWrites, AJobIsRecordedAtItsStartAndAtEveryCopyCounted)
{
    openDriver();
    CPrinterStatus status;
    printer_info *b = block();
    b->pen.pen_id = 0x22;
    b->status.state = PRT_READY;
    status.update_printer_status();
    const QString file = m_Root.file(HW_INFO_PATH);
    const int syncs = seam::SyncCalls();

    g_iJobStartCnt = qint32(b->status.printed_pages);
    g_iJobCurrentCnt = 30;
    b->status.state = PRT_PRINTING;
    QList<quint32> recorded;    // printed pages in each record written
    ino_t last = inodeOf(file);
    const auto tick = [&] {
        status.update_printer_status();
        status.RecordProgress();
        const ino_t now = inodeOf(file);
        if (now != last) {
            _HwInfoRecord_ r;
            std::memcpy(&r, m_Root.read(HW_INFO_PATH).constData(), sizeof(r));
            recorded << r.PrintedPages;
        }
        last = now;
    };
    tick();
    for (int copy = 1; copy <= 30; ++copy) {
        b->status.printed_pages += 1;
        b->status.drop_total[INK_C] += 1000;
        tick();
    }
    b->status.state = PRT_READY;
    tick();
    QList<quint32> everyCopy;
    for (quint32 copy = 0; copy <= 30; ++copy)
        everyCopy << copy;
    EXPECT_EQ(recorded, everyCopy);
    EXPECT_EQ(seam::SyncCalls(), syncs);
    g_iJobCurrentCnt = 0;
    g_iJobStartCnt = 0;
}

}  // namespace
