// Raw flash access over the file-backed stand-in of the MTD partitions.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ctrl_mtd.h"
#include "factory_records.h"
#include "mtd_standin.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "tavo_test_support.h"

namespace {

constexpr unsigned kBlock = 0x10000;
constexpr unsigned kSize = 0x1000000;        // 16 MiB
constexpr unsigned kRecord = FACTORY_FLASH_OFFSET;

// Each test, and each case inside a loop, builds its own partition file under the temporary root;
// the log capture collects the panel's log lines, which the refusal tests match word for word.
class FlashAccess : public ::testing::Test
{
protected:
    // A stand-in partition at the logical path, every byte erased.
    void MakePartition(const char* logical, unsigned writeSize = 1, unsigned flags = 0xC00,
                       bool lockable = true)
    {
        m_Root.mkdir("/dev");
        CMtdStandInGeometry g;
        g.Size = kSize;
        g.EraseSize = kBlock;
        g.WriteSize = writeSize;
        g.Flags = flags;
        g.Lockable = lockable;
        ASSERT_TRUE(tavo_mtd_standin_create(Native(logical), g));
    }

    std::string Native(const char* logical) const { return m_Root.file(logical).toStdString(); }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void.
    QByteArray Bytes(const char* logical, qint64 offset, qint64 length) const
    {
        QFile f(m_Root.file(logical));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        f.seek(offset);
        return f.read(length);
    }

    // Writes straight into the backing file, past ctrl_mtd, to lay down known contents before a
    // case.
    void Fill(const char* logical, qint64 offset, const QByteArray& bytes) const
    {
        QFile f(m_Root.file(logical));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(offset);
        f.write(bytes);
    }

    // The stand-in's log lines that start with `op`.
    std::vector<std::string> Ops(const char* logical, const std::string& op) const
    {
        // A line matches when its first op.size() characters equal op, so "erase" picks out lines
        // such as "erase 0x... 0x10000 ok".
        std::vector<std::string> found;
        for (const std::string& line : tavo_mtd_standin_log(Native(logical))) {
            if (line.compare(0, op.size(), op) == 0)
                found.push_back(line);
        }
        return found;
    }

