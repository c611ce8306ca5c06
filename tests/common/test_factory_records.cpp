// The factory records: the flash copy in the settings store and the file of
// factory default positions.
#include "factory_records.h"
#include "settings_app.h"

#include "tavo_test_support.h"

#include <cstring>

namespace {

// Each test runs under its own temporary TAVOLIN_ROOT. Every logical path, such as /dev/mtd2 or
// the factory file, lands inside it, and the Qt log lines are captured so the tests can look for
// them.
class FactoryRecords : public ::testing::Test
{
protected:
    // The flash partition as a file: the record at its offset, nothing before.
    void writeFlash(const QByteArray &record, qint64 padTo = -1)
    {
        // The partition is a plain file at /dev/mtd2 under the root, so /dev must exist before the
        // file is opened.
        m_Root.mkdir("/dev");
        QFile f(m_Root.file("/dev/mtd2"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Seeking past the end of the empty file and then writing leaves a zero-filled gap in
        // front of FACTORY_FLASH_OFFSET.
        ASSERT_TRUE(f.seek(FACTORY_FLASH_OFFSET));
        f.write(record);
        // A padTo of zero or more truncates the file to that length. This lets a test end the
        // partition in the middle of the record; the default of -1 keeps the full length.
        if (padTo >= 0)
            f.resize(padTo);
    }

    // The version and size words are taken from the arguments. The remaining fields are fixed:
    // iSubCmd 38, iRightPos -3, iFeedAmount 530. extra appends that many 0x7f bytes after the
    // record.
    static QByteArray settingFile(int version, int size, int extra = 0)
    {
        _factory_setting_file_ r = {version, size, 38, 5, -3, 130, 820, 1220, 530};
        QByteArray bytes(reinterpret_cast<const char *>(&r), sizeof(r));
        return bytes + QByteArray(extra, '\x7f');
    }

    CTempRoot m_Root;
    CLogCapture m_Log;
};

// The serial text fills the front of the record, byte 27 is bm_adc and byte 28 is driver_ic. The
// log confirms that 2048 bytes were read.
TEST_F(FactoryRecords, FlashRecordFillsTheThreeFactoryMembers)
{
    QByteArray record(FACTORY_FLASH_SIZE, 0);
    std::memcpy(record.data(), "sn:TV2405-0042\n", 15);
    record[27] = 1;
    record[28] = 2;
    writeFlash(record);

    settings_app s;
    s.FactorySettings_load();
    EXPECT_EQ(s.SerialText(), QString("sn:TV2405-0042\n"));
    EXPECT_EQ(s.m_FactoryFlash.bm_adc, 1);
    EXPECT_EQ(s.m_FactoryFlash.driver_ic, 2);
    EXPECT_TRUE(m_Log.contains("[APP][INFO]FactorySettings_load:  read length = 2048"));
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]FactorySettings_load: Driver IC Type : 2"));
}

// Erased flash has no terminator in it. The serial text therefore runs the whole field,
// FACTORY_SERIAL_LEN characters of U+00FF, and both bytes read 0xFF.
TEST_F(FactoryRecords, ErasedFlashGivesASerialTextBoundedByItsField)
{
    writeFlash(QByteArray(FACTORY_FLASH_SIZE, '\xff'));
    settings_app s;
    s.FactorySettings_load();
    EXPECT_EQ(s.SerialText().size(), FACTORY_SERIAL_LEN);
    EXPECT_EQ(s.SerialText(), QString(FACTORY_SERIAL_LEN, QChar(0xFF)));
    EXPECT_EQ(s.m_FactoryFlash.bm_adc, 0xFF);
    EXPECT_EQ(s.m_FactoryFlash.driver_ic, 0xFF);
}

// Without a partition the read length is -1 and the members keep their defaults. A partition that
// ends 20 bytes into the record is ignored as a whole, not in part: neither the serial text nor
// the byte at 28 is taken.
TEST_F(FactoryRecords, UnreadableFlashLeavesTheMembersAsTheyWere)
{
    settings_app s;
    s.FactorySettings_load();   // no partition at all
    EXPECT_EQ(s.SerialText(), QString());
    EXPECT_EQ(s.m_FactoryFlash.driver_ic, 0);
    EXPECT_TRUE(m_Log.contains("read length = -1"));

    QByteArray record(FACTORY_FLASH_SIZE, 0);
    std::memcpy(record.data(), "sn:SHORT\n", 9);
    record[28] = 3;
    writeFlash(record, FACTORY_FLASH_OFFSET + 20);   // the partition ends inside the record
    s.FactorySettings_load();
    EXPECT_EQ(s.SerialText(), QString());
    EXPECT_EQ(s.m_FactoryFlash.driver_ic, 0);
}

// The result codes are: 0 for a good record, even with bytes beyond it; -3 for a wrong size word
// or version word; -2 for a short or empty file; -1 for no file.
TEST_F(FactoryRecords, ReadFactoryInfoResults)
{
    const struct { const char *name; QByteArray file; bool present; int result; } cases[] = {
        {"good", settingFile(1, 36), true, 0},
        {"longer file", settingFile(1, 36, 8), true, 0},
        {"size word 40", settingFile(1, 40), true, -3},
        {"version word 2", settingFile(2, 36), true, -3},
        {"short file", settingFile(1, 36).left(20), true, -2},
        {"empty file", QByteArray(), true, -2},
        {"missing file", QByteArray(), false, -1},
    };
    for (const auto &c : cases) {
        if (c.present)
            m_Root.write(FACTORY_SETTING_FILE, c.file);
        else
            QFile::remove(m_Root.file(FACTORY_SETTING_FILE));
        // The record is zeroed first, so the fields checked below can only have come from the
        // file.
        _factory_setting_file_ r;
        std::memset(&r, 0, sizeof(r));
        EXPECT_EQ(ReadFactoryInfo(&r), c.result) << c.name;
        // A -3 result still fills the record, so the fields are checked for it as well as for 0.
        if (c.result == 0 || c.result == -3) {
            EXPECT_EQ(r.iSubCmd, 38) << c.name;
            EXPECT_EQ(r.iRightPos, -3) << c.name;
            EXPECT_EQ(r.iFeedAmount, 530) << c.name;
        }
    }
}

// The round trip must return the saved record byte for byte, and the file must hold exactly 36
// bytes.
TEST_F(FactoryRecords, SavedPositionsReadBack)
{
    m_Root.mkdir("/opt/prj");
    const _factory_setting_file_ saved = {1, 36, 38, 12, -7, 140, 810, 1230, 529};
    EXPECT_EQ(SaveFactoryInfo(&saved), 0);
    EXPECT_EQ(m_Root.read(FACTORY_SETTING_FILE).size(), 36);

    _factory_setting_file_ read;
    std::memset(&read, 0, sizeof(read));
    EXPECT_EQ(ReadFactoryInfo(&read), 0);
    EXPECT_EQ(std::memcmp(&read, &saved, sizeof(saved)), 0);
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]SaveFactoryInfo: Save FactoryInfo... OK"));
}

// Without /opt/prj under the root the save returns -1. The log names the logical path, not the
// path under the root.
TEST_F(FactoryRecords, SaveWithoutItsFolderFails)
{
    const _factory_setting_file_ saved = {1, 36, 38, 0, 0, 130, 820, 1220, 530};
    EXPECT_EQ(SaveFactoryInfo(&saved), -1);
    EXPECT_TRUE(m_Log.contains("Failed to create file:/opt/prj/factorydefault.bin"));
}

}  // namespace
