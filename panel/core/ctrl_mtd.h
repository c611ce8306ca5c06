// ctrl_mtd.h - raw access to the board's flash partitions.
//
// "/dev/mtd0" holds the boot loader, "/dev/mtd2" the factory record at
// 0xCF0000. One object per operation: construct, MtdOpen, erase and write
// (or read), MtdClose, destroy. The geometry is the kernel's answer to
// MEMGETINFO and is all zero until an open has read it, so that a partition
// that cannot be opened or asked refuses every erase and write.
//
// Limitations: no OOB data, no bad-block handling, no read-back check; what
// the flash does with a write that the chip cannot take is the kernel's to
// report.
#ifndef TAVOLIN_CTRL_MTD_H
#define TAVOLIN_CTRL_MTD_H

#include <sys/ioctl.h>

#include <mtd/mtd-user.h>

static_assert(sizeof(mtd_info_user) == 32, "MEMGETINFO record size");
static_assert(MEMGETINFO == 0x80204D01, "MEMGETINFO request code");
static_assert(MEMUNLOCK == 0x40084D06, "MEMUNLOCK request code");
static_assert(MEMERASE == 0x40084D02, "MEMERASE request code");

class ctrl_mtd
{
public:
    ctrl_mtd();
    // Closes a descriptor that MtdClose has not closed.
    virtual ~ctrl_mtd();

    // Index 0 opens "/dev/mtd0", any other "/dev/mtd2", read-write; returns
    // the descriptor (-1 when the open failed) and prints the geometry.
    int MtdOpen(int index);
    // 1 done (also when the range starts at or past the end: nothing to
    // erase), 0 refused or failed.
    int MtdErase(unsigned offset, unsigned length);
    // Bytes read, 0 when the range does not fit, -1 when the read failed.
    int MtdRead(int offset, unsigned length, char* buffer);
    // Bytes written, 0 refused, -1 when the write failed.
    int MtdWrite(int offset, unsigned length, const char* buffer);
    // Closes the descriptor and forgets it; 0.
    int MtdClose();

    const mtd_info_user& Geometry() const { return m_MtdInfo; }
    int Descriptor() const { return m_iFd; }

private:
    // Whether [offset, offset + length) lies inside the partition.
    bool RangeFits(long long offset, unsigned length) const;

    mtd_info_user m_MtdInfo;
    int m_iFd;
};

#endif  // TAVOLIN_CTRL_MTD_H
