// syscall_seam.h - mmap and sync as the code under test calls them.
//
// The test program that links syscall_seam.cpp is linked with
// -Wl,--wrap=mmap -Wl,--wrap=sync: every call of the two from the code
// linked into it (the print server's library, the fake driver) passes
// through here. sync() calls are counted; an mmap can be made to fail.
#pragma once

#include <atomic>

namespace seam {

// Lets `pass` more mmap calls through, then fails the next one with ENOMEM
// (and lets every later one through).
void FailMmapAfter(int pass);
void DisarmMmap();

int SyncCalls();

}  // namespace seam
