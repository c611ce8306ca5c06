// The shared block holder: buffer claims in turn with their waits and
// placement, address conversion, the QA file, and the private block.
#include "shared_printer_info.h"

#include "poll_until.h"
#include "settings_app.h"
#include "stop_flag.h"
#include "tavo_test_support.h"

#include <atomic>

#include <cstring>
#include <sys/mman.h>
#include <thread>

namespace {

const quint32 kCma = 0x30000000u;  // on a megabyte boundary

quint32 defaultBuffer(int i)
{
    return kCma + quint32(i) * PI_BUFFER_STRIDE + PI_PRINT_AREA_OFFSET;
}

// A driver block as the driver leaves it, and a print area to point into.
class BufferClaims : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_bStopPrint = 0;
        std::memset(&m_Block, 0, sizeof(m_Block));
        m_Block.cma_addr = kCma;
        m_Block.cma_size = PI_REGION_SIZE;
        for (int i = 0; i < PI_BUFFER_SLOTS; ++i)
            m_Block.buf_info[i].buf = defaultBuffer(i);
        void *area = ::mmap(nullptr, PI_PRINT_AREA_SIZE, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(area, MAP_FAILED);
        m_pArea = static_cast<quint8 *>(area);
        m_pInfo = new CSharedPrinterInfo(&m_Block, m_pArea);
    }
    void TearDown() override
    {
        delete m_pInfo;
        ::munmap(m_pArea, PI_PRINT_AREA_SIZE);
        g_bStopPrint = 0;
    }

    quint8 &busy() { return m_Block.status.print_selected; }
    // The claim has slept at least one step waiting for a busy buffer.
    bool claimWaited() const { return m_Log.contains("Wait Clear Flag"); }
    // The driver's side: it clears a buffer's bit when the page is printed,
    // here once the claim is seen waiting for it.
    std::thread driverClearsOnceWaitedFor(int index)
    {
        return std::thread([this, index] {
            pollUntil([this] { return claimWaited(); }, 60000);
            __atomic_fetch_and(&m_Block.status.print_selected, quint8(~(1u << index)),
                               __ATOMIC_SEQ_CST);
        });
    }
    qint64 offsetOf(const quint8 *p) const { return p - m_pArea; }

    CLogCapture m_Log;
    printer_info m_Block;
    quint8 *m_pArea = nullptr;
    CSharedPrinterInfo *m_pInfo = nullptr;
};

TEST_F(BufferClaims, NothingBusyStartsAgainAtBufferZero)
{
    m_pInfo->m_ucNextBuffer = 5;
    int index = -1;
    quint8 *p = m_pInfo->GetPrinterBufferAddr(0x1000, &index, 1, 171);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(offsetOf(p), 0);
    EXPECT_EQ(busy(), 0x01);
    EXPECT_EQ(m_Block.buf_info[0].buf, defaultBuffer(0));  // buffer 0 never moves
    EXPECT_EQ(m_Block.buf_info[0].size, 0x1000u);
    EXPECT_EQ(m_pInfo->m_ucNextBuffer, 1);
}

TEST_F(BufferClaims, FreeBufferWhoseTurnItIsIsTakenAtOnce)
{
    busy() = 0x01;
    m_Block.buf_info[0].size = 0x1000;
    m_pInfo->m_ucNextBuffer = 1;
    int index = -1;
    ASSERT_NE(m_pInfo->GetPrinterBufferAddr(0x1000, &index, 1, 171), nullptr);
    EXPECT_FALSE(claimWaited());
    EXPECT_EQ(index, 1);
    EXPECT_EQ(busy(), 0x03);
}

TEST_F(BufferClaims, BusyBufferIsWaitedForEvenWhenOthersAreFree)
{
    busy() = 0x02;
    m_pInfo->m_ucNextBuffer = 1;
    std::thread driver = driverClearsOnceWaitedFor(1);
    int index = -1;
    quint8 *p = m_pInfo->GetPrinterBufferAddr(0x1000, &index, 1, 171);
    driver.join();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(busy(), 0x02);
    EXPECT_TRUE(m_Log.contains("SELECTED = 02"));
    EXPECT_TRUE(m_Log.contains("Wait Clear Flag 02 (1)"));
}

