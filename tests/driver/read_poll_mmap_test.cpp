// Answer reads, poll and the two memory views of the region.
#include "device_test_support.h"

#include <poll.h>
#include <atomic>
#include <functional>
#include <thread>
#include <algorithm>
#include <cstdio>

namespace {

// A thread that holds the clock while it runs fn, started by a thread that
// holds it too: simulated time moves only while both wait, so what fn does
// after a sleep happens at that simulated time however late the machine
// runs it.
class HeldThread {
public:
    // The constructor returns only after the new thread has taken its hold on the clock, so the
    // caller can start waiting in a read or poll without simulated time running ahead before fn's
    // thread holds it.
    explicit HeldThread(std::function<void()> fn)
        : m_thread([this, fn] {
              hostk_clock_hold();
              m_held = true;
              fn();
              hostk_clock_release();
          })
    {
        // Spins rather than sleeping: a timed wait could itself depend on the clock that both
        // threads are holding.
        while (!m_held.load())
            std::this_thread::yield();
    }
    // Joining here makes the end of the test's block wait for fn, so fn's clock release always
    // comes before the caller's own release after the block.
    ~HeldThread() { m_thread.join(); }

private:
    // Declared before m_thread because members are initialised in declaration order: the thread's
    // lambda may store true before the constructor body runs, and a flag initialised after the
    // thread started could overwrite that true with false.
    std::atomic<bool> m_held{false};
    std::thread m_thread;
};

}  // namespace

TEST_F(DeviceTest, BlockAfterSetUp)
{
    EXPECT_STREQ(m_block->signature, "TAVOLIN TEST");
    EXPECT_EQ(m_block->cma_size, 0x10000000u);
    EXPECT_EQ(m_block->cma_addr, drv_cma_virt());
    // The capture buffer starts 0x8000000 bytes into the CMA area, half of its 0x10000000 bytes.
    EXPECT_EQ(m_block->capture_buf, m_block->cma_addr + 0x8000000u);
    EXPECT_NE(m_block->p_addr, 0u);

    // the mapped view is the driver's block
    m_block->status.error_code_bits = 0x80;
    // A store through the test's mapping shows up through drv_block(), so the mapping and the
    // driver's block are the same memory.
    EXPECT_EQ(drv_block()->status.error_code_bits, 0x80u);
    auto *bytes = reinterpret_cast<uint8_t *>(m_block);
    // These offsets pin the block's byte layout: the error bits at 376, buf_info entries 36 bytes
    // apart from 1112, and usb_header entries 60 bytes apart from 572. Changing any field's size
    // or order in the block breaks them.
    EXPECT_EQ(bytes[276 + 100], 0x80) << "error bits at block offset 376";
    EXPECT_EQ(&bytes[1112 + 36 * 3], reinterpret_cast<uint8_t *>(&m_block->buf_info[3]));
    EXPECT_EQ(&bytes[572 + 60 * 8], reinterpret_cast<uint8_t *>(&m_block->usb_header[8]));
}

TEST_F(DeviceTest, QaFileBytesAreTheQaBlock)
{
    // a 184-byte file: check word at 52, fire1_pos at 4, little-endian
    uint8_t file[QA_BLOCK_SIZE] = {};
    file[4] = 0xBC;
    // Bytes 4 and 5 read little-endian give 0x02BC, which is 700.
    file[5] = 0x02;   // 700
    file[52] = 0xAA;
    file[53] = 0x55;
    std::memcpy(&m_block->qa, file, sizeof(file));
    auto *bytes = reinterpret_cast<uint8_t *>(m_block);
    EXPECT_EQ(m_block->qa.fire1_pos, 700);
    EXPECT_EQ(m_block->qa.qa_checksum, QA_CHECKSUM_VALID);
    // The QA block sits at block offset 92, so file byte 52 is block byte 144 and file byte 4 is
    // block byte 96.
    EXPECT_EQ(bytes[144], 0xAA);
    EXPECT_EQ(bytes[96], 0xBC);
}

