// Printer status: the state bytes from the error bits, ink empty by count,
// the near-empty roll, pen changes and the two bookkeeping files.
#include "printer_status.h"
#include "driver_block_fixture.h"

#include "job_parser.h"
#include "job_parser_globals.h"
#include "protocol_ink.h"

#include <QFile>

#include <array>
#include <cstring>
#include <vector>

namespace {

// The drop count that calc_ink_percentage reports as `percent` left.
quint32 dropsFor(int percent)
{
    return quint32(100 - percent) * INK_DROPS_PER_PERCENT;
}

QByteArray dropRecord(quint32 id, quint32 c, quint32 m, quint32 y, quint32 flag)
{
    const _InkDropRecord_ r{id, c, m, y, flag};
    return QByteArray(reinterpret_cast<const char *>(&r), sizeof(r));
}

std::vector<_InkDropRecord_> dropRecords(const QByteArray &file)
{
    std::vector<_InkDropRecord_> out(size_t(file.size()) / sizeof(_InkDropRecord_));
    if (!out.empty())
        std::memcpy(out.data(), file.constData(), out.size() * sizeof(_InkDropRecord_));
    return out;
}

struct ErrorBitCase {
    quint32 errors;
    quint8 stateIn;
    int vendor;
    quint8 paper;
    quint8 ink;
    quint8 stateOut;
};

class PrinterStatusTest : public DriverBlockTest
{
protected:
    void SetUp() override
    {
        DriverBlockTest::SetUp();
        openDriver();
    }

    QByteArray dropFile() const { return m_Root.read(INK_DROP_DATA_PATH); }

    CPrinterStatus m_Status;
};

TEST_F(PrinterStatusTest, StateBytesFollowTheErrorBits)
{
    const ErrorBitCase cases[] = {
        // paper: the first of jam, load, eject, empty wins
        {ERR_JAM | ERR_PAPER_EMPTY, PRT_READY, 0, PAPER_STATE_JAM, INK_STATE_NORMAL, PRT_ERROR},
        {ERR_PAPER_LOAD | ERR_PAPER_EMPTY, PRT_READY, 0, PAPER_STATE_LOAD_ERR, INK_STATE_NORMAL, PRT_ERROR},
        {ERR_PAPER_EJECT, PRT_READY, 0, PAPER_STATE_EJECT_ERR, INK_STATE_NORMAL, PRT_ERROR},
        {ERR_PAPER_EMPTY, PRT_READY, 0, PAPER_STATE_EMPTY, INK_STATE_NORMAL, PRT_ERROR},
        // pen faults name the ink state and leave the printer state alone
        {ERR_NO_PEN | ERR_INK_EMPTY, PRT_READY, 0, PAPER_STATE_NORMAL, INK_STATE_NO_PEN, PRT_READY},
        {ERR_NO_PEN | ERR_PEN_REJECTED, PRT_PRINTING, 0, PAPER_STATE_NORMAL, INK_STATE_NO_PEN, PRT_PRINTING},
        {ERR_PEN_REJECTED, PRT_READY, 0, PAPER_STATE_NORMAL, INK_STATE_REJECTED, PRT_READY},
        {ERR_INK_EMPTY, PRT_READY, 0, PAPER_STATE_NORMAL, INK_STATE_EMPTY, PRT_READY},
        {ERR_PEN_COMM, PRT_NOT_READY, 0, PAPER_STATE_NORMAL, INK_STATE_PEN_COMM, PRT_NOT_READY},
        {ERR_JAM | ERR_NO_PEN, PRT_READY, 0, PAPER_STATE_JAM, INK_STATE_NO_PEN, PRT_READY},
        // other errors make an error state, except while measuring or checking
        {ERR_COVER_OPEN, PRT_CHECKING, 0, PAPER_STATE_NORMAL, INK_STATE_NORMAL, PRT_CHECKING},
        {ERR_COVER_OPEN, PRT_MEASURING, 0, PAPER_STATE_NORMAL, INK_STATE_NORMAL, PRT_MEASURING},
        {ERR_COVER_OPEN, PRT_PRINTING, 0, PAPER_STATE_NORMAL, INK_STATE_NORMAL, PRT_ERROR},
        {ERR_CARRIAGE, PRT_NOT_READY, 0, PAPER_STATE_NORMAL, INK_STATE_NORMAL, PRT_ERROR},
        // no errors: not ready and error become ready, other states stay
        {0, PRT_ERROR, 0, PAPER_STATE_NORMAL, INK_STATE_NORMAL, PRT_READY},
        {0, PRT_NOT_READY, 0, PAPER_STATE_NORMAL, INK_STATE_NORMAL, PRT_READY},
        {0, PRT_PRINTING, 0, PAPER_STATE_NORMAL, INK_STATE_NORMAL, PRT_PRINTING},
        {0, PRT_CHECKING, 0, PAPER_STATE_NORMAL, INK_STATE_NORMAL, PRT_CHECKING},
        // the ballot edition does not leave an error state here
        {0, PRT_ERROR, VENDOR_QAL_VOTE, PAPER_STATE_NORMAL, INK_STATE_NORMAL, PRT_ERROR},
        {0, PRT_NOT_READY, VENDOR_QAL_VOTE, PAPER_STATE_NORMAL, INK_STATE_NORMAL, PRT_NOT_READY},
    };
    for (const ErrorBitCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "errors " << std::hex << c.errors << std::dec
                                        << " state " << int(c.stateIn) << " vendor " << c.vendor);
        g_AppConfig.m_iVendor = c.vendor;
        block()->status.error_code_bits = c.errors;
        block()->status.state = c.stateIn;
        block()->status.paper_state = 99;
        block()->status.ink_state = 99;
        m_Log.clear();
        m_Status.status_update_from_error_bit(block());
        EXPECT_EQ(block()->status.paper_state, c.paper);
        EXPECT_EQ(block()->status.ink_state, c.ink);
        EXPECT_EQ(block()->status.state, c.stateOut);
        const bool promoted = c.stateIn != PRT_READY && c.stateOut == PRT_READY;
        EXPECT_EQ(m_Log.contains(QStringLiteral("-> PRT_READY(1)")), promoted);
    }
}

