// Path mapping under TAVOLIN_ROOT and the process runner's stand-ins.
#include "process_runner.h"
#include "tavo_path.h"

#include "poll_until.h"
#include "tavo_test_support.h"

#include <QElapsedTimer>
#include <QProcess>

namespace {

// Registers a CQtAppEnvironment with gtest as a global environment, and gtest takes ownership of
// it; the pointer is kept only so the call runs while statics are initialised, before any test.
const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

TEST(TavoPath, MapsAbsolutePathsUnderTheRootAndKeepsRelativeOnesInTheirFolder)
{
    // Both the value and whether the variable was set are saved, because the table treats unset
    // (nullptr) and empty ("") as different cases, and the restore at the end must bring back
    // whichever of the two held before.
    const QByteArray saved = qgetenv("TAVOLIN_ROOT");
    const bool had = qEnvironmentVariableIsSet("TAVOLIN_ROOT");

    // A root of nullptr means the variable is unset; logical is what goes into tavo::path and
    // mapped is the exact text expected back. For example, with root /tmp/r the path
    // a/../../../etc/shadow becomes etc/shadow: a/.. cancels out and the two further ".." stop at
    // the working folder.
    struct Case { const char *root; const char *logical; const char *mapped; };
    const Case cases[] = {
        {nullptr, "/home/root/vendor.ini", "/home/root/vendor.ini"},
        {"", "/dev/enc-pwm", "/dev/enc-pwm"},
        {"/tmp/r", "/home/root/vendor.ini", "/tmp/r/home/root/vendor.ini"},
        {"/tmp/r/", "/dev/enc-pwm", "/tmp/r/dev/enc-pwm"},
        // A relative name stays in the working folder and never climbs out.
        {"/tmp/r", "./Plotwise", "./Plotwise"},
        {"/tmp/r", "medicine/a.jpg", "medicine/a.jpg"},
        {"/tmp/r", "../x", "x"},
        {"/tmp/r", "a/../../../etc/shadow", "etc/shadow"},
        {"/tmp/r", "..", "."},
        {"/tmp/r", "a..b/c", "a..b/c"},
        {nullptr, "../x", "../x"},
        {"/", "/etc/mtab", "/etc/mtab"},
        // Paths from files or the wire may climb: never above the root.
        {"/tmp/r", "/../../etc/shadow", "/tmp/r/etc/shadow"},
        {"/tmp/r", "/run/media/sda1/../../../../etc", "/tmp/r/etc"},
        {"/tmp/r", "/home/root/../..", "/tmp/r/"},
        {"/tmp/r", "/run/media/sda1/a..b.png", "/tmp/r/run/media/sda1/a..b.png"},
        {nullptr, "/run/media/../etc", "/run/media/../etc"},
    };
    // The variable changes from case to case, so the table passes only if tavo::path reads
    // TAVOLIN_ROOT on each call rather than once.
    for (const Case &c : cases) {
        if (c.root)
            qputenv("TAVOLIN_ROOT", c.root);
        else
            qunsetenv("TAVOLIN_ROOT");
        EXPECT_EQ(tavo::path(QString::fromLatin1(c.logical)).toStdString(), c.mapped)
            << "root " << (c.root ? c.root : "(unset)") << ", " << c.logical;
    }

    // Restores the environment so that later tests see the same TAVOLIN_ROOT state as before this
    // one.
    if (had)
        qputenv("TAVOLIN_ROOT", saved);
    else
        qunsetenv("TAVOLIN_ROOT");
}

class ProcessRunner : public ::testing::Test
{
protected:
    // The scripts below write to $TAVOLIN_ROOT and the tests read those files back through m_Root,
    // so the two must name the same folder; a fresh root per test also means the counts from
    // recordedCommands start from nothing.
    CTempRoot m_Root;
};

TEST_F(ProcessRunner, CallWithoutStandInIsRecordedAndNothingRuns)
{
    // No script exists under the root for these names, so each call is only recorded and reports
    // success: 0 for runProcess and true for startDetached.
    EXPECT_EQ(tavo::runProcess("reboot"), 0);
    EXPECT_EQ(tavo::runProcess("killall", {"-9", "appTavolin"}, 1000), 0);
    EXPECT_TRUE(tavo::startDetached("/usr/bin/fwupdate.sh", {"/tmp/update.tar.gz"}));

    const QList<QStringList> calls = tavo::recordedCommands();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0], QStringList{"reboot"});
    EXPECT_EQ(calls[1], (QStringList{"killall", "-9", "appTavolin"}));
    EXPECT_EQ(calls[2], (QStringList{"/usr/bin/fwupdate.sh", "/tmp/update.tar.gz"}));
    EXPECT_TRUE(m_Root.read(tavo::kCommandLog).startsWith("recorded\treboot\n"));
}

