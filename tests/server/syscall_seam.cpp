/*
 * Counts sync calls and makes one chosen mmap fail with ENOMEM, through the __wrap_ functions that
 * the linker sends both calls to. The seam functions arm and read the two counters these wrappers
 * share.
 */
#include "syscall_seam.h"

#include <cerrno>
#include <sys/mman.h>
#include <sys/types.h>

namespace {

std::atomic<int> s_iMmapPass{-1};       // -1: not armed
std::atomic<int> s_iSyncCalls{0};

}  // namespace

extern "C" {

void *__real_mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset);
void __real_sync(void);

void *__wrap_mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset)
{
    int pass = s_iMmapPass.load();
    // This loop lowers the counter only while it is armed, and pass keeps the value from before
    // the decrement. With FailMmapAfter(1), call one sees 1 and passes, call two sees 0 and fails,
    // and call three sees -1 and passes.
    while (pass >= 0 && !s_iMmapPass.compare_exchange_weak(pass, pass - 1)) {
    }
    if (pass == 0) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return __real_mmap(address, length, protection, flags, fd, offset);
}

void __wrap_sync(void)
{
    ++s_iSyncCalls;
    __real_sync();
}

}  // extern "C"

namespace seam {

void FailMmapAfter(int pass)
{
    s_iMmapPass = pass;
}

void DisarmMmap()
{
    s_iMmapPass = -1;
}

int SyncCalls()
{
    return s_iSyncCalls;
}

}  // namespace seam