TEST_F(PrinterStatusTest, ErrorCodeChangesAreLoggedOnce)
{
    block()->status.error_code_bits = ERR_JAM;
    m_Status.status_update_from_error_bit(block());
    m_Status.status_update_from_error_bit(block());
    block()->status.error_code_bits = 0;
    m_Status.status_update_from_error_bit(block());
    const QStringList lines = m_Log.lines().filter(QStringLiteral("Error Code changed"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("0 -> 10")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("10 -> 0")));
}

TEST(PrinterStatusPrivateBlock, APrinterWithoutDriverNeverBecomesReady)
{
    CTempRoot root;
    delete g_SharedPrinterInfo;
    g_SharedPrinterInfo = new CSharedPrinterInfo();
    ASSERT_TRUE(g_SharedPrinterInfo->IsPrivateBlock());
    g_AppConfig = settings_app();
    CPrinterStatus status;
    printer_info *p = g_SharedPrinterInfo->m_pPrinter;

    for (int tick = 0; tick < 3; ++tick)
        status.update_printer_status();
    EXPECT_EQ(p->status.state, PRT_NOT_READY);
    EXPECT_EQ(p->status.ink_state, INK_STATE_NORMAL);
    EXPECT_EQ(p->status.paper_state, PAPER_STATE_NORMAL);

    p->status.state = PRT_ERROR;
    status.status_update_from_error_bit(p);
    EXPECT_EQ(p->status.state, PRT_ERROR);
}

