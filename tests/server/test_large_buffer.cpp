// Page buffers handed on from page to page.
#include "large_buffer.h"
#include "resident_pages.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

const size_t kMiB = size_t(1) << 20;

TEST(PageBuffers, AKeptBufferServesTheNextPageThatFits)
{
    // Taking two leaves none kept from earlier tests.
    void *a = TakePageBuffer(6 * kMiB);
    void *b = TakePageBuffer(8 * kMiB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::memset(a, 1, 6 * kMiB);
    std::memset(b, 2, 8 * kMiB);
    void *smaller = malloc_usable_size(a) <= malloc_usable_size(b) ? a : b;
    void *larger = smaller == a ? b : a;
    GivePageBuffer(a);
    GivePageBuffer(b);
    // The smallest kept buffer that fits comes back, then the other.
    EXPECT_EQ(TakePageBuffer(5 * kMiB), smaller);
    EXPECT_EQ(TakePageBuffer(5 * kMiB), larger);
    // Nothing kept fits: a new one of the size asked for.
    void *c = TakePageBuffer(3 * kMiB);
    ASSERT_NE(c, nullptr);
    EXPECT_GE(malloc_usable_size(c), 3 * kMiB);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    // Three given back: the two largest are kept.
    GivePageBuffer(c);
    GivePageBuffer(a);
    GivePageBuffer(b);
    EXPECT_EQ(TakePageBuffer(2 * kMiB), smaller);
    EXPECT_EQ(TakePageBuffer(2 * kMiB), larger);
    GivePageBuffer(a);
    GivePageBuffer(b);
}

// Takes the kept buffers, so that none is left from an earlier test.
void DrainKept()
{
    void *a = TakePageBuffer(1);
    void *b = TakePageBuffer(1);
    std::free(a);
    std::free(b);
}

TEST(PageBuffers, AKeptBufferTooSmallIsGrownWithWhatItHolds)
{
    DrainKept();
    auto *a = static_cast<unsigned char *>(TakePageBuffer(2 * kMiB));
    ASSERT_NE(a, nullptr);
    std::memset(a, 0xA5, 2 * kMiB);
    GivePageBuffer(a);
    // The kept one grows (its memory stays), it is not dropped for a new one.
    auto *b = static_cast<unsigned char *>(TakePageBuffer(7 * kMiB));
    ASSERT_NE(b, nullptr);
    EXPECT_GE(malloc_usable_size(b), 7 * kMiB);
    EXPECT_EQ(b[0], 0xA5);
    EXPECT_EQ(b[2 * kMiB - 1], 0xA5);
    GivePageBuffer(b);
}

TEST(PageBuffers, TouchingBringsInEveryPageWithoutWritingAndStopsWhenAsked)
{
    const size_t bytes = 5 * kMiB + 4096;
    void *map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto *p = static_cast<unsigned char *>(map);
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(TouchPages(p, bytes, &stop));
    EXPECT_EQ(MissingPages(p, bytes), bytes / 4096);
    p[3 * kMiB] = 0x77;
    EXPECT_TRUE(TouchPages(p, bytes));
    EXPECT_EQ(MissingPages(p, bytes), 0u);
    EXPECT_EQ(p[3 * kMiB], 0x77);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[bytes - 1], 0);
    munmap(map, bytes);
}

TEST(PageBuffers, WarmingLeavesTwoResidentBuffersAndKeepsWhatTheyHold)
{
    DrainKept();
    // One kept already, smaller than the warm size and holding bytes.
    auto *held = static_cast<unsigned char *>(TakePageBuffer(2 * kMiB));
    ASSERT_NE(held, nullptr);
    std::memset(held, 0x3C, 2 * kMiB);
    GivePageBuffer(held);

    const size_t bytes = 9 * kMiB;
    WarmPageBuffers(bytes);
    auto *a = static_cast<unsigned char *>(TakePageBuffer(bytes));
    auto *b = static_cast<unsigned char *>(TakePageBuffer(bytes));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MissingPages(a, bytes), 0u);
    EXPECT_EQ(MissingPages(b, bytes), 0u);
    // Touching changed no byte: the grown one still holds its own.
    unsigned char *grown = a[0] == 0x3C ? a : b;
    EXPECT_EQ(grown[0], 0x3C);
    EXPECT_EQ(grown[2 * kMiB - 1], 0x3C);
    GivePageBuffer(a);
    GivePageBuffer(b);
}

// A page or a download larger than the standard page leaves no more kept
// than the standard page's buffers: what comes back is cut down to the
// limit, its first bytes (and pages) kept; a smaller limit cuts the kept
// ones at once.
TEST(PageBuffers, NothingLargerThanTheKeepLimitIsKept)
{
    DrainKept();
    const size_t before = PageBufferKeepLimit();
    SetPageBufferKeepLimit(4 * kMiB);
    auto *big = static_cast<unsigned char *>(TakePageBuffer(40 * kMiB));
    ASSERT_NE(big, nullptr);
    std::memset(big, 0x6B, 40 * kMiB);
    GivePageBuffer(big);
    auto *kept = static_cast<unsigned char *>(TakePageBuffer(1));
    ASSERT_NE(kept, nullptr);
    EXPECT_LE(malloc_usable_size(kept), 4 * kMiB + 4096);
    EXPECT_EQ(kept[0], 0x6B);
    EXPECT_EQ(kept[4 * kMiB - 1], 0x6B);
    EXPECT_EQ(MissingPages(kept, 4 * kMiB), 0u);
    GivePageBuffer(kept);

    SetPageBufferKeepLimit(2 * kMiB);
    auto *cut = static_cast<unsigned char *>(TakePageBuffer(1));
    ASSERT_NE(cut, nullptr);
    EXPECT_LE(malloc_usable_size(cut), 2 * kMiB + 4096);
    EXPECT_EQ(cut[2 * kMiB - 1], 0x6B);
    std::free(cut);
    SetPageBufferKeepLimit(before);
}

}  // namespace
