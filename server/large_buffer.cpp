#include "large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

const uintptr_t kLargePage = uintptr_t(2) << 20;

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

}  // namespace

void *MallocLarge(size_t bytes)
{
    return AskForLargePages(std::malloc(bytes), bytes);
}

void *ReallocLarge(void *p, size_t bytes)
{
    return AskForLargePages(std::realloc(p, bytes), bytes);
}