TEST_F(PrinterStatusTest, InkRunsOutByCountAsTheEditionSays)
{
    struct Case {
        int vendor;
        int c, m, y;
        bool empty;
        const char *log;
    } const cases[] = {
        {VENDOR_QAL_VOTE, 9, 50, 50, true, "Printer INK EMPTY\n"},
        {0, 9, 50, 50, false, nullptr},
        {0, 50, 50, 0, true, "Printer INK EMPTY(ZERO)"},
        {VENDOR_QAL_VOTE, 0, 50, 50, true, "Printer INK EMPTY\n"},
        {VENDOR_QAL_VOTE, 10, 10, 10, false, nullptr},
        {4, 50, 0, 50, true, "Printer INK EMPTY(ZERO)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "vendor " << c.vendor << " " << c.c << "/" << c.m
                                        << "/" << c.y);
        CPrinterStatus status;
        g_AppConfig.m_iVendor = c.vendor;
        block()->status.error_code_bits = 0;
        block()->status.state = PRT_READY;
        block()->status.drop_total[INK_C] = dropsFor(c.c);
        block()->status.drop_total[INK_M] = dropsFor(c.m);
        block()->status.drop_total[INK_Y] = dropsFor(c.y);
        m_Log.clear();
        status.update_printer_status();
        EXPECT_EQ(block()->status.ink_state, c.empty ? INK_STATE_EMPTY : INK_STATE_NORMAL);
        EXPECT_EQ(block()->status.state, c.empty ? PRT_ERROR : PRT_READY);
        EXPECT_EQ(bool(block()->status.error_code_bits & ERR_INK_EMPTY), c.empty);
        if (c.log) {
            EXPECT_TRUE(m_Log.contains(QString::fromLatin1(c.log)));
        }

        // Latched through the error bit: the next tick keeps it empty.
        if (c.empty) {
            block()->status.drop_total[INK_C] = 0;
            block()->status.drop_total[INK_M] = 0;
            block()->status.drop_total[INK_Y] = 0;
            status.update_printer_status();
            EXPECT_EQ(block()->status.ink_state, INK_STATE_EMPTY);
            EXPECT_EQ(block()->status.state, PRT_ERROR);
        }
    }
}

TEST_F(PrinterStatusTest, AnEmptyInkStateTakesTheReadyPrinterToError)
{
    // Ink state 2 from the error bits leaves the state alone in the
    // derivation; the step after it turns a ready printer into an error.
    block()->status.error_code_bits = ERR_INK_EMPTY;
    block()->status.state = PRT_READY;
    m_Status.update_printer_status();
    EXPECT_EQ(block()->status.state, PRT_ERROR);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("Printer Empty Ink")));
}

TEST_F(PrinterStatusTest, NearlyEmptyRollFollowsTheEditionsLimit)
{
    struct Case {
        int vendor;
        quint8 qaLimit;
        quint32 rollLow;
        quint32 errors;
        quint8 paper;
    } const cases[] = {
        {0, 0, 22001, 0, PAPER_STATE_NEAR_END},
        {0, 0, 22000, 0, PAPER_STATE_NORMAL},
        {0, 15, 22000, 0, PAPER_STATE_NORMAL},              // QA byte 110 is the ballot's only
        {0, 0, 30000, ERR_JAM, PAPER_STATE_JAM},           // a paper error stays
        {VENDOR_QAL_VOTE, 15, 15001, 0, PAPER_STATE_NEAR_END},
        {VENDOR_QAL_VOTE, 15, 15000, 0, PAPER_STATE_NORMAL},
        {VENDOR_QAL_VOTE, 0, 20001, 0, PAPER_STATE_NEAR_END},
        {VENDOR_QAL_VOTE, 0, 20000, 0, PAPER_STATE_NORMAL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "vendor " << c.vendor << " qa " << int(c.qaLimit)
                                        << " roll_low " << c.rollLow);
        CPrinterStatus status;
        g_AppConfig.m_iVendor = c.vendor;
        block()->qa.qa[QA_VOTE_ROLL_LIMIT] = c.qaLimit;
        block()->status.roll_low = c.rollLow;
        block()->status.error_code_bits = c.errors;
        status.update_printer_status();
        EXPECT_EQ(block()->status.paper_state, c.paper);
    }
}

TEST_F(PrinterStatusTest, ANewPenStartsFromZeroWithItsOwnRecord)
{
    block()->status.drop_total[INK_C] = 5;
    block()->status.drop_total[INK_M] = 6;
    block()->status.drop_total[INK_Y] = 7;
    block()->pen.pen_id = PEN_ID_NEW_PEN;

    m_Status.update_printer_status();

    EXPECT_EQ(block()->pen.pen_id, 0x3FFFFFFFu);
    EXPECT_EQ(block()->status.drop_total[INK_C], 0u);
    EXPECT_EQ(block()->status.drop_total[INK_M], 0u);
    EXPECT_EQ(block()->status.drop_total[INK_Y], 0u);
    EXPECT_EQ(block()->status.new_pen, 1u);
    EXPECT_EQ(dropFile(), dropRecord(0x3FFFFFFF, 0, 0, 0, 1));
    EXPECT_TRUE(m_Log.contains(QStringLiteral("QTSERVER:NEW PEN hp pen changed:0,bfffffff")));

    // The stored id is the pen from now on: no second change.
    m_Log.clear();
    m_Status.update_printer_status();
    EXPECT_FALSE(m_Log.contains(QStringLiteral("Pen Changed")));
    EXPECT_FALSE(m_Log.contains(QStringLiteral("NEW PEN")));
}