namespace {

// The page protection the driver gave its last mapping, from its "mmap:" log line.
unsigned long last_mapping_protection()
{
    // Starts with every bit set, so with no "mmap:" line the cached check fails instead of passing
    // silently.
    unsigned long prot = ~0ul;
    char line[256];
    // Every line is scanned and the last match wins, so the value belongs to the latest mapping.
    for (size_t i = 0; i < hostk_log_count(); i++) {
        unsigned start, end, phys, p;
        // A line that does not yield all four hex fields is skipped.
        if (hostk_log_line(i, line, sizeof(line), nullptr) >= 0 &&
            std::sscanf(line, "mmap:%x,%x,%x,%x", &start, &end, &phys, &p) == 4)
            prot = p;
    }
    return prot;
}

constexpr unsigned long kUncachedBits = 0x18;   // x86 PCD | PWT

}  // namespace

TEST_F(DeviceTest, PrintAreaViewIsTheCachedAliasOfTheRegion)
{
    void *area = nullptr;
    ASSERT_EQ(hostk_mmap(m_file, PI_PRINT_AREA_OFFSET, PI_PRINT_AREA_SIZE, &area), 0);
    EXPECT_EQ(last_mapping_protection() & kUncachedBits, 0u) << "the buffers are mapped cached";
    auto *buf3 = static_cast<uint8_t *>(area) + 3 * PI_BUFFER_STRIDE;
    buf3[0] = 0x5A;
    // The driver's CMA virtual address is the region's start, so the print-area offset plus three
    // buffer strides reaches the same byte that was written through the user mapping.
    auto *alias = reinterpret_cast<uint8_t *>(uintptr_t(drv_cma_virt()));
    EXPECT_EQ(alias[PI_PRINT_AREA_OFFSET + 3 * PI_BUFFER_STRIDE], 0x5A);
    EXPECT_EQ(logged("p_info_addr:0x"), 1u);
    hostk_munmap(area, PI_PRINT_AREA_SIZE);

    void *block = nullptr;
    // Offset 0 maps the block itself, which gets a different protection from the print buffers.
    ASSERT_EQ(hostk_mmap(m_file, 0, PI_BLOCK_SIZE, &block), 0);
    EXPECT_NE(last_mapping_protection() & kUncachedBits, 0u) << "the block is mapped uncached";
    hostk_munmap(block, PI_BLOCK_SIZE);
}

TEST_F(DeviceTest, MappingsOutsideTheRegionAreRefused)
{
    void *addr = nullptr;
    // The print-area offset plus the full region size runs past the region's end.
    EXPECT_EQ(hostk_mmap(m_file, PI_PRINT_AREA_OFFSET, PI_REGION_SIZE, &addr), -EINVAL);
    EXPECT_EQ(hostk_mmap(m_file, PI_REGION_SIZE, 4096, &addr), -EINVAL);
    // The last page ends exactly at the region's end and is accepted.
    EXPECT_EQ(hostk_mmap(m_file, PI_REGION_SIZE - 4096, 4096, &addr), 0);
    hostk_munmap(addr, 4096);
}

TEST_F(DeviceTest, MediaAnswerOfContinuousPaperIsThreeBytes)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_CONTINUOUS;
    // Byte 1 of the answer carries this flag, and byte 2 carries the paper type.
    drv_set_var("g_check_paper_flag", 1);
    ASSERT_EQ(write(record(CMD_MEDIA_INFO)), 64);
    // The write alone marks the answer as stored, and the read below sets the flag back to none.
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_STORE);
    EXPECT_EQ(read(64), (std::vector<uint8_t>{0x96, 1, 0}));
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_NONE);
}

