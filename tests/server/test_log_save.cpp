// The daily log file, its line format and date switch, and the log save
// with its results.
#include "log_save.h"

#include "job_parser_globals.h"
#include "process_runner.h"
#include "tavo_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QRegularExpression>

#include <cstring>

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

const QDateTime kMarch5(QDate(2024, 3, 5), QTime(14, 7, 9));

QMessageLogContext context(const char *function, int line)
{
    return QMessageLogContext("printer.cpp", line, function, "default");
}

class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Root.mkdir("/tmp/log"); }

    QByteArray logOf(const QDate &date) const { return m_Root.read(LogFileName(date)); }

    CTempRoot m_Root;
};

TEST_F(LogFileTest, EachLevelWritesOneLineWithItsTag)
{
    struct Case {
        QtMsgType type;
        const char *line;
    } const cases[] = {
        {QtDebugMsg, "[Debug] 2024-03-05 14:07:09  [RIR][INFO]tick: text\n"},
        {QtInfoMsg, "[Info] 2024-03-05 14:07:09  [RIR][INFO]tick: text\n"},
        {QtWarningMsg, "[Warning] 2024-03-05 14:07:09  [RIR][INFO]tick: text\n"},
        // a critical line carries the function and the line number, no separator
        {QtCriticalMsg, "[Critical] 2024-03-05 14:07:09  [RIR][INFO]tick: textslot_tick42\n"},
    };
    QByteArray expected;
    for (const Case &c : cases) {
        LogToFileAt(kMarch5, c.type, context("slot_tick", 42),
                    QStringLiteral("[RIR][INFO]tick: text"));
        expected += c.line;
    }
    EXPECT_EQ(LogFileName(kMarch5.date()), QStringLiteral("/tmp/log/server2024-03-05.log"));
    EXPECT_EQ(logOf(kMarch5.date()), expected);
}

TEST_F(LogFileTest, AMessageAfterMidnightGoesIntoTheNextDaysFile)
{
    const QDateTime before(QDate(2024, 3, 5), QTime(23, 59, 59));
    const QDateTime after(QDate(2024, 3, 6), QTime(0, 0, 1));
    LogToFileAt(before, QtDebugMsg, context("f", 1), QStringLiteral("last of the day"));
    LogToFileAt(after, QtDebugMsg, context("f", 1), QStringLiteral("first of the day"));
    EXPECT_EQ(logOf(before.date()), QByteArray("[Debug] 2024-03-05 23:59:59  last of the day\n"));
    EXPECT_EQ(logOf(after.date()), QByteArray("[Debug] 2024-03-06 00:00:01  first of the day\n"));
}

TEST_F(LogFileTest, AMessageThatCannotBeWrittenIsDropped)
{
    QDir(m_Root.file("/tmp/log")).removeRecursively();
    LogToFileAt(kMarch5, QtDebugMsg, context("f", 1), QStringLiteral("lost"));
    EXPECT_FALSE(m_Root.exists(LogFileName(kMarch5.date())));
    EXPECT_FALSE(m_Root.exists("/tmp/log"));
}

// The message files as the folder holds them: name and size.
QMap<QString, qint64> messageFiles(const CTempRoot &root)
{
    QMap<QString, qint64> files;
    const QDir dir(root.file("/tmp/log"));
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("server*.log")}, QDir::Files))
        files.insert(info.fileName(), info.size());
    return files;
}