TEST_F(PrinterStatusTest, AnUnknownPenStartsFromItsGaugesAndIsServiced)
{
    // 3, 0 and 1 bits among bits 0..9; bits above 9 do not count.
    block()->pen.gauge_c = 0x007 | 0x400;
    block()->pen.gauge_m = 0xC00;
    block()->pen.gauge_y = 0x200;
    block()->pen.pen_id = 0x1234;

    m_Status.update_printer_status();

    EXPECT_EQ(block()->status.drop_total[INK_C], 3u * 153000000u);
    EXPECT_EQ(block()->status.drop_total[INK_M], 0u);
    EXPECT_EQ(block()->status.drop_total[INK_Y], 153000000u);
    EXPECT_EQ(block()->status.new_pen, 0u);
    EXPECT_EQ(dropFile(), dropRecord(0x1234, 3u * 153000000u, 0, 153000000u, 0));
    EXPECT_TRUE(m_Log.contains(QStringLiteral("New Pen Installed")));
    EXPECT_TRUE(m_Log.contains(QStringLiteral("Guage : 407 -> level 3")));
    // Servicing with mode 1, and no status-check request for a new pen.
    const QList<QByteArray> sent = m_Peer.writes();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(quint8(sent[0][7]), PWMCMD_SVC_SERVICING);
    EXPECT_EQ(quint8(sent[0][8]), 1);
}

TEST_F(PrinterStatusTest, AKnownPenGetsItsCountsBack)
{
    m_Root.write(INK_DROP_DATA_PATH, dropRecord(0x11, 1, 2, 3, 0) + dropRecord(0x22, 400, 500, 600, 1)
                                         + dropRecord(0x33, 7, 8, 9, 0));
    block()->pen.pen_id = 0x22;

    m_Status.update_printer_status();

    EXPECT_EQ(block()->status.drop_total[INK_C], 400u);
    EXPECT_EQ(block()->status.drop_total[INK_M], 500u);
    EXPECT_EQ(block()->status.drop_total[INK_Y], 600u);
    EXPECT_EQ(block()->status.new_pen, 1u);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("Load Installed Pen Information! c_drop_cnt = 400")));
    // A known pen is checked by the driver, not serviced.
    EXPECT_EQ(recordCodes(), QList<int>{PWMCMD_STATUS_CHECK});
}

TEST_F(PrinterStatusTest, AKnownPenThatIsUsedUpIsEmptyAtOnce)
{
    m_Root.write(INK_DROP_DATA_PATH, dropRecord(0x22, 1800000001u, 0, 0, 0));
    block()->pen.pen_id = 0x22;
    block()->status.state = PRT_READY;

    m_Status.update_printer_status();

    EXPECT_EQ(block()->status.ink_state, INK_STATE_EMPTY);
    EXPECT_EQ(block()->status.state, PRT_ERROR);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("LOAD INK EMPTY")));
    EXPECT_TRUE(recordCodes().isEmpty());
}

TEST_F(PrinterStatusTest, RemovingThePenForgetsItSoItsReturnIsAChange)
{
    m_Root.write(INK_DROP_DATA_PATH, dropRecord(0x22, 100, 200, 300, 0));
    block()->pen.pen_id = 0x22;
    m_Status.update_printer_status();
    block()->status.drop_total[INK_C] = 150;    // printed with it

    block()->pen.pen_id = 0;
    block()->status.error_code_bits = ERR_NO_PEN;
    m_Status.update_printer_status();

    block()->pen.pen_id = 0x22;
    block()->status.error_code_bits = 0;
    block()->status.drop_total[INK_C] = 0;      // what the driver holds after a re-insert
    m_Log.clear();
    m_Status.update_printer_status();
    EXPECT_TRUE(m_Log.contains(QStringLiteral("Pen Changed 0 to 22")));
    EXPECT_EQ(block()->status.drop_total[INK_C], 100u);
}