// A cancelled print clears the whole busy mask in the driver while the page
// is still being written into its buffer: the page's claim holds the buffer
// until the page lets it go, so a new page neither clears it nor lands on it.
TEST_F(BufferClaims, APageHoldsItsBufferAfterTheDriverLetsItGo)
{
    int first = -1;
    quint8 *page = m_pInfo->GetPrinterBufferAddr(0x1000, &first, 1, 171, true);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(first, 0);
    busy() = 0;  // the driver cancelled the print

    int second = -1;
    quint8 *next = m_pInfo->GetPrinterBufferAddr(0x1000, &second, 1, 171, true);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(second, 1) << "not back to buffer 0 while its page has it";
    EXPECT_GE(offsetOf(next), offsetOf(page) + 0x1000);
    EXPECT_EQ(m_pInfo->HeldMask(), 0x03);

    // Once the held pages are gone, nothing busy starts at buffer 0 again.
    m_pInfo->ReleasePageBuffer(first);
    m_pInfo->ReleasePageBuffer(second);
    busy() = 0;
    int third = -1;
    ASSERT_NE(m_pInfo->GetPrinterBufferAddr(0x1000, &third, 1, 171, true), nullptr);
    EXPECT_EQ(third, 0);
    EXPECT_FALSE(claimWaited());
}

// A held buffer whose turn it is is waited for like a busy one, until its
// page lets it go.
TEST_F(BufferClaims, AHeldBufferWhoseTurnItIsIsWaitedFor)
{
    int index = -1;
    for (int i = 0; i < PI_BUFFER_COUNT; ++i)
        ASSERT_NE(m_pInfo->GetPrinterBufferAddr(0x1000, &index, 1, 171, true), nullptr);
    busy() = 0;
    ASSERT_EQ(m_pInfo->m_ucNextBuffer % PI_BUFFER_COUNT, 0);
    std::thread page([this] {
        pollUntil([this] { return claimWaited(); }, 60000);
        m_pInfo->ReleasePageBuffer(0);
    });
    quint8 *p = m_pInfo->GetPrinterBufferAddr(0x1000, &index, 1, 171, true);
    page.join();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(claimWaited());
}

TEST_F(BufferClaims, StopRequestEndsTheWait)
{
    busy() = 0x02;
    m_pInfo->m_ucNextBuffer = 1;
    std::thread stopper([this] {
        pollUntil([this] { return claimWaited(); }, 60000);
        g_bStopPrint = 1;
    });
    int index = -1;
    EXPECT_EQ(m_pInfo->GetPrinterBufferAddr(0x1000, &index, 1, 171), nullptr);
    stopper.join();
    EXPECT_EQ(busy(), 0x02);
    EXPECT_EQ(m_pInfo->m_ucNextBuffer, 1);
    EXPECT_TRUE(m_Log.contains("StopPrint Flag is TRUE!!"));
}

TEST_F(BufferClaims, StopClearedAgainBeforeTheClaimLooksStillEndsTheWait)
{
    // The worker clears the flag as soon as its queue is empty, which can be
    // within the claim's 100 ms step: the claim must still see the stop.
    busy() = 0x02;
    m_pInfo->m_ucNextBuffer = 1;
    std::thread stopper([this] {
        pollUntil([this] { return claimWaited(); }, 60000);
        g_bStopPrint = 1;
        g_bStopPrint = 0;
    });
    int index = -1;
    EXPECT_EQ(m_pInfo->GetPrinterBufferAddr(0x1000, &index, 1, 171), nullptr);
    stopper.join();
    EXPECT_EQ(busy(), 0x02);
    EXPECT_TRUE(m_Log.contains("StopPrint Flag is TRUE!!"));

    // A stop that was over before the claim began does not end a later wait.
    m_Log.clear();
    std::thread driver = driverClearsOnceWaitedFor(1);
    EXPECT_NE(m_pInfo->GetPrinterBufferAddr(0x1000, &index, 1, 171), nullptr);
    driver.join();
    EXPECT_EQ(index, 1);
}

