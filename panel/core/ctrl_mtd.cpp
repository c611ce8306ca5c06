#include "ctrl_mtd.h"

#include "mtd_standin.h"
#include "tavo_path.h"

#include <QDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

namespace {
const char kMtdBoot[] = "/dev/mtd0";
const char kMtdFactory[] = "/dev/mtd2";
}  // namespace

ctrl_mtd::ctrl_mtd()
    : m_iFd(-1)
{
    std::memset(&m_MtdInfo, 0, sizeof m_MtdInfo);
}

ctrl_mtd::~ctrl_mtd()
{
    if (m_iFd >= 0)
        MtdClose();
}

int ctrl_mtd::MtdOpen(int index)
{
    // A second open of the same object must not leak the first descriptor,
    // and a failed open or query must not leave an older geometry behind.
    if (m_iFd >= 0)
        MtdClose();
    std::memset(&m_MtdInfo, 0, sizeof m_MtdInfo);

    const QByteArray path = tavo::nativePath(QLatin1String(index != 0 ? kMtdFactory : kMtdBoot));
    m_iFd = tavo_mtd_open(path.constData(), O_RDWR);
    if (m_iFd >= 0) {
        mtd_info_user info;
        if (tavo_mtd_ioctl(m_iFd, MEMGETINFO, &info) == 0)
            m_MtdInfo = info;
    }

    std::fprintf(stderr, "MTD type: %u\n", unsigned(m_MtdInfo.type));
    std::fprintf(stderr, "MTD total size : %u bytes\n", m_MtdInfo.size);
    std::fprintf(stderr, "MTD erase size : %u bytes\n", m_MtdInfo.erasesize);
    std::fprintf(stderr, "MTD write size : %u bytes\n", m_MtdInfo.writesize);
    return m_iFd;
}

int ctrl_mtd::MtdErase(unsigned offset, unsigned length)
{
    const unsigned block = m_MtdInfo.erasesize;
    if (block == 0 || offset % block != 0 || length % block != 0 || m_iFd < 0)
        return 0;

    // In 64 bits: offset + length may pass 4 GiB.
    unsigned long long end = static_cast<unsigned long long>(offset) + length;
    if (end > m_MtdInfo.size)
        end = m_MtdInfo.size;
    for (unsigned long long start = offset; start < end; start += block) {
        erase_info_user range;
        range.start = static_cast<__u32>(start);
        range.length = block;
        // Flash without block locking refuses the unlock; the erase decides.
        if (tavo_mtd_ioctl(m_iFd, MEMUNLOCK, &range) != 0)
            qDebug("[APP][INFO]%s: MEMUNLOCK 0x%x refused: %s", __FUNCTION__, range.start,
                   std::strerror(errno));
        if (tavo_mtd_ioctl(m_iFd, MEMERASE, &range) != 0) {
            qWarning("[APP][ERROR]%s: MEMERASE 0x%x failed: %s", __FUNCTION__, range.start,
                     std::strerror(errno));
            return 0;
        }
    }
    return 1;
}

bool ctrl_mtd::RangeFits(long long offset, unsigned length) const
{
    return offset >= 0 && static_cast<unsigned long long>(offset) + length <= m_MtdInfo.size;
}

int ctrl_mtd::MtdRead(int offset, unsigned length, char* buffer)
{
    if (m_iFd < 0 || !RangeFits(offset, length))
        return 0;
    // Positioned: a failed seek can never turn into a read at offset 0.
    return static_cast<int>(tavo_mtd_pread(m_iFd, buffer, length, offset));
}

int ctrl_mtd::MtdWrite(int offset, unsigned length, const char* buffer)
{
    const unsigned unit = m_MtdInfo.writesize;
    if (m_iFd < 0 || !RangeFits(offset, length) || unit == 0 || length % unit != 0)
        return 0;
    // Positioned: a failed seek can never turn into a write at offset 0,
    // which on "/dev/mtd0" is the boot loader.
    const int written = static_cast<int>(tavo_mtd_pwrite(m_iFd, buffer, length, offset));
    tavo_mtd_sync(m_iFd);
    return written;
}

int ctrl_mtd::MtdClose()
{
    if (m_iFd >= 0)
        tavo_mtd_close(m_iFd);
    m_iFd = -1;
    return 0;
}