TEST_F(ProcessRunner, StandInRunsWithTheArgumentsAndItsResult)
{
    // The script appends each argument it receives in brackets, so an argument holding a space, a
    // tab or a backslash shows as a single bracketed item only if it arrived as one argument.
    m_Root.script("/usr/bin/vorel_net_set.sh",
                  "for a in \"$@\"; do printf '[%s]' \"$a\" >> \"$TAVOLIN_ROOT/args\"; done\n"
                  "echo configured\nexit 3");
    QByteArray output;
    const QStringList args{"wlan0", "sta", "dhcp", "my net", "pa\tss\\word"};
    // The script's exit status 3 becomes the return value, and only its standard output lands in
    // output.
    EXPECT_EQ(tavo::runProcess("/usr/bin/vorel_net_set.sh", args, 5000, &output), 3);
    EXPECT_EQ(output, QByteArray("configured\n"));
    EXPECT_EQ(m_Root.read("/args"), QByteArray("[wlan0][sta][dhcp][my net][pa\tss\\word]"));

    const QList<QStringList> calls = tavo::recordedCommands();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], QStringList{"/usr/bin/vorel_net_set.sh"} + args);
    EXPECT_TRUE(m_Root.read(tavo::kCommandLog).startsWith("ran\t"));
}

TEST_F(ProcessRunner, BareNameFindsItsStandInOnTheRootsPath)
{
    // The bare name "reboot" is looked up among the root's folders and is found here as
    // /sbin/reboot.
    m_Root.script("/sbin/reboot", "touch \"$TAVOLIN_ROOT/rebooted\"");
    EXPECT_EQ(tavo::runProcess("reboot", {}, 5000), 0);
    EXPECT_TRUE(m_Root.exists("/rebooted"));
}

TEST_F(ProcessRunner, PathsLeadingOutOfTheRootAreNeverRun)
{
    // A script right beside the root, reachable only through "..".
    const QString outside = m_Root.dir() + "-outside.sh";
    QFile script(outside);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch \"$TAVOLIN_ROOT/escaped\"\n");
    script.close();
    QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString name = QFileInfo(outside).fileName();
    // Each name would reach the script beside the root if ".." could climb out. The mapping keeps
    // it inside the root, where no such file exists, so both calls are only recorded and return 0.
    EXPECT_EQ(tavo::runProcess("/../" + name, {}, 5000), 0);
    EXPECT_EQ(tavo::runProcess("../" + name, {}, 5000), 0);
    QFile::remove(outside);
    EXPECT_FALSE(m_Root.exists("/escaped"));
    // Both refused calls still count as recorded commands.
    EXPECT_EQ(tavo::recordedCommands().size(), 2);
}

TEST_F(ProcessRunner, TimeOutKillsTheProgram)
{
    m_Root.script("/usr/bin/wpa_cli", "sleep 20");
    QElapsedTimer clock;
    clock.start();
    // The 200 ms limit ends long before the script's 20 s sleep. The 5 s bound on the clock shows
    // that the call returned without waiting for the script to finish.
    EXPECT_EQ(tavo::runProcess("wpa_cli", {"-i", "wlan0", "status"}, 200), tavo::RUN_TIMED_OUT);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(ProcessRunner, DetachedStandInRunsOnItsOwn)
{
    m_Root.script("/home/root/savelog.sh", "echo \"$1\" > \"$TAVOLIN_ROOT/saved\"");
    ASSERT_TRUE(tavo::startDetached("/home/root/savelog.sh", {"log-2024.tar"}));
    // startDetached returns before the script has run, so the test polls until the file has
    // content instead of reading it at once.
    pollUntil([&] { return !m_Root.read("/saved").isEmpty(); }, 10000, 20);
    EXPECT_EQ(m_Root.read("/saved"), QByteArray("log-2024.tar\n"));
}

TEST_F(ProcessRunner, ProcessOfTheCallerFinishesAlsoWhenOnlyRecorded)
{
    // Even when the command is only recorded, the caller's QProcess has to finish, with exit code
    // 0 and no output, so that code waiting for it to finish is not left waiting.
    QProcess recorded;
    ASSERT_TRUE(tavo::startProcess(recorded, "lsusb"));
    ASSERT_TRUE(recorded.waitForFinished(5000));
    EXPECT_EQ(recorded.exitCode(), 0);
    EXPECT_TRUE(recorded.readAllStandardOutput().isEmpty());

    m_Root.script("/usr/bin/lsusb", "echo 'Bus 001 Device 002: ID 0bda:8179'");
    QProcess standIn;
    ASSERT_TRUE(tavo::startProcess(standIn, "lsusb"));
    ASSERT_TRUE(standIn.waitForFinished(5000));
    EXPECT_EQ(standIn.readAllStandardOutput(), QByteArray("Bus 001 Device 002: ID 0bda:8179\n"));
    EXPECT_EQ(tavo::recordedCommands().size(), 2);
}

}  // namespace
