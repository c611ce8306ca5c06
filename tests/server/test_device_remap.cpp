// The device client mapping a simulator started anew, when the mapping
// fails half way: the views are either all on the new region or all still on
// the old one, and nothing of the failed attempt stays open.
#include "enc_pwm_device.h"

#include "fake_enc_pwm_peer.h"
#include "syscall_seam.h"
#include "tavo_test_support.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// Descriptors of this process open on a fake driver's region.
int regionDescriptors()
{
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        if (QFile::symLinkTarget(fds.filePath(name)).contains(QStringLiteral("tavolin-test-region")))
            ++n;
    }
    return n;
}

TEST(DeviceRemap, AMappingThatFailsHalfWayLeavesEveryViewOnTheOldRegion)
{
    CTempRoot root;
    root.mkdir("/dev");
    CEncPwmDevice dev("/dev/enc-pwm");
    printer_info *block = nullptr;
    quint8 *area = nullptr;
    {
        CFakeEncPwmPeer first(0x30000000u);
        ASSERT_TRUE(first.listen(root.file("/dev/enc-pwm")));
        ASSERT_TRUE(dev.open());
        block = static_cast<printer_info *>(dev.map(0, PI_BLOCK_SIZE));
        area = static_cast<quint8 *>(dev.map(PI_PRINT_AREA_OFFSET, PI_PRINT_AREA_SIZE));
        ASSERT_NE(block, nullptr);
        ASSERT_NE(area, nullptr);
    }
    ASSERT_TRUE(dev.peerGone());
    QFile::remove(root.file("/dev/enc-pwm"));
    CFakeEncPwmPeer second(0x38000000u);
    ASSERT_TRUE(second.listen(root.file("/dev/enc-pwm")));
    const int before = regionDescriptors();

    // The first view's new mapping is made, the second's fails.
    seam::FailMmapAfter(1);
    EXPECT_FALSE(dev.reopen());
    seam::DisarmMmap();
    EXPECT_EQ(regionDescriptors(), before);
    EXPECT_EQ(block->cma_addr, 0x30000000u);
    block->status.swath_ready[2] = 5;
    area[7] = 0x11;
    EXPECT_EQ(second.block()->status.swath_ready[2], 0u);
    EXPECT_EQ(second.region()[PI_PRINT_AREA_OFFSET + 7], 0);

    // The next attempt takes the new region under both views.
    ASSERT_TRUE(dev.reopen());
    EXPECT_EQ(regionDescriptors(), before);
    EXPECT_EQ(block->cma_addr, 0x38000000u);
    block->status.swath_ready[2] = 6;
    area[7] = 0x12;
    EXPECT_EQ(second.block()->status.swath_ready[2], 6u);
    EXPECT_EQ(second.region()[PI_PRINT_AREA_OFFSET + 7], 0x12);
    const char record[64] = {0x60};
    EXPECT_EQ(dev.write(record, sizeof(record)), 64);
}

}  // namespace