    CTempRoot m_Root;
    CLogCapture m_Log;
};

TEST_F(FlashAccess, OpenReadsTheGeometryAndPrintsIt)
{
    // A write size of 2048, so the printed geometry shows a value other than the default of 1.
    MakePartition("/dev/mtd2", 2048);
    ctrl_mtd mtd;
    testing::internal::CaptureStderr();
    const int fd = mtd.MtdOpen(2);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_GE(fd, 0);
    EXPECT_EQ(mtd.Descriptor(), fd);
    EXPECT_EQ(mtd.Geometry().type, 3);
    EXPECT_EQ(mtd.Geometry().size, kSize);
    EXPECT_EQ(mtd.Geometry().erasesize, kBlock);
    EXPECT_EQ(mtd.Geometry().writesize, 2048u);
    EXPECT_EQ(printed, "MTD type: 3\nMTD total size : 16777216 bytes\n"
                       "MTD erase size : 65536 bytes\nMTD write size : 2048 bytes\n");
}

TEST_F(FlashAccess, EraseTakesWholeBlocksInsideThePartition)
{
    struct Case {
        unsigned offset;
        unsigned length;
        int result;
        std::vector<unsigned> erased;   // block starts
    };
    // Misaligned starts or lengths return 0; ranges starting at or past the end are a successful
    // no-op. Worked wrap: start 0xFF0000 plus length 0xFFFF0000 wraps to 0xFE0000 in 32 bits,
    // which is below the start, yet only the last block is erased.
    const Case cases[] = {
        {kRecord, kBlock, 1, {kRecord}},
        {kRecord + 1, kBlock, 0, {}},                       // not on a block boundary
        {kRecord, kBlock + 1, 0, {}},                       // not a whole block
        {kRecord, 3 * kBlock, 1, {kRecord, kRecord + kBlock, kRecord + 2 * kBlock}},
        {kSize - kBlock, 4 * kBlock, 1, {kSize - kBlock}},  // cut at the end
        {kSize, kBlock, 1, {}},                             // at the end: nothing to erase
        {kSize + 4 * kBlock, kBlock, 1, {}},                // past the end
        {0xFFFF0000u, 2 * kBlock, 1, {}},                   // end wraps 32 bits, start past the end
        {kRecord, 0, 1, {}},
        {kSize - kBlock, 0xFFFF0000u, 1, {kSize - kBlock}},   // end wraps 32 bits: cut at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "offset 0x" << c.offset << " length 0x" << c.length);
        // The partition starts fully erased; the three fills then zero seven blocks: block 0, the
        // five from one block before kRecord, and the last block, so any erase that strays one
        // block before or after the record turns zeros into 0xff.
        MakePartition("/dev/mtd2");
        Fill("/dev/mtd2", 0, QByteArray(kBlock, '\0'));
        Fill("/dev/mtd2", kRecord - kBlock, QByteArray(5 * kBlock, '\0'));
        Fill("/dev/mtd2", kSize - kBlock, QByteArray(kBlock, '\0'));

        ctrl_mtd mtd;
        ASSERT_GE(mtd.MtdOpen(2), 0);
        EXPECT_EQ(mtd.MtdErase(c.offset, c.length), c.result);
        mtd.MtdClose();

        std::vector<std::string> expected;
        for (unsigned start : c.erased) {
            char line[64];
            std::snprintf(line, sizeof line, "erase 0x%x 0x%x ok", start, kBlock);
            expected.push_back(line);
            EXPECT_EQ(Bytes("/dev/mtd2", start, kBlock), QByteArray(kBlock, '\xff'));
        }
        // Log lines must match exactly and in order, one per erased block start.
        EXPECT_EQ(Ops("/dev/mtd2", "erase"), expected);
        // Each erased block is preceded by exactly one unlock, so the two counts agree.
        EXPECT_EQ(Ops("/dev/mtd2", "unlock").size(), c.erased.size());
        // Nothing else changed: the blocks that were zero and not erased still are.
        const QByteArray all = Bytes("/dev/mtd2", 0, kSize);
        const qint64 zeros = std::count(all.begin(), all.end(), '\0');
        // Seven zero blocks minus those erased: an erase must change nothing else, and every
        // expected block lies inside a zeroed region.
        EXPECT_EQ(zeros, qint64(7 * kBlock) - qint64(c.erased.size()) * kBlock);
    }
}

TEST_F(FlashAccess, WriteTakesWholeWriteUnits)
{
    struct Case {
        unsigned writeSize;
        int result;
    };
    // A 2048-byte write is accepted when it is a whole number of write units (1 or 2048) and
    // refused with 0 when the unit is 4096.
    const Case cases[] = {{1, 2048}, {2048, 2048}, {4096, 0}};
    QByteArray record(2048, '\0');
    std::memcpy(record.data(), "sn:TV2405-0042\n", 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writeSize);
        MakePartition("/dev/mtd2", c.writeSize);
        ctrl_mtd mtd;
        ASSERT_GE(mtd.MtdOpen(2), 0);
        EXPECT_EQ(mtd.MtdWrite(kRecord, 2048, record.constData()), c.result);
        mtd.MtdClose();
        // A refused write leaves the erased 0xff bytes and logs no write.
        EXPECT_EQ(Bytes("/dev/mtd2", kRecord, 2048), c.result ? record : QByteArray(2048, '\xff'));
        EXPECT_EQ(Ops("/dev/mtd2", "write").size(), c.result ? 1u : 0u);
    }
}