TEST_F(DeviceTest, MediaAnswerOfLabelsAndBlackMark)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_GAP_LABEL;
    drv_set_var("paper_height", 3650);
    drv_set_var("gap_width", 110);
    drv_set_var("g_label_gap_th", 2800);
    write(record(CMD_MEDIA_INFO));
    std::vector<uint8_t> a = read(64);
    // The 15-byte label answer is the code, the check flag and the paper type, then three
    // little-endian 32-bit words at 3, 7 and 11: height, gap width and threshold.
    ASSERT_EQ(a.size(), 15u);
    EXPECT_EQ(a[0], 0x96);
    EXPECT_EQ(a[2], PAPER_GAP_LABEL);
    EXPECT_EQ(get_le32(a, 3), 3650u);
    EXPECT_EQ(get_le32(a, 7), 110u);
    EXPECT_EQ(get_le32(a, 11), 2800u);
    EXPECT_EQ(logged("[PWM]LABEL paper height mm = 3650, <= 100"), 1u);

    qa().qa[QA_PAPER_TYPE] = PAPER_BLACK_MARK;
    drv_set_var("g_bmark_width", 90);
    write(record(CMD_MEDIA_INFO));
    a = read(64);
    ASSERT_EQ(a.size(), 15u);
    EXPECT_EQ(get_le32(a, 7), 90u);
    // For black mark, word 7 carries the mark width and the threshold is 3000 even though
    // g_label_gap_th is 2800.
    EXPECT_EQ(get_le32(a, 11), 3000u) << "gap threshold of the media code";
}

TEST_F(DeviceTest, ReadPollsForAnAnswerAndGivesUpAfterAbout510ms)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_GAP_LABEL;
    write(record(CMD_MEDIA_INFO));
    ASSERT_EQ(read(64).size(), 15u);

    // an answer that comes while the read waits is picked up by the next poll
    hostk_clock_hold();     // until the read waits
    uint64_t start = hostk_clock_now_ns();
    double waited_ms;
    {
        HeldThread late([this] {
            hostk_clock_sleep_ns(200'000'000);
            write(record(CMD_MEDIA_INFO));
        });
        // The read is polling while the other thread writes, and it finds the answer at the next
        // 10 ms poll.
        EXPECT_EQ(read(64).size(), 15u);
        waited_ms = (hostk_clock_now_ns() - start) / 1e6;
    }
    hostk_clock_release();
    EXPECT_GE(waited_ms, 200.0);
    EXPECT_LT(waited_ms, 500.0);

    // without one, 51 polls 10 ms apart, then nothing
    start = hostk_clock_now_ns();
    // With no answer, 51 polls 10 ms apart add up to 510 ms, then the read returns 0 bytes.
    EXPECT_TRUE(read(64).empty());
    waited_ms = (hostk_clock_now_ns() - start) / 1e6;
    EXPECT_GE(waited_ms, 500.0);
    EXPECT_LT(waited_ms, 1000.0);
    EXPECT_EQ(logged("[PWM] dev_read is failed (Timeout)"), 1u);
}

TEST_F(DeviceTest, ShortReadLeavesTheRestForTheNextRead)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_GAP_LABEL;
    // Distinct byte values let the split below be traced byte by byte.
    drv_set_var("gap_width", 0x21);
    drv_set_var("g_label_gap_th", 0x0A0B0C0D);
    write(record(CMD_MEDIA_INFO));
    // The first 8 of the 15 bytes are the code, the flag, the type, the four height bytes and the
    // low gap-width byte 0x21.
    std::vector<uint8_t> first = read(8);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0], 0x96);

    write(record(CMD_MEDIA_INFO));
    // Bytes 8 to 14 of the first answer are the three zero bytes left of the gap width, then the
    // threshold little-endian 0D 0C 0B 0A. The second answer waits behind them.
    std::vector<uint8_t> next = read(7);
    EXPECT_EQ(next, (std::vector<uint8_t>{0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A}))
        << "the remaining bytes of the first answer come first";
}