TEST_F(PrinterStatusTest, TheDropFileKeepsTheTenNewestPens)
{
    QByteArray ten;
    for (quint32 id = 1; id <= 10; ++id)
        ten += dropRecord(id, id * 10, id * 20, id * 30, 0);
    m_Root.write(INK_DROP_DATA_PATH, ten);

    m_Status.SaveInkDropDataVer2(11, 110, 220, 330, 1);
    QByteArray file = dropFile();
    ASSERT_EQ(file.size(), 200);
    EXPECT_EQ(file, ten.mid(20) + dropRecord(11, 110, 220, 330, 1));
    EXPECT_TRUE(m_Log.contains(QStringLiteral("Remove Oldest Data! 1")));

    // A pen already in the file is updated in place; the size stays.
    m_Status.SaveInkDropDataVer2(5, 1, 2, 3, 0);
    file = dropFile();
    ASSERT_EQ(file.size(), 200);
    EXPECT_EQ(file.mid(3 * 20, 20), dropRecord(5, 1, 2, 3, 0));
    EXPECT_EQ(dropRecords(file).front().PenId, 2u);
    EXPECT_EQ(dropRecords(file).back().PenId, 11u);
}

TEST_F(PrinterStatusTest, TheDropFileGrowsRecordByRecord)
{
    // Trailing bytes short of a record are not one: the next record is written over them.
    m_Root.write(INK_DROP_DATA_PATH, dropRecord(1, 1, 1, 1, 0) + QByteArray(7, '\x5a'));
    m_Status.SaveInkDropDataVer2(2, 2, 2, 2, 0);
    EXPECT_EQ(dropFile(), dropRecord(1, 1, 1, 1, 0) + dropRecord(2, 2, 2, 2, 0));
    EXPECT_TRUE(m_Log.contains(QStringLiteral("New DropData Added 2")));

    // A file longer than ten records (from the older writer) is cut to ten.
    QByteArray twelve;
    for (quint32 id = 1; id <= 12; ++id)
        twelve += dropRecord(id, 0, 0, 0, 0);
    m_Root.write(INK_DROP_DATA_PATH, twelve);
    m_Status.SaveInkDropDataVer2(13, 0, 0, 0, 0);
    EXPECT_EQ(dropFile(), twelve.mid(3 * 20) + dropRecord(13, 0, 0, 0, 0));

    // Pen id 0 is never saved.
    const QByteArray before = dropFile();
    m_Status.SaveInkDropDataVer2(0, 1, 2, 3, 0);
    EXPECT_EQ(dropFile(), before);
}

TEST_F(PrinterStatusTest, ElevenPensThroughTheTickPushOutTheFirst)
{
    block()->pen.gauge_c = 0x3FF;
    block()->pen.gauge_m = 0x3FF;
    block()->pen.gauge_y = 0x3FF;
    for (quint32 id = 0x100; id < 0x100 + 11; ++id) {
        block()->pen.pen_id = id;
        m_Status.update_printer_status();
    }
    const std::vector<_InkDropRecord_> records = dropRecords(dropFile());
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records.front().PenId, 0x101u);
    EXPECT_EQ(records.back().PenId, 0x10Au);
    EXPECT_EQ(records.back().CyanDrops, 10u * 153000000u);
}

TEST_F(PrinterStatusTest, SavePointsWriteThePenAndTheCounters)
{
    m_Root.write(INK_DROP_DATA_PATH, dropRecord(0x22, 0, 0, 0, 0));
    block()->pen.pen_id = 0x22;
    block()->status.state = PRT_NOT_READY;
    m_Status.update_printer_status();           // ready: its record is written
    EXPECT_EQ(block()->status.state, PRT_READY);
    EXPECT_FALSE(m_Root.exists(HW_INFO_PATH));

    // Printing: counts move, nothing is saved while the last state is ready.
    block()->status.state = PRT_PRINTING;
    block()->status.drop_total[INK_C] = 1000;
    m_Status.update_printer_status();
    EXPECT_EQ(dropFile(), dropRecord(0x22, 0, 0, 0, 0));

    // Every change while printing saves the pen's record; the counters wait
    // for a change of the state (or the page counter's, RecordProgress).
    block()->status.drop_total[INK_C] = 2000;
    block()->status.printed_pages = 77;
    block()->status.roll_low = 5;
    m_Status.update_printer_status();
    EXPECT_EQ(dropFile(), dropRecord(0x22, 2000, 0, 0, 0));
    EXPECT_FALSE(m_Root.exists(HW_INFO_PATH));

    // Nothing changed: nothing saved.
    m_Root.write(INK_DROP_DATA_PATH, QByteArray());
    m_Status.update_printer_status();
    EXPECT_TRUE(dropFile().isEmpty());

    // The cooling pause saves both.
    block()->status.state = PRT_PAUSED_PRINTING;
    m_Status.update_printer_status();
    EXPECT_EQ(dropFile(), dropRecord(0x22, 2000, 0, 0, 0));
    _HwInfoRecord_ hw;
    const QByteArray hwFile = m_Root.read(HW_INFO_PATH);
    ASSERT_EQ(hwFile.size(), HW_INFO_FILE_SIZE);
    std::memcpy(&hw, hwFile.constData(), sizeof(hw));
    EXPECT_EQ(hw.PrintedPages, 77u);
    EXPECT_EQ(hw.RollLow, 5u);
}

