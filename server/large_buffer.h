// large_buffer.h - memory for a page's bytes.
//
// A page's buffers run to tens of megabytes (the pixels as received, the
// job's copy of them, the extended image and its drop codes) and are filled
// front to back. Memory the process has not touched yet costs a fault per
// 4 KB and a clearing by the kernel, which for a 600 dpi page cost more
// than converting it. So these buffers ask for large pages where the kernel
// offers them to memory that asks (nothing changes where it does not), and
// the pixel buffers, which come and go with every page, are handed on from
// one page to the next instead of going back to the system. At start-up the
// first page's buffers are touched ahead (WarmPageBuffers, TouchPages), so
// that the first page finds them resident as every later page does.
#ifndef TAVOLIN_LARGE_BUFFER_H
#define TAVOLIN_LARGE_BUFFER_H

#include <atomic>
#include <cstddef>

// malloc and realloc that ask for large pages; freed with std::free.
void *MallocLarge(size_t bytes);
void *ReallocLarge(void *p, size_t bytes);

// A buffer of at least bytes for a page's pixels: one given back earlier
// when one is big enough, else the largest one given back grown to bytes
// (the memory it had stays resident), else a new one (null when memory ran
// out). The contents are undefined.
void *TakePageBuffer(size_t bytes);
// Gives a buffer from TakePageBuffer (or any malloc'd one) back; null does
// nothing. At most two are kept, the largest, each of at least
// PAGE_BUFFER_KEEP_MIN bytes; the others are freed. One larger than the
// keep limit is cut down to it first, keeping its first pages: what stays
// kept is at most one standard page's pair of pixel buffers, whatever size
// a page or a download once had.
void GivePageBuffer(void *p);

// The largest buffer kept: the pixels of one standard page (the program
// sets it from its settings), PAGE_BUFFER_KEEP_MAX until set. Buffers kept
// already are cut down to a new, smaller limit.
void SetPageBufferKeepLimit(size_t bytes);
size_t PageBufferKeepLimit();

// Makes every page of [p, p + bytes) resident and writable without
// changing its contents, 2 MB at a time; stops early once *stop is set.
// False when stopped before the end.
bool TouchPages(void *p, size_t bytes, const std::atomic<bool> *stop = nullptr);

// Leaves two kept buffers of at least bytes each, touched: the buffers the
// first page's pixels are received and copied into. Those kept already stay
// (grown when smaller). Stops early once *stop is set.
void WarmPageBuffers(size_t bytes, const std::atomic<bool> *stop = nullptr);

#define PAGE_BUFFER_KEEP_MIN    (size_t(1) << 20)
#define PAGE_BUFFER_KEEP_MAX    (size_t(256) << 20)

#endif  // TAVOLIN_LARGE_BUFFER_H