TEST_F(FlashAccess, RangesOutsideThePartitionOrAClosedDeviceAreRefused)
{
    const QByteArray data(0x10000, '\x5a');
    struct Case {
        const char* what;
        int offset;
        unsigned length;
        bool open;
    };
    // Offsets are signed. Worked: kSize - 2047 + 2048 ends at kSize + 1, one byte past; 0x10000 +
    // 0xFFFF8000 wraps to 0x8000, below the start.
    const Case cases[] = {
        {"end past the total size", int(kSize - 1024), 2048, true},
        {"end one byte past", int(kSize - 2047), 2048, true},
        {"offset -1", -1, 2048, true},
        {"negative offset far below", -0x100000, 2048, true},
        {"range wraps 32 bits", 0x10000, 0xFFFF8000u, true},
        {"unopened device", int(kRecord), 2048, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePartition("/dev/mtd2");
        ctrl_mtd mtd;
        if (c.open) {
            ASSERT_GE(mtd.MtdOpen(2), 0);
        }
        // Lengths above 0x10000 get a 16-byte buffer, which stays in bounds because the read is
        // expected to be refused before any bytes move.
        std::vector<char> readBack(c.length <= 0x10000 ? c.length : 16, 'r');
        EXPECT_EQ(mtd.MtdWrite(c.offset, c.length, data.constData()), 0);
        EXPECT_EQ(mtd.MtdRead(c.offset, c.length, readBack.data()), 0);
        // The erase start is rounded down to a block, so every case passes the alignment check; an
        // open device returns 1 whether the range is cut at the end or lies wholly past it, and an
        // unopened one returns 0.
        EXPECT_EQ(mtd.MtdErase(unsigned(c.offset) & ~(kBlock - 1), 0x20000), c.open ? 1 : 0);
        mtd.MtdClose();
        EXPECT_TRUE(Ops("/dev/mtd2", "write").empty());
        EXPECT_TRUE(Ops("/dev/mtd2", "read").empty());
        const QByteArray all = Bytes("/dev/mtd2", 0, kSize);
        // No 0x5a byte anywhere in the file proves that no refused write reached the partition.
        EXPECT_EQ(std::count(all.begin(), all.end(), '\x5a'), 0);
    }
}

TEST_F(FlashAccess, AFailedOpenOrQueryRefusesEraseAndWrite)
{
    const QByteArray data(2048, '\0');
    // No partition file at all.
    {
        ctrl_mtd mtd;
        // A missing partition gives -1 and zeroed geometry, and erase and write then refuse with
        // 0.
        EXPECT_EQ(mtd.MtdOpen(0), -1);
        EXPECT_EQ(mtd.Geometry().size, 0u);
        EXPECT_EQ(mtd.MtdErase(0, kBlock), 0);
        EXPECT_EQ(mtd.MtdWrite(0, 2048, data.constData()), 0);
    }
    // "/dev/mtd0" opens but does not answer MEMGETINFO; the same object had
    // the geometry of "/dev/mtd2" a moment before.
    MakePartition("/dev/mtd2");
    m_Root.write("/dev/mtd0", QByteArray(0x20000, '\x11'));
    ctrl_mtd mtd;
    ASSERT_GE(mtd.MtdOpen(2), 0);
    EXPECT_EQ(mtd.Geometry().size, kSize);
    // Reopening the same object on a file without MEMGETINFO must clear the earlier geometry
    // instead of keeping the 16 MiB of mtd2.
    ASSERT_GE(mtd.MtdOpen(0), 0);
    EXPECT_EQ(mtd.Geometry().size, 0u);
    EXPECT_EQ(mtd.Geometry().erasesize, 0u);
    EXPECT_EQ(mtd.MtdErase(0, kBlock), 0);
    EXPECT_EQ(mtd.MtdWrite(0, 2048, data.constData()), 0);
    mtd.MtdClose();
    // The plain file is untouched, so neither refused call wrote to it.
    EXPECT_EQ(m_Root.read("/dev/mtd0"), QByteArray(0x20000, '\x11'));
    // The first descriptor was closed by the second open.
    EXPECT_EQ(Ops("/dev/mtd2", "close").size(), 1u);
}

TEST_F(FlashAccess, ARefusedEraseFailsAndARefusedUnlockOnlyLogs)
{
    // Without locking the unlock is refused, the erase goes on.
    MakePartition("/dev/mtd2", 1, 0xC00, false);
    Fill("/dev/mtd2", kRecord, QByteArray(kBlock, '\0'));
    {
        ctrl_mtd mtd;
        ASSERT_GE(mtd.MtdOpen(2), 0);
        // The refused unlock is only logged at INFO level; the erase still returns 1 and the block
        // reads 0xff.
        EXPECT_EQ(mtd.MtdErase(kRecord, kBlock), 1);
    }
    EXPECT_EQ(Bytes("/dev/mtd2", kRecord, kBlock), QByteArray(kBlock, '\xff'));
    // The address in the message is kRecord's offset, printed in hex.
    EXPECT_TRUE(m_Log.contains("[APP][INFO]MtdErase: MEMUNLOCK 0xcf0000 refused"));

    // A partition that is not writeable refuses the erase: reported, and the
    // blocks after it are not tried.
    m_Log.clear();
    MakePartition("/dev/mtd2", 1, 0x0);
    ctrl_mtd mtd;
    ASSERT_GE(mtd.MtdOpen(2), 0);
    // Erasing two blocks stops at the first failure: one erase attempt is logged, and the call
    // returns 0.
    EXPECT_EQ(mtd.MtdErase(kRecord, 2 * kBlock), 0);
    EXPECT_TRUE(m_Log.contains("[APP][ERROR]MtdErase: MEMERASE 0xcf0000 failed"));
    EXPECT_EQ(Ops("/dev/mtd2", "erase").size(), 1u);
}

TEST_F(FlashAccess, CloseThenDestroyClosesOnce)
{
    MakePartition("/dev/mtd2");
    // A second descriptor that can be copied onto the partition's old number after MtdClose.
    const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    int fd = -1;
    {
        ctrl_mtd mtd;
        fd = mtd.MtdOpen(2);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(mtd.MtdClose(), 0);
        // After close the object holds -1, so its destructor has no descriptor left to close.
        EXPECT_EQ(mtd.Descriptor(), -1);
        // Another file now holds the number the partition had.
        ASSERT_EQ(::dup2(other, fd), fd);
    }
    // The number still refers to an open file, so the destructor did not close it a second time.
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the destructor closed someone else's file";
    ::close(fd);
    ::close(other);
    EXPECT_EQ(Ops("/dev/mtd2", "close").size(), 1u);

    // Destroyed while still open: the destructor closes it.
    {
        ctrl_mtd mtd;
        ASSERT_GE(mtd.MtdOpen(2), 0);
    }
    // An object destroyed while open closes its descriptor: the second close in the log.
    EXPECT_EQ(Ops("/dev/mtd2", "close").size(), 2u);
}

// What the serial-number screen does, read back by the settings store.
TEST_F(FlashAccess, SerialNumberSequenceLeavesTheRecordAndAMissingEraseShows)
{
    MakePartition("/dev/mtd2");
    // An old record is filled in first, so the sequence of erase, write and read has to replace
    // real contents.
    _factory_flash_info_ old;
    std::memset(&old, 0, sizeof old);
    std::memcpy(old.head.serial, "sn:OLD-0001\n", 12);
    Fill("/dev/mtd2", kRecord, QByteArray(reinterpret_cast<const char*>(&old), sizeof old));

    _factory_flash_info_ record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.head.serial, "sn:TV2405-0042\n", 15);
    record.head.bm_adc = 1;
    record.head.driver_ic = 2;
    const QByteArray bytes(reinterpret_cast<const char*>(&record), sizeof record);

    ctrl_mtd mtd;
    ASSERT_GE(mtd.MtdOpen(2), 0);
    EXPECT_EQ(mtd.MtdErase(kRecord, kBlock), 1);
    // The write returns the byte count, and the read returns the same bytes.
    EXPECT_EQ(mtd.MtdWrite(kRecord, FACTORY_FLASH_SIZE, bytes.constData()), FACTORY_FLASH_SIZE);
    QByteArray readBack(FACTORY_FLASH_SIZE, 'r');
    EXPECT_EQ(mtd.MtdRead(kRecord, FACTORY_FLASH_SIZE, readBack.data()), FACTORY_FLASH_SIZE);
    EXPECT_EQ(readBack, bytes);
    EXPECT_EQ(mtd.MtdClose(), 0);
    EXPECT_EQ(Bytes("/dev/mtd2", kRecord, FACTORY_FLASH_SIZE), bytes);
    // The rest of the erased block after the record stays 0xff.
    EXPECT_EQ(Bytes("/dev/mtd2", kRecord + FACTORY_FLASH_SIZE, kBlock - FACTORY_FLASH_SIZE),
              QByteArray(kBlock - FACTORY_FLASH_SIZE, '\xff'));
    settings_app s;
    s.FactorySettings_load();
    EXPECT_EQ(s.SerialText(), QString("sn:TV2405-0042\n"));
    EXPECT_EQ(s.m_FactoryFlash.driver_ic, 2);

    // The same write over the old record without the erase: bits only clear.
    Fill("/dev/mtd2", kRecord, QByteArray(reinterpret_cast<const char*>(&old), sizeof old));
    ASSERT_GE(mtd.MtdOpen(2), 0);
    EXPECT_EQ(mtd.MtdWrite(kRecord, FACTORY_FLASH_SIZE, bytes.constData()), FACTORY_FLASH_SIZE);
    mtd.MtdClose();
    const QByteArray stored = Bytes("/dev/mtd2", kRecord, FACTORY_FLASH_SIZE);
    const QByteArray oldBytes(reinterpret_cast<const char*>(&old), sizeof old);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stored.at(i), char(bytes.at(i) & oldBytes.at(i))) << i;
    // The AND of the two serials differs from the new record, so a skipped erase shows up as
    // corrupted data.
    EXPECT_NE(stored, bytes);
}

}  // namespace