TEST_F(BufferClaims, NextBufferStartsOnTheMegabyteAboveItsPredecessor)
{
    const struct { const char *name; quint32 size0; quint32 expected; } cases[] = {
        {"ends in the first megabyte", 0x1000, kCma + 0x100000},
        {"ends inside the second megabyte", 0x100000, kCma + 0x200000},
        {"ends exactly on the boundary", 0x100000 - PI_PRINT_AREA_OFFSET, kCma + 0x200000},
    };
    for (const auto &c : cases) {
        busy() = 0x01;
        m_Block.buf_info[0].size = c.size0;
        m_Block.buf_info[1].buf = defaultBuffer(1);
        m_pInfo->m_ucNextBuffer = 1;
        int index = -1;
        quint8 *p = m_pInfo->GetPrinterBufferAddr(0x2000, &index, 1, 171);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(index, 1) << c.name;
        EXPECT_EQ(m_Block.buf_info[1].buf, c.expected) << c.name;
        EXPECT_EQ(m_Block.buf_info[1].size, 0x2000u) << c.name;
        EXPECT_EQ(offsetOf(p), qint64(c.expected - kCma - PI_PRINT_AREA_OFFSET)) << c.name;
    }
}

TEST_F(BufferClaims, PageBeyondTheFirst128MegabytesFallsBackToBufferZero)
{
    // Buffer 5 ends just below 128 MB: buffer 6 would not fit behind it.
    busy() = 0x20;
    m_Block.buf_info[5].buf = kCma + 0x7000000;
    m_Block.buf_info[5].size = 0xF00000;
    m_pInfo->m_ucNextBuffer = 6;
    int index = -1;
    quint8 *p = m_pInfo->GetPrinterBufferAddr(0x200000, &index, 10, 1710);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(offsetOf(p), 0);
    EXPECT_EQ(m_Block.buf_info[0].buf, defaultBuffer(0));
    EXPECT_EQ(busy(), 0x21);
    EXPECT_EQ(m_pInfo->m_ucNextBuffer, 1);
    EXPECT_TRUE(m_Log.contains("Buffer exceed size"));

    // With buffer 0 still printing, the fall-back waits for it.
    busy() = 0x21;
    m_pInfo->m_ucNextBuffer = 6;
    m_Log.clear();
    std::thread driver = driverClearsOnceWaitedFor(0);
    p = m_pInfo->GetPrinterBufferAddr(0x200000, &index, 10, 1710);
    driver.join();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(m_Log.contains("TOO BIG Image Printing....!!! 21"));
    EXPECT_TRUE(m_Log.contains("Wait Clear Flag 21 (0)"));
}

TEST_F(BufferClaims, PageThatCannotBePlacedIsRefusedWithoutAClaim)
{
    const quint32 room = PRINT_CLAIM_REGION - PI_PRINT_AREA_OFFSET;  // behind buffer 0
    const struct { const char *name; quint32 size; int swaths; int rows; bool claimed; } cases[] = {
        {"larger than the print region", room + 1, 10, 1710, false},
        {"256 swaths", 0x1000, 256, 1710, false},
        {"65536 rows", 0x1000, 200, 65536, false},
        {"negative rows", 0x1000, 1, -1, false},
        {"exactly the print region", room, 255, 65535, true},
    };
    for (const auto &c : cases) {
        busy() = 0;
        m_pInfo->m_ucNextBuffer = 3;
        int index = -1;
        quint8 *p = m_pInfo->GetPrinterBufferAddr(c.size, &index, c.swaths, c.rows);
        EXPECT_EQ(p != nullptr, c.claimed) << c.name;
        EXPECT_EQ(busy(), c.claimed ? 0x01 : 0x00) << c.name;
        EXPECT_EQ(m_pInfo->m_ucNextBuffer, c.claimed ? 1 : 3) << c.name;
    }
}

