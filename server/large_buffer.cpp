#include "large_buffer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

const uintptr_t kLargePage = uintptr_t(2) << 20;
const int kKept = 2;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23      // Linux 5.14
#endif

// Advice for the whole large pages inside the block; a refusal (no large
// pages in this kernel) changes nothing.
void *AskForLargePages(void *p, size_t bytes)
{
    if (p == nullptr || bytes < 2 * kLargePage)
        return p;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kLargePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    return p;
}

struct Kept {
    void *p = nullptr;
    size_t size = 0;
};

std::mutex g_KeptMutex;
Kept g_Kept[kKept];
size_t g_KeepLimit = PAGE_BUFFER_KEEP_MAX;

// A buffer cut down to the limit; a large block gives its pages beyond it
// back to the system and keeps those before it where they are.
void *CutToLimit(void *p, size_t limit)
{
    void *cut = std::realloc(p, limit);
    return cut ? cut : p;
}

}  // namespace

void *MallocLarge(size_t bytes)
{
    return AskForLargePages(std::malloc(bytes), bytes);
}

void *ReallocLarge(void *p, size_t bytes)
{
    return AskForLargePages(std::realloc(p, bytes), bytes);
}

void *TakePageBuffer(size_t bytes)
{
    void *grow = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_KeptMutex);
        Kept *best = nullptr;
        Kept *largest = nullptr;
        for (Kept &k : g_Kept) {
            if (k.p && k.size >= bytes && (!best || k.size < best->size))
                best = &k;
            if (k.p && (!largest || k.size > largest->size))
                largest = &k;
        }
        if (best) {
            void *p = best->p;
            *best = Kept();
            return p;
        }
        // A buffer too large to be kept again would take the kept one's
        // memory along when it goes.
        if (largest && bytes <= PAGE_BUFFER_KEEP_MAX) {
            grow = largest->p;
            *largest = Kept();
        }
    }
    if (grow) {
        // A large block grows by moving its pages, not its bytes: the part
        // already touched stays resident.
        void *grown = ReallocLarge(grow, bytes);
        if (grown)
            return grown;
        std::free(grow);
    }
    return MallocLarge(bytes ? bytes : 1);
}

void GivePageBuffer(void *p)
{
    if (p == nullptr)
        return;
    size_t limit;
    {
        std::lock_guard<std::mutex> lock(g_KeptMutex);
        limit = g_KeepLimit;
    }
    if (malloc_usable_size(p) > limit && limit >= PAGE_BUFFER_KEEP_MIN)
        p = CutToLimit(p, limit);
    const size_t size = malloc_usable_size(p);
    void *drop = p;
    if (size >= PAGE_BUFFER_KEEP_MIN && size <= PAGE_BUFFER_KEEP_MAX) {
        std::lock_guard<std::mutex> lock(g_KeptMutex);
        Kept *smallest = &g_Kept[0];
        for (Kept &k : g_Kept)
            if (!k.p || (smallest->p && k.size < smallest->size))
                smallest = &k;
        if (!smallest->p || smallest->size < size) {
            drop = smallest->p;
            smallest->p = p;
            smallest->size = size;
        }
    }
    std::free(drop);
}

void SetPageBufferKeepLimit(size_t bytes)
{
    const size_t limit = std::min(bytes, PAGE_BUFFER_KEEP_MAX);
    std::lock_guard<std::mutex> lock(g_KeptMutex);
    g_KeepLimit = limit;
    for (Kept &k : g_Kept) {
        if (!k.p || k.size <= limit)
            continue;
        if (limit < PAGE_BUFFER_KEEP_MIN) {
            std::free(k.p);
            k = Kept();
            continue;
        }
        k.p = CutToLimit(k.p, limit);
        k.size = malloc_usable_size(k.p);
    }
}

size_t PageBufferKeepLimit()
{
    std::lock_guard<std::mutex> lock(g_KeptMutex);
    return g_KeepLimit;
}

bool TouchPages(void *p, size_t bytes, const std::atomic<bool> *stop)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
    const uintptr_t end = begin + bytes;
    bool populate = true;
    for (uintptr_t from = begin; from < end;) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        const uintptr_t to = std::min(end, (from + kLargePage) & ~(kLargePage - 1));
        // The kernel brings the pages in (Linux 5.14 on); each is then
        // written from here with what it holds: under a hypervisor that maps
        // a program's page only at the program's first access, that is the
        // access the page would otherwise pay for, and without the advice it
        // is what brings the page in.
        const uintptr_t first = from & ~(page - 1);
        if (populate)
            populate = madvise(reinterpret_cast<void *>(first), to - first, MADV_POPULATE_WRITE) == 0;
        for (uintptr_t at = from; at < to; at = (at + page) & ~(page - 1)) {
            volatile uint8_t *b = reinterpret_cast<uint8_t *>(at);
            *b = *b;
        }
        from = to;
    }
    return true;
}

void WarmPageBuffers(size_t bytes, const std::atomic<bool> *stop)
{
    if (bytes < PAGE_BUFFER_KEEP_MIN || bytes > PAGE_BUFFER_KEEP_MAX)
        return;
    void *taken[kKept] = {};
    for (void *&p : taken) {
        p = TakePageBuffer(bytes);
        if (p)
            TouchPages(p, bytes, stop);
    }
    for (void *p : taken)
        GivePageBuffer(p);
}