// A day's messages past the limit: the file in use and the day's older
// file each stay within it, together they hold the newest messages without
// a gap between them, and no third file is kept.
TEST_F(LogFileTest, ADaysFileIsMovedAsideAtItsLimitAndOnlyTheNewestMessagesAreKept)
{
    const QString text(1000, QLatin1Char('x'));
    const int count = 2600;     // about 2.6 MiB of lines
    for (int i = 0; i < count; ++i)
        LogToFileAt(kMarch5, QtDebugMsg, context("f", 1), QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0')) + text);

    const QMap<QString, qint64> files = messageFiles(m_Root);
    ASSERT_EQ(files.keys(), (QStringList{"server2024-03-05.1.log", "server2024-03-05.log"}));
    for (qint64 size : files)
        EXPECT_LE(size, LOG_FILE_MAX_BYTES);
    // The number of each line, in the order the lines stand.
    QList<int> numbers;
    for (const QString &name : {LogOlderFileName(kMarch5.date()), LogFileName(kMarch5.date())}) {
        for (const QByteArray &line : m_Root.read(name).split('\n')) {
            if (!line.isEmpty())
                numbers << line.mid(int(std::strlen("[Debug] 2024-03-05 14:07:09  ")), 5).toInt();
        }
    }
    ASSERT_FALSE(numbers.isEmpty());
    EXPECT_EQ(numbers.last(), count - 1);
    for (int i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "a gap after line " << numbers[i - 1];
    // the older file was full when it was moved aside
    EXPECT_GT(numbers.size() * (text.size() + 36), LOG_FILE_MAX_BYTES + LOG_FILE_MAX_BYTES / 2);
}

// A new day's file keeps the last day's beside it; older days go.
TEST_F(LogFileTest, ANewDaysFileKeepsOnlyTheLastDayBesideIt)
{
    m_Root.write("/tmp/log/server2024-02-01.log", "from long ago\n");
    m_Root.write("/tmp/log/server2024-02-01.1.log", "from long ago\n");
    m_Root.write("/tmp/log/2024-02-01_101010.log", "collected by a save\n");
    for (int day = 5; day <= 7; ++day)
        LogToFileAt(QDateTime(QDate(2024, 3, day), QTime(12, 0)), QtDebugMsg, context("f", 1),
                    QStringLiteral("day %1").arg(day));
    EXPECT_EQ(messageFiles(m_Root).keys(), (QStringList{"server2024-03-06.log", "server2024-03-07.log"}));
    EXPECT_TRUE(m_Root.exists("/tmp/log/2024-02-01_101010.log"));
}

class LogSaveTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        g_logEnabled = 0;
        qInstallMessageHandler(nullptr);
    }

    // The calls of a script, arguments only.
    QList<QStringList> callsOf(const QString &program) const
    {
        QList<QStringList> out;
        for (const QStringList &call : tavo::recordedCommands()) {
            if (call.value(0) == program)
                out << call.mid(1);
        }
        return out;
    }

    CTempRoot m_Root;
};

TEST_F(LogSaveTest, SavingIsRefusedUntilItIsAllowed)
{
    g_logEnabled = 0;
    {
        CLogCapture log;
        EXPECT_EQ(DoPrintandSaveLog(), LOG_SAVE_DISABLED);
        EXPECT_TRUE(log.contains(QStringLiteral("[TCPS] Log Disabled----------")));
    }
    EXPECT_TRUE(tavo::recordedCommands().isEmpty());
    EXPECT_FALSE(m_Root.exists("/tmp/log"));
}

TEST_F(LogSaveTest, WithoutAStickTheLogsAreCollectedButNotCopied)
{
    g_logEnabled = 1;
    m_Root.write("/etc/mtab", "/dev/sda1 /mnt/usb vfat rw 0 0\n");
    CLogCapture log;
    EXPECT_EQ(DoPrintandSaveLog(), LOG_SAVE_NO_USB);
    EXPECT_TRUE(m_Root.exists("/tmp/log"));
    const QList<QStringList> saves = callsOf(QStringLiteral(LOG_SAVE_SCRIPT));
    ASSERT_EQ(saves.size(), 1);
    ASSERT_EQ(saves[0].size(), 1);
    const QRegularExpression name(QStringLiteral("^/tmp/log/\\d{4}-\\d\\d-\\d\\d_\\d{6}\\.log$"));
    EXPECT_TRUE(name.match(saves[0][0]).hasMatch()) << qPrintable(saves[0][0]);
    EXPECT_TRUE(callsOf(QStringLiteral(LOG_MOVE_SCRIPT)).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("[TCPS][ERROR] does not found usb1!")));

    // File logging stays off: messages still reach the handler in place.
    log.clear();
    qDebug("still here");
    EXPECT_TRUE(log.contains(QStringLiteral("still here")));
}

