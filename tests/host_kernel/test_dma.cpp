// Coherent DMA memory, its cached alias, and user mappings of it.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "kside.h"
#include "mapped_pages.h"
#include "test_util.h"

namespace {
struct File {
    hostk_file *f = hostk_open("ks-echo");
    ~File()
    {
        if (f)
            hostk_release(f);
    }
};

unsigned char *bytes(void *p) { return static_cast<unsigned char *>(p); }
}  // namespace

TEST(Dma, BufferAndAliasLieBelow4GiBAndShareTheirBytes)
{
    unsigned char *cpu = bytes(ks_echo_dma_cpu()), *cached = bytes(ks_echo_dma_cached());
    uint64_t phys = ks_echo_dma_phys();
    ASSERT_NE(cpu, nullptr);
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(cpu, cached);
    EXPECT_LT(reinterpret_cast<uintptr_t>(cpu) + KS_DMA_SIZE, 1ull << 32);
    EXPECT_LT(reinterpret_cast<uintptr_t>(cached) + KS_DMA_SIZE, 1ull << 32);
    EXPECT_GE(phys, 0x10000000u);
    EXPECT_LT(phys, 1ull << 32);
    EXPECT_EQ(phys % 0x10000000u, 0u);

    memcpy(cpu + 100, "coherent", 8);
    EXPECT_EQ(memcmp(cached + 100, "coherent", 8), 0);
    memcpy(cached + KS_DMA_SIZE - 6, "cached", 6);
    EXPECT_EQ(memcmp(cpu + KS_DMA_SIZE - 6, "cached", 6), 0);
}

TEST(Dma, RegionFdGivesTheSameMemoryToAnotherMapping)
{
    uint64_t offset = 0;
    int fd = hostk_dma_region_fd(ks_echo_dma_phys() + 4096 + 12, &offset);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(offset, 4096u + 12u);
    EXPECT_EQ(hostk_dma_region_fd(0x20, &offset), -ENOENT);

    void *p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 4096);
    ASSERT_NE(p, MAP_FAILED);
    memcpy(bytes(ks_echo_dma_cpu()) + 4096 + 12, "shared", 6);
    EXPECT_EQ(memcmp(bytes(p) + 12, "shared", 6), 0);
    munmap(p, 4096);
}

TEST(Dma, MmapOfTheDeviceMapsTheDriversBuffer)
{
    File file;
    ASSERT_NE(file.f, nullptr);
    void *addr = nullptr;
    ASSERT_EQ(hostk_mmap(file.f, 0, 8192, &addr), 0);
    unsigned char *user = bytes(addr), *cpu = bytes(ks_echo_dma_cpu());
    // The entries are installed when mapped, as a kernel's remap does: the
    // first touch of either page takes no fault.
    EXPECT_EQ(presentPages(user, 8192), 2);

    memcpy(user + 5000, "from user", 9);
    EXPECT_EQ(memcmp(cpu + 5000, "from user", 9), 0);
    memcpy(cpu + 10, "from kernel", 11);
    EXPECT_EQ(memcmp(user + 10, "from kernel", 11), 0);

    int fd = -1;
    uint64_t off = 0;
    size_t len = 0;
    ASSERT_EQ(hostk_mmap_info(user + 4096 + 7, &fd, &off, &len), 0);
    EXPECT_EQ(off, 4096u + 7u);
    EXPECT_EQ(len, 4096u - 7u);
    void *again = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 4096);
    ASSERT_NE(again, MAP_FAILED);
    EXPECT_EQ(memcmp(bytes(again) + 5000 - 4096, "from user", 9), 0);
    munmap(again, 4096);

    EXPECT_EQ(hostk_munmap(addr, 8192), 0);
    EXPECT_EQ(hostk_mmap_info(user, &fd, &off, &len), -EINVAL);
}

TEST(Dma, MmapOffsetSelectsPagesOfTheBuffer)
{
    File file;
    void *addr = nullptr;
    ASSERT_EQ(hostk_mmap(file.f, 3 * 4096, 4096, &addr), 0);
    bytes(ks_echo_dma_cpu())[3 * 4096 + 1] = 0x5a;
    EXPECT_EQ(bytes(addr)[1], 0x5a);
    hostk_munmap(addr, 4096);
}

TEST(Dma, MmapErrorsComeBackToTheCaller)
{
    File file;
    void *addr = nullptr;
    EXPECT_EQ(hostk_mmap(file.f, 100, 4096, &addr), -EINVAL);            // unaligned offset
    EXPECT_EQ(hostk_mmap(file.f, 0, KS_DMA_SIZE + 4096, &addr), -EINVAL);  // driver refuses

    ks_echo_remap_outside(1);
    EXPECT_EQ(hostk_mmap(file.f, 0, 4096, &addr), -EAGAIN);  // not DMA memory
    ks_echo_remap_outside(0);
}
