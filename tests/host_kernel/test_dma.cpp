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

    const int closes = ks_echo_vma_closes();
    EXPECT_EQ(hostk_munmap(addr, 8192), 0);
    EXPECT_EQ(hostk_mmap_info(user, &fd, &off, &len), -EINVAL);
    EXPECT_EQ(ks_echo_vma_closes(), closes + 1) << "unmapping closes the area once";
}

// Freed pages go back as the kernel's do: their contents are gone, and the
// next buffer gets them at the same physical address, so a stale mapping of
// the old buffer shows the new owner's data.
TEST(Dma, FreedPagesReadZeroAndGoToTheNextBuffer)
{
    const unsigned long size = 1ul << 20;
    unsigned long long phys = 0, again = 0;
    void *cpu = ks_dma_alloc(size, 0, &phys);
    ASSERT_NE(cpu, nullptr);
    uint64_t offset = 0;
    const int fd = hostk_dma_region_fd(phys, &offset);
    ASSERT_GE(fd, 0);
    void *stale = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(stale, MAP_FAILED);
    memcpy(cpu, "first owner", 11);
    ks_dma_free(cpu, size, phys);
    EXPECT_EQ(bytes(stale)[0], 0);
    EXPECT_EQ(hostk_dma_region_fd(phys, &offset), -ENOENT);

    void *next = ks_dma_alloc(size, 0, &again);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(again, phys);
    EXPECT_EQ(bytes(next)[0], 0) << "a new buffer starts zeroed";
    memcpy(next, "next owner", 10);
    EXPECT_EQ(memcmp(stale, "next owner", 10), 0);
    munmap(stale, 4096);
    ks_dma_free(next, size, again);
}

// Without a pool of its own, a buffer comes from the default area; what it
// cannot give falls to the page allocator, which has nothing above 4 MiB and
// warns about it unless asked not to.
TEST(Dma, WhatNoAreaGivesFailsWithTheAllocatorsWarningUnlessNoWarn)
{
    unsigned long long phys = 0, none = 0, areaPhys = 0;
    hostk_dma_set_default_area(0);
    hostk_log_clear();
    void *pages = ks_dma_alloc(4ul << 20, 0, &phys);
    EXPECT_NE(pages, nullptr) << "the page allocator gives up to 4 MiB";
    EXPECT_EQ(ks_dma_alloc(6ul << 20, 1, &none), nullptr);
    EXPECT_EQ(hostk_log_contains("WARNING"), 0u);
    EXPECT_EQ(ks_dma_alloc(6ul << 20, 0, &none), nullptr);
    EXPECT_EQ(hostk_log_contains("WARNING: at mm/page_alloc.c"), 1u);

    hostk_dma_set_default_area(8ul << 20);
    void *fromArea = ks_dma_alloc(6ul << 20, 0, &areaPhys);
    EXPECT_NE(fromArea, nullptr);
    hostk_dma_set_default_area(UINT64_MAX);
    ks_dma_free(fromArea, 6ul << 20, areaPhys);
    ks_dma_free(pages, 4ul << 20, phys);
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