TEST_F(BufferClaims, ClaimWaitsForBusyBuffersItWouldCover)
{
    // Last round's buffer 3 is still queued at its old place; this round's
    // buffer 1 is large enough to reach over it.
    m_Block.buf_info[0].size = 0x100000;
    m_Block.buf_info[3].size = 0x100000;
    busy() = 0x08;
    m_pInfo->m_ucNextBuffer = 1;
    std::thread driver = driverClearsOnceWaitedFor(3);
    int index = -1;
    quint8 *p = m_pInfo->GetPrinterBufferAddr(0x2000000, &index, 50, 8550);
    driver.join();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(busy(), 0x02);
    EXPECT_TRUE(m_Log.contains("Buffer 1 waits for busy buffers 08"));
    EXPECT_TRUE(m_Log.contains("Wait Clear Flag 08 (1)"));

    // A small page ends below buffer 3: no wait.
    busy() = 0x08;
    m_pInfo->m_ucNextBuffer = 1;
    m_Log.clear();
    ASSERT_NE(m_pInfo->GetPrinterBufferAddr(0x100000, &index, 5, 855), nullptr);
    EXPECT_FALSE(claimWaited());
    EXPECT_EQ(busy(), 0x0A);

    // A stop ends that wait as well.
    busy() = 0x08;
    m_pInfo->m_ucNextBuffer = 1;
    g_bStopPrint = 1;
    EXPECT_EQ(m_pInfo->GetPrinterBufferAddr(0x2000000, &index, 50, 8550), nullptr);
    EXPECT_EQ(busy(), 0x08);
}

TEST_F(BufferClaims, ClaimsAndTheDriversClearsDoNotLoseEachOther)
{
    // The driver clears each page's bit as it finishes, while pages keep
    // being claimed: every claim must be seen cleared exactly once. A bit set
    // by a plain read-modify-write can bring back a bit the driver had just
    // cleared, which the driver then clears twice; the window is narrow, and
    // the thread-sanitizer build reports such a write every time.
    // Each claim is made once the driver has freed the buffer whose turn it
    // is: a claim that found it busy would sleep its 100 ms step, and on a
    // loaded machine thousands of such sleeps made this test take minutes.
    const int claims = 20000;
    std::atomic<bool> done{false};
    std::atomic<int> clears{0};
    std::thread driver([&] {
        for (;;) {
            const quint8 mask = __atomic_load_n(&m_Block.status.print_selected, __ATOMIC_ACQUIRE);
            if (!mask) {
                if (done)
                    return;
                std::this_thread::yield();
                continue;
            }
            const quint8 bit = quint8(mask & -mask);
            if (__atomic_fetch_and(&m_Block.status.print_selected, quint8(~bit), __ATOMIC_ACQ_REL) & bit)
                ++clears;
        }
    });
    int claimed = 0;
    bool slept = false;
    for (int i = 0; i < claims; ++i) {
        // With nothing busy the claim starts at buffer 0, which is free then.
        const quint8 turn = quint8(1u << (m_pInfo->m_ucNextBuffer % PI_BUFFER_COUNT));
        while (__atomic_load_n(&m_Block.status.print_selected, __ATOMIC_ACQUIRE) & turn)
            std::this_thread::yield();
        int index = -1;
        if (m_pInfo->GetPrinterBufferAddr(0x1000, &index, 1, 171))
            ++claimed;
        if (i % 1000 == 0) {
            slept = slept || claimWaited();
            m_Log.clear();
        }
    }
    done = true;
    driver.join();
    EXPECT_EQ(claimed, claims);
    EXPECT_EQ(clears.load(), claims);
    EXPECT_FALSE(slept || claimWaited()) << "a claim slept although its buffer was free";
}

