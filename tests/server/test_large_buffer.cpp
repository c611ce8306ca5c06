// Page buffers handed on from page to page.
#include "large_buffer.h"

#include <gtest/gtest.h>

#include <malloc.h>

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

}  // namespace
