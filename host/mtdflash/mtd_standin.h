// mtd_standin.h - the MTD flash character devices, or a stand-in for them.
//
// The panel reaches "/dev/mtd0" and "/dev/mtd2" only through these calls. A
// character device (the target) gets the plain system calls. A regular file
// (a development machine, under TAVOLIN_ROOT) is treated as a flash partition
// whose geometry sits in a file beside it, "<partition>.geometry":
//
//   type=3 flags=0xc00 size=0x1000000 erasesize=0x10000 writesize=1 lock=1
//
// and behaves like NOR flash: MEMERASE fills whole erase blocks with 0xFF, a
// write can only clear bits (the new bytes are ANDed into the old ones), so a
// write without an erase before it shows in the data. Without the geometry
// file MEMGETINFO fails as it does on any regular file. With lock=0 the chip
// has no locking and MEMUNLOCK is refused (EOPNOTSUPP); without the
// MTD_WRITEABLE flag (0x400) erase and write are refused (EROFS). Every call
// on a stand-in is appended to "<partition>.log", one line each, so that
// tests and people can see what reached the flash.
//
// Limitations: no OOB area, no bad blocks, no MEMLOCK; the stand-in's data
// file must not be shared with another process that writes it.
#ifndef TAVOLIN_MTD_STANDIN_H
#define TAVOLIN_MTD_STANDIN_H

#include <sys/types.h>

#include <string>
#include <vector>

// open(2) of a partition; a stand-in is recognised here.
int tavo_mtd_open(const char* path, int flags);
// ioctl(2) with the MTD requests MEMGETINFO, MEMUNLOCK and MEMERASE.
int tavo_mtd_ioctl(int fd, unsigned long request, void* arg);
ssize_t tavo_mtd_pread(int fd, void* buffer, size_t length, off_t offset);
ssize_t tavo_mtd_pwrite(int fd, const void* buffer, size_t length, off_t offset);
// The flush after a write: sync(2) on the target, the stand-in's file only
// here (a development machine's other file systems are none of its business).
void tavo_mtd_sync(int fd);
int tavo_mtd_close(int fd);

// ---- for tests and people: the stand-in's files --------------------------

struct CMtdStandInGeometry {
    unsigned Type = 3;             // MTD_NORFLASH
    unsigned Flags = 0xC00;        // MTD_CAP_NORFLASH
    unsigned Size = 0;
    unsigned EraseSize = 0;
    unsigned WriteSize = 1;
    bool Lockable = true;
};

// Creates (or replaces) a stand-in partition at `path`: `Size` bytes of 0xFF
// and its geometry file. Returns false when a file cannot be written.
bool tavo_mtd_standin_create(const std::string& path, const CMtdStandInGeometry& geometry);
// The log lines of the stand-in at `path`, oldest first ("open", "getinfo ok",
// "unlock 0xcf0000 0x10000 ok", "erase 0xcf0000 0x10000 ok",
// "write 0xcf0000 0x800 ok", "read ...", "close").
std::vector<std::string> tavo_mtd_standin_log(const std::string& path);

#endif  // TAVOLIN_MTD_STANDIN_H