TEST_F(BufferClaims, DriverAddressesTurnIntoPrintAreaPointers)
{
    m_Block.buf_info[4].buf = kCma + PI_PRINT_AREA_OFFSET + 0x1234;
    EXPECT_EQ(offsetOf(m_pInfo->ConvertKernAddrToUserAddr(4)), 0x1234);
    m_Block.buf_info[4].buf = kCma + 0x10;                  // inside the block, not the area
    EXPECT_EQ(m_pInfo->ConvertKernAddrToUserAddr(4), nullptr);
    m_Block.buf_info[4].buf = 0;                            // never set by a driver
    EXPECT_EQ(m_pInfo->ConvertKernAddrToUserAddr(4), nullptr);
    EXPECT_EQ(m_pInfo->ConvertKernAddrToUserAddr(9), nullptr);
    EXPECT_EQ(m_pInfo->KernAddrToUserAddr(kCma + PI_REGION_SIZE - 16, 16),
              m_pArea + PI_PRINT_AREA_SIZE - 16);
    EXPECT_EQ(m_pInfo->KernAddrToUserAddr(kCma + PI_REGION_SIZE - 16, 17), nullptr);

    // A buffer 0 the driver never placed cannot be claimed.
    m_Block.buf_info[0].buf = 0;
    int index = -1;
    EXPECT_EQ(m_pInfo->GetPrinterBufferAddr(0x1000, &index, 1, 171), nullptr);
    EXPECT_EQ(busy(), 0);
}

TEST_F(BufferClaims, ErrorBitsAreReported)
{
    EXPECT_FALSE(m_pInfo->IsPrinterHasErr());
    m_Block.status.error_code_bits = ERR_NO_PEN | ERR_PEN_REJECTED;
    EXPECT_TRUE(m_pInfo->IsPrinterHasErr());
    EXPECT_TRUE(m_Log.contains("[TCPS] IsPrinterHasErr return 1 err code bit 300"));
}

TEST(PrivateBlock, PrinterNeverReadyAndNothingToClaim)
{
    CLogCapture log;
    CSharedPrinterInfo info;
    EXPECT_TRUE(info.IsPrivateBlock());
    const printer_info *b = info.m_pPrinter;
    EXPECT_EQ(b->status.state, PRT_NOT_READY);
    EXPECT_EQ(b->pen.param1, 0);
    EXPECT_EQ(b->pen.param2, 4);
    EXPECT_EQ(b->status.error_code_bits, 0u);
    EXPECT_EQ(info.m_cached_buffer, nullptr);
    int index = -1;
    EXPECT_EQ(info.GetPrinterBufferAddr(0x1000, &index, 1, 171), nullptr);
    EXPECT_EQ(b->status.print_selected, 0);
    EXPECT_EQ(index, -1);
}

// ---- the QA file ---------------------------------------------------------

class QaFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        g_AppConfig.m_iLeftFsPos = 5;
        g_AppConfig.m_iRightFsPos = -3;
        g_AppConfig.m_iStartPrintingPos = 130;
        g_AppConfig.m_LoadPos_offset = 820;
        g_AppConfig.m_iCutPos = 1220;
        g_AppConfig.m_iFeedAmount = 530;
        g_AppConfig.m_iPaperType = 2;
        g_AppConfig.m_FactoryFlash.driver_ic = 7;

        std::memset(&m_Block, 0, sizeof(m_Block));
        m_Driver = driverQa();
        m_Block.qa = m_Driver;
        m_Root.mkdir("/opt/prj");
    }
    void TearDown() override { g_AppConfig = settings_app(); }

    // The QA block as the driver's defaults leave it.
    static qa_block driverQa()
    {
        qa_block qa;
        std::memset(&qa, 0, sizeof(qa));
        qa.load_pos = 760;
        qa.cut_pos = 1200;
        qa.fire1_pos = 823;
        qa.fire2_pos = 3454;
        qa.fhuMoveStep = 529;
        qa.qa_checksum = QA_CHECKSUM_VALID;
        qa.qa[51] = 120;
        qa.qa[52] = 30;
        qa.sKp = 120;
        return qa;
    }
    // A file the QA editor wrote.
    static QByteArray fileQa(quint16 fire1, quint16 checksum = QA_CHECKSUM_VALID)
    {
        qa_block qa;
        std::memset(&qa, 0, sizeof(qa));
        qa.fire1_pos = fire1;
        qa.fire2_pos = 3400;
        qa.load_pos = 700;
        qa.speedPRU = 550;
        qa.qa_checksum = checksum;
        qa.qa[51] = 90;
        qa.qa[52] = 40;
        qa.sKd = 77;
        return QByteArray(reinterpret_cast<const char *>(&qa), sizeof(qa));
    }
    static QByteArray bytes(const qa_block &qa)
    {
        return QByteArray(reinterpret_cast<const char *>(&qa), sizeof(qa));
    }
    void expectCompleted(int base1, int base2, const char *name)
    {
        const qa_block &qa = m_Block.qa;
        EXPECT_EQ(qa.fire1_pos, base1 + 5 + 130) << name;
        EXPECT_EQ(qa.fire2_pos, base2 - 3 + 130) << name;
        EXPECT_EQ(qa.load_pos, 820) << name;
        EXPECT_EQ(qa.cut_pos, 1220) << name;
        EXPECT_EQ(qa.fhuMoveStep, 530) << name;
        EXPECT_EQ(qa.qa[QA_PAPER_TYPE], 2) << name;
        EXPECT_EQ(qa.qa[17], 7) << name;
    }

    CTempRoot m_Root;
    CLogCapture m_Log;
    printer_info m_Block;
    qa_block m_Driver;
};

