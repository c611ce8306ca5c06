// The four bookkeeping files are replaced whole, never rewritten in place:
// a power cut (or a failed write) leaves the old records or the new ones,
// and a failure is logged and reported to whoever depends on it.
#include "factory_records.h"
#include "printer_status.h"
#include "shared_printer_info.h"
#include "settings_app.h"
#include "tavo_test_support.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename Record>
QByteArray bytesOf(const Record &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof(record)));
}

// Files written by this process fail beyond `bytes` (EFBIG), as on a full
// disk; everything comes back when it goes.
class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit limit = m_Old;
        limit.rlim_cur = bytes;
        m_bSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_OldHandler);
    }
    bool set() const { return m_bSet; }

private:
    rlimit m_Old;
    void (*m_OldHandler)(int) = nullptr;
    bool m_bSet = false;
};

class RecordFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        std::memset(&m_Block, 0, sizeof(m_Block));
        delete g_SharedPrinterInfo;
        g_SharedPrinterInfo = new CSharedPrinterInfo(&m_Block, nullptr);
        m_Root.mkdir("/opt/prj");
        m_Root.mkdir("/opt2/prj");
    }
    void TearDown() override
    {
        delete g_SharedPrinterInfo;
        g_SharedPrinterInfo = new CSharedPrinterInfo();
        g_AppConfig = settings_app();
    }

    // A writer of one file: the file before, the action and the file after.
    struct Writer {
        const char *file;
        QByteArray before;
        std::function<void()> write;
        QByteArray after;
    };

    QList<Writer> writers()
    {
        _InkDropRecord_ kept{0x11, 1, 2, 3, 0};
        _InkDropRecord_ added{0x22, 4, 5, 6, 1};
        _HwInfoRecord_ hw{0, 120, 31, 4, 5000, 6000, 700};
        const _factory_setting_file_ positions = {1, 36, 38, 12, -7, 140, 810, 1230, 529};
        qa_block invalid;
        std::memset(&invalid, 0x5C, sizeof(invalid));
        invalid.qa_checksum = 0x1234;
        qa_block driver;
        std::memset(&driver, 0, sizeof(driver));
        driver.fire1_pos = 823;
        driver.qa_checksum = QA_CHECKSUM_VALID;
        return {
            {INK_DROP_DATA_PATH, bytesOf(kept),
             [=] { m_Status.SaveInkDropDataVer2(0x22, 4, 5, 6, 1); },
             bytesOf(kept) + bytesOf(added)},
            // A longer file keeps its tail, as the write from offset 0 did
            // (the job's copies follow the record).
            {HW_INFO_PATH, QByteArray(HW_INFO_FILE_SIZE, '\x7f') + "tail",
             [=] {
                 m_Block.status.printed_pages = hw.PrintedPages;
                 m_Block.status.cut_count = hw.CutCount;
                 m_Block.status.hw_word = hw.HwWord;
                 m_Block.status.paper_length_1 = hw.PaperLength1;
                 m_Block.status.paper_length_2 = hw.PaperLength2;
                 m_Block.status.roll_low = hw.RollLow;
                 m_Status.saveHwInfo();
             },
             // no job, every page counted cut off
             bytesOf(hw) + bytesOf(_HwJobCopies_{0, 0, hw.PrintedPages}) + "tail"},
            {QA_FILE_PATH, bytesOf(invalid) + "tail",
             [=] {
                 m_Block.qa = driver;
                 g_SharedPrinterInfo->loadQaValue();
             },
             bytesOf(driver) + "tail"},
            {FACTORY_SETTING_FILE, QByteArray(40, '\x01'),
             [=] { SaveFactoryInfo(&positions); },
             bytesOf(positions) + QByteArray(4, '\x01')},
        };
    }

    // Entries of the file's folder other than the record files themselves.
    QStringList leftovers(const QString &logical) const
    {
        return QDir(m_Root.file(QFileInfo(logical).path()))
            .entryList(QStringList{QFileInfo(logical).fileName() + ".*"}, QDir::AllEntries | QDir::Hidden);
    }

    mode_t mode(const QString &logical) const
    {
        struct stat st;
        return ::stat(m_Root.file(logical).toLocal8Bit().constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    CTempRoot m_Root;
    CLogCapture m_Log;
    printer_info m_Block;
    CPrinterStatus m_Status;
};

TEST_F(RecordFiles, EachFileIsReplacedByANewOneHoldingTheSameBytes)
{
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.file);
        const QString name = QFileInfo(w.file).fileName();
        m_Root.write(w.file, w.before);
        // A second name for the old file: written in place, it would change too.
        const QString old = QFileInfo(w.file).path() + "/old-" + name;
        ASSERT_EQ(::link(m_Root.file(w.file).toLocal8Bit().constData(),
                         m_Root.file(old).toLocal8Bit().constData()),
                  0);
        ASSERT_EQ(::chmod(m_Root.file(w.file).toLocal8Bit().constData(), 0640), 0);

        w.write();
        EXPECT_EQ(m_Root.read(w.file), w.after);
        EXPECT_EQ(m_Root.read(old), w.before);
        EXPECT_EQ(mode(w.file), mode_t(0640));
        EXPECT_EQ(leftovers(w.file), QStringList());
        // no write failed; the invalid QA record it replaced is reported
        for (const QString &line : m_Log.lines())
            EXPECT_TRUE(!line.contains("[RIR][ERROR]") || line.contains("tavolinQA is not valid")) << line.toStdString();
        EXPECT_EQ(m_Log.contains("tavolinQA is not valid"), w.file == QStringLiteral(QA_FILE_PATH));
        m_Log.clear();
        QFile::remove(m_Root.file(old));
    }
}

TEST_F(RecordFiles, AFailedWriteLeavesTheOldFileAndIsReported)
{
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.file);
        m_Root.write(w.file, w.before);
        m_Block.status.save_hw_info_request = 1;
        m_Log.clear();
        {
            CFileSizeLimit full(8);
            ASSERT_TRUE(full.set());
            w.write();
        }
        EXPECT_EQ(m_Root.read(w.file), w.before);
        EXPECT_EQ(leftovers(w.file), QStringList());
        EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][ERROR]replaceFile: %1: write failed").arg(w.file)));
    }

    // Those who depend on the write hear of its failure.
    m_Block.status.save_hw_info_request = 1;
    {
        CFileSizeLimit full(8);
        m_Status.saveHwInfo();
    }
    EXPECT_EQ(m_Block.status.save_hw_info_request, 1);
    EXPECT_TRUE(m_Log.contains("[RIR][ERROR]saveHwInfo: Failed to write /opt2/prj/HwInfo.bin"));

    m_Root.write(QA_FILE_PATH, QByteArray());
    int qaResult = 0;
    {
        CFileSizeLimit full(8);
        qaResult = g_SharedPrinterInfo->loadQaValue();
    }
    EXPECT_EQ(qaResult, -1);
    EXPECT_TRUE(m_Log.contains("[RIR][ERROR]loadQaValue: Failed to write tavolinQA"));

    const _factory_setting_file_ positions = {1, 36, 38, 0, 0, 130, 820, 1220, 530};
    int factoryResult = 0;
    {
        CFileSizeLimit full(8);
        factoryResult = SaveFactoryInfo(&positions);
    }
    EXPECT_EQ(factoryResult, -2);

    // Once the disk takes it again, the request is answered.
    m_Status.saveHwInfo();
    EXPECT_EQ(m_Block.status.save_hw_info_request, 0);
}

}  // namespace
