// kfifo: element order, fullness, wrap-around, allocation, one reader + one writer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "kside.h"

// The fifo holds 8 elements. Each put returns the number stored, 1 or 0 when full. Peek copies the
// head without removing it, so len stays 8. Gets then return 1 to 8 in order, and a get on the
// empty fifo returns 0.
TEST(Kfifo, KeepsOrderAndRefusesWhenFull)
{
    ks_fifo_init();
    ASSERT_EQ(ks_fifo_size(), 8u);
    EXPECT_TRUE(ks_fifo_is_empty());
    for (unsigned short v = 1; v <= 8; v++)
        EXPECT_EQ(ks_fifo_put(v), 1u) << v;
    EXPECT_TRUE(ks_fifo_is_full());
    EXPECT_EQ(ks_fifo_avail(), 0u);
    EXPECT_EQ(ks_fifo_put(9), 0u);

    unsigned short v = 0;
    EXPECT_EQ(ks_fifo_peek(&v), 1u);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ks_fifo_len(), 8u);
    for (unsigned short want = 1; want <= 8; want++) {
        ASSERT_EQ(ks_fifo_get(&v), 1u);
        EXPECT_EQ(v, want);
    }
    EXPECT_TRUE(ks_fifo_is_empty());
    EXPECT_EQ(ks_fifo_get(&v), 0u);
}

// After 5 elements go in and 5 come out, the fifo is empty but its indices sit at 5, so the next 8
// elements wrap past the end of the 8-slot ring. A block of 10 stores 8, and 8 come back in order.
TEST(Kfifo, InAndOutCountElementsAcrossTheWrap)
{
    ks_fifo_init();
    unsigned short first[5] = {1, 2, 3, 4, 5}, sink[8];
    ASSERT_EQ(ks_fifo_in(first, 5), 5u);
    ASSERT_EQ(ks_fifo_out(sink, 5), 5u);  // indices now start mid-ring

    unsigned short block[10];
    for (int i = 0; i < 10; i++)
        block[i] = static_cast<unsigned short>(100 + i);
    EXPECT_EQ(ks_fifo_in(block, 10), 8u);  // only room for 8
    EXPECT_EQ(ks_fifo_avail(), 0u);
    unsigned short out[10] = {};
    EXPECT_EQ(ks_fifo_out(out, 10), 8u);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[i], 100 + i);
    EXPECT_EQ(ks_fifo_out(out, 10), 0u);
}

// The requested size is rounded up to a power of two: 100 gives 128, 128 stays 128, and 2 is the
// smallest accepted. 1 and 0 give -EINVAL. Presetting size to 99 shows that the call writes size
// (0) even when it fails. The fifo is freed after every case, failed ones included.
TEST(Kfifo, AllocRoundsUpToAPowerOfTwo)
{
    struct {
        unsigned int asked;
        int err;
        unsigned int size;
    } cases[] = {{100, 0, 128}, {128, 0, 128}, {2, 0, 2}, {1, -EINVAL, 0}, {0, -EINVAL, 0}};
    for (auto c : cases) {
        unsigned int size = 99;
        EXPECT_EQ(ks_bytefifo_alloc(c.asked, &size), c.err) << c.asked;
        EXPECT_EQ(size, c.size) << c.asked;
        ks_bytefifo_free();
    }

    unsigned int size;
    ASSERT_EQ(ks_bytefifo_alloc(100, &size), 0);
    char text[200];
    memset(text, 'x', sizeof(text));
    // A 128-byte fifo accepts only the first 128 of the 200 bytes offered, and reading back
    // returns the same 128.
    EXPECT_EQ(ks_bytefifo_in(text, sizeof(text)), 128u);
    char back[200];
    EXPECT_EQ(ks_bytefifo_out(back, sizeof(back)), 128u);
    EXPECT_EQ(memcmp(back, text, 128), 0);
    ks_bytefifo_free();
}

TEST(Kfifo, DefinedFifoIsUsableWithoutInit)
{
    // size 4, 4 of 6 puts accepted, order kept
    EXPECT_EQ(ks_static_fifo_roundtrip(), 440u);
}

// One producer thread and the main thread as the only consumer. Each side yields while the fifo is
// full or empty. Values are cast to unsigned short on both sides, so after 65535 they wrap
// identically and still compare equal. bad counts out-of-order values.
TEST(Kfifo, OneReaderAndOneWriterNeedNoLock)
{
    ks_fifo_init();
    const int n = 200000;
    std::thread producer([&] {
        for (int i = 0; i < n; i++)
            while (!ks_fifo_put(static_cast<unsigned short>(i)))
                std::this_thread::yield();
    });
    int bad = 0;
    for (int i = 0; i < n; i++) {
        unsigned short v;
        while (!ks_fifo_get(&v))
            std::this_thread::yield();
        bad += v != static_cast<unsigned short>(i);
    }
    producer.join();
    EXPECT_EQ(bad, 0);
    EXPECT_TRUE(ks_fifo_is_empty());
}