TEST_F(QaFile, FileWithoutValidValuesTakesTheDriversValues)
{
    const struct { const char *name; bool present; QByteArray file; } cases[] = {
        {"missing", false, QByteArray()},
        {"empty", true, QByteArray()},
        {"wrong check word", true, fileQa(900, 0x1234)},
        {"short", true, fileQa(900).left(100)},
    };
    for (const auto &c : cases) {
        m_Block.qa = m_Driver;
        if (c.present)
            m_Root.write(QA_FILE_PATH, c.file);
        else
            QFile::remove(m_Root.file(QA_FILE_PATH));
        CSharedPrinterInfo info(&m_Block, nullptr);
        EXPECT_EQ(info.loadQaValue(), 1) << c.name;
        EXPECT_EQ(m_Root.read(QA_FILE_PATH), bytes(m_Driver)) << c.name;
        EXPECT_EQ(info.m_iFire1Base, 823) << c.name;
        EXPECT_EQ(info.m_iFire2Base, 3454) << c.name;
        EXPECT_EQ(info.m_iLoadPosBase, 760) << c.name;
        expectCompleted(823, 3454, c.name);
        EXPECT_EQ(m_Block.qa.sKp, 120) << c.name;
    }
}

TEST_F(QaFile, ValidFileIsLoadedWithTheFirePositionFloor)
{
    const struct { quint16 fire1; int base1; } cases[] = {{650, 700}, {699, 700}, {700, 700}, {800, 800}};
    for (const auto &c : cases) {
        m_Block.qa = m_Driver;
        const QByteArray file = fileQa(c.fire1);
        m_Root.write(QA_FILE_PATH, file);
        CSharedPrinterInfo info(&m_Block, nullptr);
        EXPECT_EQ(info.loadQaValue(), 1);
        EXPECT_EQ(info.m_iFire1Base, c.base1) << c.fire1;
        EXPECT_EQ(info.m_iLoadPosBase, 700) << c.fire1;
        expectCompleted(c.base1, 3400, "valid");
        EXPECT_EQ(m_Block.qa.speedPRU, 550);   // the rest comes from the file
        EXPECT_EQ(m_Block.qa.sKd, 77);
        EXPECT_EQ(m_Root.read(QA_FILE_PATH), file) << "the file is only read";
    }
}

TEST_F(QaFile, PenSettingsOutOfRangeAreReset)
{
    const struct { quint8 q16, q51; quint8 q15After, q16After, q51After, q52After; } cases[] = {
        {21, 49, 5, 0, 100, 100},
        {20, 50, 9, 20, 50, 40},
        {255, 0, 5, 0, 100, 100},
    };
    for (const auto &c : cases) {
        QByteArray file = fileQa(800);
        file[61 + 15] = 9;
        file[61 + 16] = char(c.q16);
        file[61 + 51] = char(c.q51);
        m_Root.write(QA_FILE_PATH, file);
        CSharedPrinterInfo info(&m_Block, nullptr);
        info.loadQaValue();
        EXPECT_EQ(m_Block.qa.qa[15], c.q15After);
        EXPECT_EQ(m_Block.qa.qa[16], c.q16After);
        EXPECT_EQ(m_Block.qa.qa[51], c.q51After);
        EXPECT_EQ(m_Block.qa.qa[52], c.q52After);
    }
}

