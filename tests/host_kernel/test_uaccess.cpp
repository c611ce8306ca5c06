// copy_*_user and friends: faults are byte-exact, as on the target.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kside.h"
#include "test_util.h"

namespace {
// While a Window exists, user accesses to the n bytes from p fault; the destructor clears the
// fault.
struct Window {
    Window(const void *p, size_t n) { hostk_uaccess_set_fault(p, n); }
    ~Window() { hostk_uaccess_clear_fault(); }
};
}  // namespace

// The parameter is the offset k at which an 8-byte fault window starts inside the 64-byte user
// buffer.
class UaccessFault : public ::testing::TestWithParam<size_t> {};

// The fault window starts at byte k of a 64-byte user buffer.
TEST_P(UaccessFault, CopyToUserStopsAtTheFirstFaultingByte)
{
    // The copy stops at byte k and returns the number of bytes not copied. With k = 31 it writes
    // bytes 0 to 30 and returns 33. Bytes past the 8-byte window also keep 0xee, because nothing
    // is copied after the first fault.
    const size_t k = GetParam();
    unsigned char user[64], kernel[64];
    memset(user, 0xee, sizeof(user));
    for (size_t i = 0; i < sizeof(kernel); i++)
        kernel[i] = static_cast<unsigned char>(i);
    Window w(user + k, 8);

    EXPECT_EQ(ks_copy_to_user(user, kernel, 64), 64 - k);
    for (size_t i = 0; i < 64; i++)
        EXPECT_EQ(user[i], i < k ? kernel[i] : 0xee) << "byte " << i;
}

// The user bytes are i + 1, never 0, so a zero in the kernel buffer from byte k on can only come
// from the zero-fill of the uncopied tail, not from copied data.
TEST_P(UaccessFault, CopyFromUserZeroFillsWhatItCouldNotCopy)
{
    const size_t k = GetParam();
    unsigned char user[64], kernel[64];
    for (size_t i = 0; i < sizeof(user); i++)
        user[i] = static_cast<unsigned char>(i + 1);
    memset(kernel, 0xee, sizeof(kernel));
    Window w(user + k, 8);

    EXPECT_EQ(ks_copy_from_user(kernel, user, 64), 64 - k);
    for (size_t i = 0; i < 64; i++)
        EXPECT_EQ(kernel[i], i < k ? user[i] : 0) << "byte " << i;
}

// clear_user zeroes bytes up to k and returns 64 - k. With k = 0 nothing is cleared and the call
// returns 64.
TEST_P(UaccessFault, ClearUserClearsUpToTheFault)
{
    const size_t k = GetParam();
    unsigned char user[64];
    memset(user, 0xee, sizeof(user));
    Window w(user + k, 8);

    EXPECT_EQ(ks_clear_user(user, 64), 64 - k);
    for (size_t i = 0; i < 64; i++)
        EXPECT_EQ(user[i], i < k ? 0 : 0xee) << "byte " << i;
}

// These cover a fault at the first byte, the second, the middle and the last, where 63 bytes
// succeed and 1 is left over.
INSTANTIATE_TEST_SUITE_P(FaultAt, UaccessFault, ::testing::Values(0, 1, 31, 63));

// A fault window on a different buffer has no effect: all 16 bytes are copied and 0 bytes are
// reported left.
TEST(Uaccess, WindowOutsideTheCopyChangesNothing)
{
    char user[16] = {}, other[16] = {};
    Window w(other, sizeof(other));
    EXPECT_EQ(ks_copy_to_user(user, "0123456789abcdef", 16), 0u);
    EXPECT_EQ(std::string(user, 16), "0123456789abcdef");
}

// Address 0x10 lies in the first page, which faults without any window. Both copies return all 8
// bytes as not copied, and copy_from_user zero-fills buf, which is why every byte ends up 0.
TEST(Uaccess, FirstPageAlwaysFaults)
{
    char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    void *low = reinterpret_cast<void *>(0x10);
    EXPECT_EQ(ks_copy_to_user(low, buf, 8), 8u);
    EXPECT_EQ(ks_copy_from_user(buf, low, 8), 8u);
    for (char c : buf)
        EXPECT_EQ(c, 0);
}