TEST_F(PrinterStatusTest, WithoutAPenNothingIsSavedOrRemembered)
{
    block()->status.state = PRT_NOT_READY;
    m_Status.update_printer_status();
    EXPECT_EQ(block()->status.state, PRT_READY);
    EXPECT_FALSE(m_Root.exists(INK_DROP_DATA_PATH));

    // The change to ready was not remembered without a pen, so the pen that
    // shows up now still meets the "ready after not ready" save point.
    m_Root.write(INK_DROP_DATA_PATH, dropRecord(0x22, 100, 200, 300, 0));
    block()->pen.pen_id = 0x22;
    m_Log.clear();
    m_Status.update_printer_status();
    EXPECT_TRUE(m_Log.contains(QStringLiteral("Save Drop Data ID:22:100d,200d,300d:0d")));
    EXPECT_EQ(dropFile(), dropRecord(0x22, 100, 200, 300, 0));
}

// The counters are the driver's: a driver that has counted keeps its own (it
// went on printing while the print server was started again, and the record
// may be behind it); one that has just started takes the record's. A file
// too short for a record is written anew from the block. roll_low alone (the
// roll's end) is no count of the driver's.
TEST_F(PrinterStatusTest, TheCountersAreTheDriversOnceItHasCountedElseTheRecords)
{
    const quint32 words[7] = {0xDEAD, 120, 30, 4, 5000, 6000, 700};
    const QByteArray record = QByteArray(reinterpret_cast<const char *>(words), 28) + "tail";
    const QByteArray shortFile(10, '\x7f');
    using Counters = std::array<quint32, 6>;
    const Counters fromRecord = {120, 30, 4, 5000, 6000, 700};
    const Counters none = {0, 0, 0, 0, 0, 0};
    const Counters driver = {125, 31, 4, 5030, 6030, 0};
    const struct {
        const char *what;
        Counters block;
        QByteArray file;
        Counters expected;
    } cases[] = {
        {"a driver just started, a record", none, record, fromRecord},
        {"a driver just started, a short file", none, shortFile, none},
        {"a driver that counted on, a record behind it", driver, record, driver},
        {"a driver that counted on, a short file", driver, shortFile, driver},
        {"a driver just started past a roll's end", {0, 0, 0, 0, 0, 9}, record, fromRecord},
    };
    const auto counters = [this] {
        const struct status_area &st = block()->status;
        return Counters{st.printed_pages, st.cut_count, st.hw_word, st.paper_length_1, st.paper_length_2, st.roll_low};
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        struct status_area &st = block()->status;
        st.printed_pages = c.block[0];
        st.cut_count = c.block[1];
        st.hw_word = c.block[2];
        st.paper_length_1 = c.block[3];
        st.paper_length_2 = c.block[4];
        st.roll_low = c.block[5];
        m_Root.write(HW_INFO_PATH, c.file);
        g_iJobStartCnt = 99;
        CPrinterStatus status;
        status.loadHwInfo();
        EXPECT_EQ(counters(), c.expected);
        EXPECT_EQ(g_iJobStartCnt.load(), qint32(c.expected[0]));
        if (c.file == shortFile) {
            // the block's counters as a record, no job
            _HwInfoRecord_ r;
            const QByteArray written = m_Root.read(HW_INFO_PATH);
            ASSERT_EQ(written.size(), HW_INFO_FILE_SIZE);
            std::memcpy(&r, written.constData(), sizeof(r));
            EXPECT_EQ(r.Reserved, 0u);
            EXPECT_EQ(r.PrintedPages, c.expected[0]);
            EXPECT_EQ(r.RollLow, c.expected[5]);
        }
    }

    // A save writes the current counters and answers the driver's request.
    block()->status.cut_count = 32;
    block()->status.save_hw_info_request = 1;
    m_Status.saveHwInfo();
    EXPECT_EQ(block()->status.save_hw_info_request, 0);
    const QByteArray saved = m_Root.read(HW_INFO_PATH);
    quint32 out[7];
    std::memcpy(out, saved.constData(), 28);
    EXPECT_EQ(out[2], 32u);
    g_iJobStartCnt = 0;
}