TEST_F(DeviceTest, AnswerStoreGrowsPastItsFirstCapacity)
{
    std::vector<uint8_t> payload(9000);
    for (size_t i = 0; i < payload.size(); i++)
        payload[i] = uint8_t(i * 7);
    ASSERT_EQ(drv_response_set(0x42, payload.data(), uint32_t(payload.size())), 0);
    // A 9000-byte answer makes the store resize at least twice.
    EXPECT_GE(logged("[RINGBUF]buffer over resize"), 2u);

    std::vector<uint8_t> got = read(20000);
    // The framed answer is a 7-byte header (0x55, 0xAA, the code and the little-endian length)
    // followed by the payload: 9007 bytes.
    ASSERT_EQ(got.size(), payload.size() + 7);
    EXPECT_EQ(got[0], 0x55);
    EXPECT_EQ(got[1], 0xAA);
    EXPECT_EQ(got[2], 0x42);
    EXPECT_EQ(get_le32(got, 3), 9000u);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), got.begin() + 7));
}

TEST_F(DeviceTest, CmaCopyReadIsClampedToTheCopy)
{
    ASSERT_EQ(write(record(PWMCMD_CMA_INFO)), 64);
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_CMA);
    // The CMA answer is 12 bytes (physical address, size, virtual address), so a 4096-byte read is
    // cut to 12.
    std::vector<uint8_t> got = read(4096);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(get_le32(got, 0), m_block->p_addr);
    EXPECT_EQ(get_le32(got, 4), 0x10000000u);
    EXPECT_EQ(get_le32(got, 8), m_block->cma_addr);
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_NONE);
}

TEST_F(DeviceTest, ReadIntoAFaultingBufferFailsButTakesTheBytes)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_CONTINUOUS;
    write(record(CMD_MEDIA_INFO));
    std::vector<uint8_t> buf(16);
    hostk_uaccess_set_fault(buf.data(), buf.size());
    // The copy fails with the answer's bytes already consumed and the flag cleared, so nothing of
    // the old answer is left.
    EXPECT_EQ(hostk_read(m_file, buf.data(), buf.size()), -EFAULT);
    hostk_uaccess_clear_fault();
    EXPECT_EQ(logged("[RINGBUF]getElementsToUser: Failed to copy to user"), 1u);
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_NONE);

    write(record(CMD_MEDIA_INFO));
    EXPECT_EQ(read(64).size(), 3u) << "only the new answer is left";
}

TEST_F(DeviceTest, ReadOfNoBytesStillClearsTheAnswerFlag)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_CONTINUOUS;
    write(record(CMD_MEDIA_INFO));
    // A read of 0 bytes clears the flag, and poll then reports nothing although 3 bytes are still
    // stored.
    EXPECT_TRUE(read(0).empty());
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_NONE);
    EXPECT_EQ(hostk_poll(m_file), 0u);

    write(record(CMD_MEDIA_INFO));
    // Both 3-byte answers come out in order: the untaken one first, then the new one.
    EXPECT_EQ(read(64), (std::vector<uint8_t>{0x96, 0, 0, 0x96, 0, 0}))
        << "the untaken answer comes first";
}

TEST_F(DeviceTest, AnswersWrittenWhileAnotherThreadReadsArriveWhole)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_CONTINUOUS;
    drv_set_var("g_check_paper_flag", 1);
    const size_t answers = 200;
    std::thread writer([this] {
        for (size_t i = 0; i < answers; i++)
            write(record(CMD_MEDIA_INFO));
    });
    std::vector<uint8_t> got;
    // The loop is capped at 1000 reads, so a lost answer makes the test fail instead of hanging;
    // each empty read waits about 510 ms.
    for (int reads = 0; got.size() < 3 * answers && reads < 1000; reads++) {
        std::vector<uint8_t> part = read(4096);
        got.insert(got.end(), part.begin(), part.end());
    }
    writer.join();
    ASSERT_EQ(got.size(), 3 * answers);
    // Every 3-byte group must be intact, so no answer was split by another one or interleaved with
    // it.
    for (size_t i = 0; i < got.size(); i += 3) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i], 0x96);
        ASSERT_EQ(got[i + 1], 1);
        ASSERT_EQ(got[i + 2], 0);
    }
}

