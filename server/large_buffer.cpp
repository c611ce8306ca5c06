#include "large_buffer.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

const uintptr_t kLargePage = uintptr_t(2) << 20;
const int kKept = 2;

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
    {
        std::lock_guard<std::mutex> lock(g_KeptMutex);
        Kept *best = nullptr;
        for (Kept &k : g_Kept)
            if (k.p && k.size >= bytes && (!best || k.size < best->size))
                best = &k;
        if (best) {
            void *p = best->p;
            *best = Kept();
            return p;
        }
    }
    return MallocLarge(bytes ? bytes : 1);
}

void GivePageBuffer(void *p)
{
    if (p == nullptr)
        return;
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