TEST_F(QaFile, PositionsWrapAtSixteenBits)
{
    m_Root.write(QA_FILE_PATH, fileQa(65500));
    g_AppConfig.m_LoadPos_offset = -1;
    CSharedPrinterInfo info(&m_Block, nullptr);
    info.loadQaValue();
    EXPECT_EQ(m_Block.qa.fire1_pos, (65500 + 5 + 130) & 0xFFFF);
    EXPECT_EQ(m_Block.qa.load_pos, 0xFFFF);
}

// A QA file that cannot be opened (no folder, or a folder in its place)
// leaves the driver's values, completed from the settings like a file's; a
// reload (the service screens' "reload settings") does not add the settings'
// offsets twice, and keeps the values of an earlier good load.
TEST_F(QaFile, UnopenableFileKeepsTheDriversValuesCompletedFromTheSettings)
{
    const struct { const char *name; void (*plant)(const CTempRoot &); } cases[] = {
        {"no folder", [](const CTempRoot &root) { QDir(root.file("/opt/prj")).removeRecursively(); }},
        {"a folder in its place", [](const CTempRoot &root) { root.mkdir(QA_FILE_PATH); }},
    };
    for (const auto &c : cases) {
        QDir(m_Root.file("/opt/prj")).removeRecursively();
        m_Root.mkdir("/opt/prj");
        c.plant(m_Root);
        m_Block.qa = m_Driver;
        m_Log.clear();
        CSharedPrinterInfo info(&m_Block, nullptr);
        EXPECT_EQ(info.loadQaValue(), -1) << c.name;
        expectCompleted(823, 3454, c.name);
        EXPECT_EQ(info.m_iFire1Base, 823) << c.name;
        EXPECT_EQ(info.m_iFire2Base, 3454) << c.name;
        EXPECT_EQ(m_Block.qa.sKp, 120) << c.name;
        EXPECT_EQ(m_Log.lines().filter("Failed to load tavolinQA").size(), 1) << c.name;
        EXPECT_TRUE(m_Log.contains("[RIR][ERROR]loadQaValue: Failed to load tavolinQA")) << c.name;

        EXPECT_EQ(info.loadQaValue(), -1) << c.name;
        expectCompleted(823, 3454, c.name);
    }

    // A good file loaded once, then gone: its positions stay the bases.
    QDir(m_Root.file("/opt/prj")).removeRecursively();
    m_Root.mkdir("/opt/prj");
    m_Root.write(QA_FILE_PATH, fileQa(800));
    CSharedPrinterInfo info(&m_Block, nullptr);
    EXPECT_EQ(info.loadQaValue(), 1);
    QDir(m_Root.file("/opt/prj")).removeRecursively();
    EXPECT_EQ(info.loadQaValue(), -1);
    expectCompleted(800, 3400, "gone after a load");
}

TEST_F(QaFile, PrivateBlockNeverOverwritesTheFile)
{
    const QByteArray bad = fileQa(900, 0x1234);
    m_Root.write(QA_FILE_PATH, bad);
    CSharedPrinterInfo info;
    EXPECT_EQ(info.loadQaValue(), 0);
    EXPECT_EQ(m_Root.read(QA_FILE_PATH), bad);

    QFile::remove(m_Root.file(QA_FILE_PATH));
    EXPECT_EQ(info.loadQaValue(), -1);
    EXPECT_FALSE(m_Root.exists(QA_FILE_PATH));

    // A valid file still fills the private block.
    m_Root.write(QA_FILE_PATH, fileQa(800));
    EXPECT_EQ(info.loadQaValue(), 1);
    EXPECT_EQ(info.m_pPrinter->qa.fire1_pos, 800 + 5 + 130);
}

}  // namespace