// A job is in the record from the moment a page is queued, and the record
// follows every copy the driver counts. The next print server takes the job
// from it, counted from where the page counter stood as the job began, so
// that its job status follows what the driver prints: over a driver that
// went on printing, the copies it printed since; over one just started, what
// the record holds. A finished job keeps its figures. The whole counts
// follow the record (a page may ask for 65535 copies); a record of an
// earlier server has only its job word, whose fields hold 4095.
TEST_F(PrinterStatusTest, TheNextServerTakesTheJobFromTheRecordAndFollowsTheDriver)
{
    const auto jobWordInFile = [this] {
        quint32 word = 0;
        std::memcpy(&word, m_Root.read(HW_INFO_PATH).constData(), 4);
        return word;
    };
    const struct {
        const char *what;
        quint32 queued;
        quint32 printed;        // as the record was last written
        quint32 word;
        bool wordOnly;          // the file as an earlier server left it
        quint32 driverPages;    // the driver's counter the next server finds; 0: a driver just started
        quint32 shownQueued;
        quint32 shownPrinted;
    } cases[] = {
        {"40 copies, the driver went on", 40, 10, 0x5A00A028u, false, 35, 40, 25},
        {"40 copies, a driver just started", 40, 10, 0x5A00A028u, false, 0, 40, 10},
        {"10000 copies", 10000, 5000, 0x5AFFEFFFu, false, 0, 10000, 5000},
        {"an earlier server's record", 40, 10, 0x5A00A028u, true, 0, 40, 10},
        {"a finished job", 6, 6, 0x5A006006u, false, 16, 6, 6},
    };
    CJobParser panel(JOB_CHANNEL_LOCAL);
    QList<QByteArray> replies;
    const ParserWriter writer = [&replies](const char *bytes, int length) { replies << QByteArray(bytes, length); };
    const auto jobStatus = [&] {
        replies.clear();
        QByteArray request(reinterpret_cast<const char *>(&static_cast<const _VorelPacketT &>(MakePacket(CMD_GET_JOBSTATUS))),
                           PACKET_SIZE);
        panel.parser_entry(&request, writer);
        return PacketRecord<_JobStatus_>(*reinterpret_cast<const _VorelPacketT *>(replies.value(0).constData()));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CPrinterStatus status;
        block()->status.printed_pages = 10;
        block()->status.cut_count = 10;
        g_iJobStartCnt = 10;
        g_iJobCurrentCnt = qint32(c.queued);
        status.RecordProgress();
        EXPECT_EQ(jobWordInFile(), (HW_JOB_MARK << 24) | qMin(c.queued, HW_JOB_COPIES_MAX));
        // every page printed is cut off
        block()->status.printed_pages = 10 + c.printed;
        block()->status.cut_count = 10 + c.printed;
        status.RecordProgress();
        EXPECT_EQ(jobWordInFile(), c.word);
        if (c.wordOnly)
            m_Root.write(HW_INFO_PATH, m_Root.read(HW_INFO_PATH).left(int(sizeof(_HwInfoRecord_))));
        const QByteArray left = m_Root.read(HW_INFO_PATH);

        // The next server, on a block that knows nothing of the job.
        block()->status.printed_pages = c.driverPages;
        block()->status.cut_count = c.driverPages;
        g_iJobStartCnt = 0;
        g_iJobCurrentCnt = 0;
        CPrinterStatus next;
        next.loadHwInfo();
        const _JobStatus_ job = jobStatus();
        EXPECT_EQ(job.TotalPrintedCount, c.shownPrinted);
        EXPECT_EQ(job.TotalJobCount, c.shownQueued);
        EXPECT_EQ(job.JobStatus, 0u);
        // Nothing moved: nothing is written.
        if (c.driverPages == 0) {
            next.RecordProgress();
            EXPECT_EQ(m_Root.read(HW_INFO_PATH), left);
        }
    }

    // A record without a job restores none.
    g_iJobCurrentCnt = 0;
    g_iJobStartCnt = 0;
    block()->status.printed_pages = 3;
    CPrinterStatus quiet;
    quiet.saveHwInfo();
    CPrinterStatus later;
    later.loadHwInfo();
    EXPECT_EQ(g_iJobCurrentCnt.load(), 0);
    EXPECT_EQ(g_iJobStartCnt.load(), 3);
    g_iJobStartCnt = 0;
}

