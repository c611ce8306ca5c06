// resident_pages.h - whether memory is in RAM already, so that writing it
// costs no fault.
#ifndef TAVOLIN_RESIDENT_PAGES_H
#define TAVOLIN_RESIDENT_PAGES_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The number of pages of [p, p + bytes) that are not resident.
inline size_t MissingPages(const void *p, size_t bytes)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(p) + bytes;
    std::vector<unsigned char> in((to - from + page - 1) / page);
    if (mincore(reinterpret_cast<void *>(from), to - from, in.data()) != 0)
        return in.size();
    size_t missing = 0;
    for (unsigned char c : in)
        missing += (c & 1) ? 0 : 1;
    return missing;
}

#endif  // TAVOLIN_RESIDENT_PAGES_H