// A save that did not do its work says so: which step failed, and the
// copy's failure before the collection's. File logging stays off unless the
// logs reached the stick.
TEST_F(LogSaveTest, AFailedStepIsTheSavesResult)
{
    const char *const collect = "echo collected > \"$TAVOLIN_ROOT$1\"";
    const char *const copy = "cp \"$TAVOLIN_ROOT\"/tmp/log/*.log \"$TAVOLIN_ROOT$1\"/";
    const struct {
        const char *what;
        bool folderIsAFile;
        const char *collectScript;
        const char *copyScript;
        int result;
        bool copied;
    } cases[] = {
        {"both scripts succeed", false, collect, copy, LOG_SAVE_OK, true},
        {"the collecting script exits 1", false, "echo partly > \"$TAVOLIN_ROOT$1\"; exit 1", copy,
         LOG_SAVE_COLLECT_FAILED, true},
        {"the copying script exits 1", false, collect, "exit 1", LOG_SAVE_COPY_FAILED, false},
        {"both exit 1", false, "exit 1", "exit 1", LOG_SAVE_COPY_FAILED, false},
        {"the log folder is a file", true, collect, copy, LOG_SAVE_COLLECT_FAILED, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CTempRoot root;
        g_logEnabled = 1;
        root.write("/etc/mtab", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
        root.mkdir("/run/media/sda1");
        if (c.folderIsAFile)
            root.write("/tmp/log", "not a folder");
        root.script("/home/root/savelog.sh", c.collectScript);
        root.script("/home/root/movelog.sh", c.copyScript);

        CLogCapture log;
        EXPECT_EQ(DoPrintandSaveLog(), c.result);
        EXPECT_EQ(!QDir(root.file("/run/media/sda1")).entryList(QDir::Files).isEmpty(), c.copied);
        // Logging to the daily file starts only with logs on the stick.
        qDebug("[RIR][INFO]%s: after the save", "test");
        EXPECT_EQ(log.contains(QStringLiteral("after the save")), !c.copied);
        qInstallMessageHandler(nullptr);
    }
}

TEST_F(LogSaveTest, ASavedLogSwitchesFileLoggingOn)
{
    g_logEnabled = 1;
    m_Root.write("/etc/mtab", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
    m_Root.mkdir("/run/media/sda1");
    // The collecting script writes the file it is named; the copy script
    // copies the log folder to the stick.
    m_Root.script("/home/root/savelog.sh", "echo collected > \"$TAVOLIN_ROOT$1\"");
    m_Root.script("/home/root/movelog.sh", "cp \"$TAVOLIN_ROOT\"/tmp/log/*.log \"$TAVOLIN_ROOT$1\"/");

    EXPECT_EQ(DoPrintandSaveLog(), LOG_SAVE_OK);
    EXPECT_EQ(callsOf(QStringLiteral(LOG_MOVE_SCRIPT)), QList<QStringList>{{"/run/media/sda1"}});
    EXPECT_EQ(QDir(m_Root.file("/run/media/sda1")).entryList(QDir::Files).size(), 1);

    // From now on every message lands in the daily file.
    qDebug("[RIR][INFO]%s: after the save", "test");
    qInstallMessageHandler(nullptr);
    const QByteArray daily = m_Root.read(LogFileName(QDate::currentDate()));
    EXPECT_TRUE(daily.contains("[Debug] ")) << daily.constData();
    EXPECT_TRUE(daily.contains("  [RIR][INFO]test: after the save\n")) << daily.constData();
}

}  // namespace