TEST_F(DeviceTest, PollReportsPendingAnswers)
{
    EXPECT_EQ(hostk_poll(m_file), 0u);
    write(record(CMD_MEDIA_INFO));
    EXPECT_EQ(hostk_poll(m_file), unsigned(POLLIN | POLLRDNORM));
    read(64);
    EXPECT_EQ(hostk_poll(m_file), 0u);
}

TEST_F(DeviceTest, FramedAnswerWakesAWaitingPoller)
{
    hostk_clock_hold();     // until the poll waits
    const uint64_t start = hostk_clock_now_ns();
    unsigned mask;
    uint64_t waited_ns;
    {
        HeldThread answer([] {
            hostk_clock_sleep_ns(50'000'000);
            uint8_t payload[2] = {1, 2};
            drv_response_set(7, payload, 2);
        });
        // Only the answer written 50 ms in can end this wait before its 5000 time-out.
        mask = hostk_poll_wait(m_file, 5000);
        waited_ns = hostk_clock_now_ns() - start;
    }
    hostk_clock_release();
    EXPECT_EQ(mask, unsigned(POLLIN | POLLRDNORM));
    EXPECT_EQ(waited_ns, 50'000'000u) << "woken by the answer, not by the time-out";
    // 7 header bytes plus the 2 payload bytes.
    EXPECT_EQ(read(64).size(), 9u);
}

// A service tool opens the device next to the print server: each file has
// its own answers, and neither the other's open nor its release loses them.
TEST_F(DeviceTest, TwoOpenersKeepTheirOwnAnswers)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_CONTINUOUS;
    drv_set_var("g_check_paper_flag", 1);
    // The server's own answer is pending before the tool opens.
    ASSERT_EQ(write(record(CMD_MEDIA_INFO)), 64);

    hostk_file *tool = hostk_open("enc-pwm");
    ASSERT_NE(tool, nullptr);
    // The buffer is prefilled with 0xEE, and a failed read gives an empty vector.
    auto toolRead = [tool](size_t count) {
        std::vector<uint8_t> buf(count, 0xEE);
        ptrdiff_t n = hostk_read(tool, buf.data(), buf.size());
        buf.resize(n < 0 ? 0 : size_t(n));
        return buf;
    };

    // the tool asks with a label paper type; each read gets its own answer
    qa().qa[QA_PAPER_TYPE] = PAPER_GAP_LABEL;
    auto r = record(CMD_MEDIA_INFO);
    ASSERT_EQ(hostk_write(tool, r.data(), r.size()), 64);
    std::vector<uint8_t> toolAnswer = toolRead(64);
    ASSERT_EQ(toolAnswer.size(), 15u);
    EXPECT_EQ(toolAnswer[0], 0x96);
    // The tool's read took its own answer and left the server's pending flag alone.
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_STORE) << "the server's answer still waits";

    // a framed answer of the driver reaches both
    uint8_t payload[2] = {1, 2};
    // A framed answer is stored for every open file.
    EXPECT_EQ(drv_response_set(7, payload, 2), 0);
    EXPECT_EQ(toolRead(64).size(), 9u);

    // the tool leaves: the server's answers are still there, in order
    EXPECT_EQ(hostk_release(tool), 0);
    EXPECT_EQ(logged("enc_pwm release"), 1u);
    std::vector<uint8_t> serverAnswer = read(64);
    // The server gets its 3-byte media answer first, then the 9-byte framed one.
    ASSERT_EQ(serverAnswer.size(), 3u + 9u);
    EXPECT_EQ(std::vector<uint8_t>(serverAnswer.begin(), serverAnswer.begin() + 3),
              (std::vector<uint8_t>{0x96, 1, 0}));
    EXPECT_EQ(serverAnswer[3], 0x55);
    // Byte 3 + 2 is the code byte of the framed answer's header.
    EXPECT_EQ(serverAnswer[5], 7);
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_NONE);
    EXPECT_EQ(logged("[PWM][ERROR]"), 0u);
}