// Faulting on a single byte of the four fails the whole read with -EFAULT and sets the destination
// to 0 rather than leaving the old 7.
TEST(Uaccess, GetUserZeroesTheValueOnAFault)
{
    unsigned int src = 0x11223344, x = 7;
    EXPECT_EQ(ks_get_user_u32(&x, &src), 0);
    EXPECT_EQ(x, 0x11223344u);

    Window w(reinterpret_cast<char *>(&src) + 2, 1);  // one byte of the four
    EXPECT_EQ(ks_get_user_u32(&x, &src), -EFAULT);
    EXPECT_EQ(x, 0u);
}

// put_user writes exactly two bytes, leaving the neighbouring element at 0xffff. When the target
// faults, it returns -EFAULT and leaves the target unchanged.
TEST(Uaccess, PutUserWritesItsSizeOnly)
{
    unsigned short dst[2] = {0xffff, 0xffff};
    EXPECT_EQ(ks_put_user_u16(0x1234, &dst[0]), 0);
    EXPECT_EQ(dst[0], 0x1234);
    EXPECT_EQ(dst[1], 0xffff);

    Window w(&dst[1], 2);
    EXPECT_EQ(ks_put_user_u16(0x5678, &dst[1]), -EFAULT);
    EXPECT_EQ(dst[1], 0xffff);
}

// Each named error must have the same value on the kernel side as in the host's errno.h.
TEST(Errno, KernelNumbersAreTheSystemsNumbers)
{
    struct {
        const char *name;
        int value;
    } cases[] = {{"EPERM", EPERM},       {"ENOENT", ENOENT},       {"EIO", EIO},
                 {"ENXIO", ENXIO},       {"EAGAIN", EAGAIN},       {"ENOMEM", ENOMEM},
                 {"EFAULT", EFAULT},     {"EBUSY", EBUSY},         {"EEXIST", EEXIST},
                 {"ENODEV", ENODEV},     {"EINVAL", EINVAL},       {"ENOTTY", ENOTTY},
                 {"ENOSPC", ENOSPC},     {"ESPIPE", ESPIPE},       {"ERANGE", ERANGE},
                 {"ENOSYS", ENOSYS},     {"ENODATA", ENODATA},     {"ETIME", ETIME},
                 {"EOVERFLOW", EOVERFLOW}, {"EOPNOTSUPP", EOPNOTSUPP},
                 {"ETIMEDOUT", ETIMEDOUT}, {"EINPROGRESS", EINPROGRESS},
                 {"ECANCELED", ECANCELED}, {"EREMOTEIO", EREMOTEIO},
                 {"ENOMEDIUM", ENOMEDIUM}};
    for (auto c : cases)
        EXPECT_EQ(ks_errno_value(c.name), c.value) << c.name;
}

// strscpy returns the length copied when the source fits, so "abcdefg" (7 characters) fits in 8.
// When it does not fit, it returns -E2BIG and keeps size - 1 characters plus the terminator. With
// size 0 it writes nothing at all.
TEST(KernelStrings, StrscpyTruncatesWithE2big)
{
    struct {
        const char *src;
        unsigned long size;
        long ret;
        const char *result;
    } cases[] = {{"abc", 8, 3, "abc"}, {"abcdefgh", 8, -E2BIG, "abcdefg"},
                 {"abcdefg", 8, 7, "abcdefg"}, {"", 1, 0, ""}};
    for (auto c : cases) {
        char dst[16];
        memset(dst, 'z', sizeof(dst));
        EXPECT_EQ(ks_strscpy(dst, c.size, c.src), c.ret) << c.src;
        EXPECT_STREQ(dst, c.result);
    }
    char dst[4] = "xyz";
    EXPECT_EQ(ks_strscpy(dst, 0, "a"), -E2BIG);
    EXPECT_STREQ(dst, "xyz");  // nothing written
}

// The return is the number of characters actually written, without the terminator. The format
// turns "ab" into 4 characters; "abcdef" needs more than 5, so it is cut to "<abcd" and returns 5
// rather than the full length. A zero-size buffer returns 0.
TEST(KernelStrings, ScnprintfReturnsWhatFits)
{
    char buf[6];
    EXPECT_EQ(ks_scnprintf_len(buf, sizeof(buf), "ab"), 4);
    EXPECT_EQ(ks_scnprintf_len(buf, sizeof(buf), "abcdef"), 5);
    EXPECT_STREQ(buf, "<abcd");
    EXPECT_EQ(ks_scnprintf_len(buf, 0, "ab"), 0);
}

TEST(Slab, ZeroSizeAndOverflowingAllocationsBehaveAsTheKernels)
{
    EXPECT_TRUE(ks_zero_size_alloc_roundtrip());
}
