// large_buffer.h - memory for a page's bytes.
//
// A page's buffers run to tens of megabytes (the pixels as received, the
// job's copy of them, the extended image and its drop codes) and are filled
// front to back. Where the kernel offers large pages to memory that asks for
// them, these buffers ask: their first touch then faults in 2 MB at a time
// instead of 4 KB, which on a loaded machine cost more than the page's
// conversion. Where it does not, nothing changes. Freed with std::free.
#ifndef TAVOLIN_LARGE_BUFFER_H
#define TAVOLIN_LARGE_BUFFER_H

#include <cstddef>

void *MallocLarge(size_t bytes);
void *ReallocLarge(void *p, size_t bytes);

#endif  // TAVOLIN_LARGE_BUFFER_H