// The driver counts a page before it cuts it off. The record keeps the page
// counter at the last cut: a driver that has just started (the board was
// started again with the server) pulled the paper back over the pages
// counted after it, so the job does not count them as printed; a driver
// that went on printing cut them itself. A printer that does not cut has
// nothing to pull back over.
TEST_F(PrinterStatusTest, PagesCountedAfterTheLastCutAreNotPrintedOverAJustStartedDriver)
{
    const auto jobPrinted = [this] {
        return qint32(block()->status.printed_pages) - g_iJobStartCnt.load();
    };
    const struct {
        const char *what;
        quint32 driverPages, driverCuts;    // 0: a driver just started
        int cutOption;
        qint32 printed;
        bool logged;
    } cases[] = {
        {"a driver just started", 0, 0, PS_CUT_EVERY_PAGE, 1, true},
        {"a driver just started, no cuts", 0, 0, PS_CUT_NONE, 2, false},
        {"a driver that went on", 13, 12, PS_CUT_EVERY_PAGE, 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        g_AppConfig.m_iCuttingOpt = c.cutOption;
        // a job of 6 from page 10; page 11 cut off with page 12 counted
        struct status_area &st = block()->status;
        st.printed_pages = 10;
        st.cut_count = 10;
        g_iJobStartCnt = 10;
        g_iJobCurrentCnt = 6;
        CPrinterStatus status;
        status.RecordProgress();
        st.printed_pages = 11;
        st.cut_count = 11;
        status.RecordProgress();
        st.printed_pages = 12;
        status.RecordProgress();

        st.printed_pages = c.driverPages;
        st.cut_count = c.driverCuts;
        g_iJobStartCnt = 0;
        g_iJobCurrentCnt = 0;
        m_Log.clear();
        CPrinterStatus next;
        next.loadHwInfo();
        EXPECT_EQ(jobPrinted(), c.printed);
        EXPECT_EQ(g_iJobCurrentCnt.load(), 6);
        EXPECT_EQ(m_Log.contains("the last 1 pages counted were not cut off"), c.logged);
    }
    g_AppConfig.m_iCuttingOpt = PS_CUT_EVERY_PAGE;
    g_iJobStartCnt = 0;
    g_iJobCurrentCnt = 0;
}

// The pages a driver that went away counted after its last cut, as the
// record's keeper saw its cuts: once each; a cut it had not seen yet came
// after them.
TEST_F(PrinterStatusTest, ThePagesAGoneDriverDidNotCutAreToldOnce)
{
    struct status_area &st = block()->status;
    st.printed_pages = 5;
    st.cut_count = 5;
    CPrinterStatus status;
    status.RecordProgress();
    printer_info gone = *block();
    gone.status.printed_pages = 6;
    EXPECT_EQ(status.PagesNotCut(gone), 1u);
    EXPECT_EQ(status.PagesNotCut(gone), 0u);
    gone.status.printed_pages = 8;
    gone.status.cut_count = 7;
    EXPECT_EQ(status.PagesNotCut(gone), 0u);
    gone.status.printed_pages = 9;
    g_AppConfig.m_iCuttingOpt = PS_CUT_NONE;
    EXPECT_EQ(status.PagesNotCut(gone), 0u);
    g_AppConfig.m_iCuttingOpt = PS_CUT_EVERY_PAGE;
}

TEST_F(PrinterStatusTest, AnUnwritableHardwareFileKeepsTheRequest)
{
    QDir(m_Root.file("/opt2/prj")).removeRecursively();
    m_Root.write("/opt2/prj", QByteArray("not a folder"));
    block()->status.save_hw_info_request = 1;
    m_Status.saveHwInfo();
    EXPECT_EQ(block()->status.save_hw_info_request, 1);
}

}  // namespace
