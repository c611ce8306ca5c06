// mapped_pages.h - how many pages of a range of this process have their
// page-table entry in place (read from /proc/self/pagemap, whose "present"
// bit an unprivileged process may read). A count, not a time: touching a page
// that is not present takes a page fault.
#ifndef TAVOLIN_MAPPED_PAGES_H
#define TAVOLIN_MAPPED_PAGES_H

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// -1 when pagemap cannot be read.
inline long presentPages(const void *address, size_t length)
{
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(address) / page;
    const uintptr_t last = (reinterpret_cast<uintptr_t>(address) + length + page - 1) / page;
    std::vector<uint64_t> entries(last - first);
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t want = ssize_t(entries.size() * sizeof(uint64_t));
    const ssize_t got = ::pread(fd, entries.data(), size_t(want), off_t(first * sizeof(uint64_t)));
    ::close(fd);
    if (got != want)
        return -1;
    long present = 0;
    for (uint64_t e : entries)
        present += (e >> 63) & 1;
    return present;
}

#endif