// A read waits for its own file's answer: another file's pending answer is
// neither taken nor cleared by it.
TEST_F(DeviceTest, AReadDoesNotTakeAnotherFilesAnswer)
{
    hostk_file *tool = hostk_open("enc-pwm");
    ASSERT_NE(tool, nullptr);
    qa().qa[QA_PAPER_TYPE] = PAPER_CONTINUOUS;
    drv_set_var("g_check_paper_flag", 1);
    write(record(CMD_MEDIA_INFO));

    std::vector<uint8_t> buf(64);
    // The tool's read times out and returns 0 even though the server's answer is pending.
    EXPECT_EQ(hostk_read(tool, buf.data(), buf.size()), 0);
    EXPECT_EQ(logged("[PWM] dev_read is failed (Timeout)"), 1u);
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_STORE);
    // Poll reads the block's shared flag, so the tool sees an answer it cannot read.
    EXPECT_EQ(hostk_poll(tool), unsigned(POLLIN | POLLRDNORM)) << "poll tells the block's flag";

    // a file that leaves with an unread answer takes its mark with it
    auto r = record(CMD_MEDIA_INFO);
    hostk_write(tool, r.data(), r.size());
    EXPECT_EQ(read(64), (std::vector<uint8_t>{0x96, 1, 0}));
    // The flag stays set while the tool's answer is unread, and releasing the tool clears it.
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_STORE) << "the tool's answer is unread";
    EXPECT_EQ(hostk_release(tool), 0);
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_NONE);
}

// A store that cannot grow loses the answer whole, says so, and leaves the
// other file's copy and its own earlier bytes as they were.
TEST_F(DeviceTest, AnAnswerThatFindsNoRoomIsLoggedAndTheOtherFileStillGetsIt)
{
    hostk_file *tool = hostk_open("enc-pwm");
    ASSERT_NE(tool, nullptr);
    std::vector<uint8_t> big(5000, 0x5A);

    // Making the next 8192-byte allocation fail makes one of the two stores lose the 5000-byte
    // answer.
    hostk_slab_fail_next(8192);          // the first store to grow finds no memory
    // The call still succeeds because the other file got the answer.
    EXPECT_EQ(drv_response_set(9, big.data(), uint32_t(big.size())), 0);
    EXPECT_EQ(logged("[PWM][ERROR] answer 9 of 5000 bytes lost for 1 of 2 open files"), 1u);

    std::vector<uint8_t> buf(8192);
    ptrdiff_t got[2] = {hostk_read(tool, buf.data(), buf.size()), ptrdiff_t(read(8192).size())};
    // Which of the two files lost the answer is not fixed, so the counts are compared sorted.
    std::sort(got, got + 2);
    EXPECT_EQ(got[0], 0) << "the file that lost it has nothing to read";
    EXPECT_EQ(got[1], 7 + 5000);

    // lost for the only file (which has grown to 8192 bytes): the call reports it
    EXPECT_EQ(hostk_release(tool), 0);
    big.resize(9000);
    // The sole remaining file holds 8192 bytes and needs more for 9007, so the 16384-byte
    // allocation fails and the call reports -ENOMEM.
    hostk_slab_fail_next(16384);
    EXPECT_EQ(drv_response_set(9, big.data(), uint32_t(big.size())), -ENOMEM);
    EXPECT_EQ(logged("[PWM][ERROR] answer 9 of 9000 bytes lost for 1 of 1 open files"), 1u);
    EXPECT_EQ(m_block->response_ready, PI_RESPONSE_NONE);
}

TEST_F(DeviceTest, WithNoFileOpenAFramedAnswerIsLogged)
{
    // Releasing the fixture's own file leaves no file open at all.
    hostk_release(m_file);
    m_file = nullptr;
    EXPECT_EQ(drv_response_set(1, nullptr, 0), -ENODEV);
    EXPECT_EQ(logged("[PWM][ERROR] PWM Port not opened!"), 1u);
}
