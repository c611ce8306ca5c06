// The developer programs' help: each answers --help with exit 0 and says
// what its options are, and usbhost says what is missing when it cannot
// reach mechsim's USB cable.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace {

struct ProgramRun {
    int exit = -1;
    QString out, err;
};

// The program to its end (bounded: a hang fails the test, it is not waited out).
ProgramRun RunProgram(const char *program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromLocal8Bit(program), args);
    ProgramRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(10000);
        return r;
    }
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QProcessEnvironment WithoutRoot()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TAVOLIN_ROOT"));
    return env;
}

TEST(ProgramHelp, HelpExitsZeroAndNamesTheOptions)
{
    const struct {
        const char *program;
        QStringList mentions;
    } cases[] = {
        // the media words, each explained
        {MECHSIM_PATH,
         {"--media", "--speed", "--pieces", "continuous", "labels <length> <gap>", "black-mark <pitch> <mark>",
          "width <mm>", "left <counts>", "roll <units>", "front <units>"}},
        {USBHOST_PATH, {"TAVOLIN_ROOT", "--socket", "frame", "status", "page", "file", "update"}},
        {PAGE_PIPELINE_PATH, {"--check", "Exit 0", "3 no verdict", "busy", "--benchmark_filter"}},
    };
    for (const auto &c : cases) {
        const ProgramRun r = RunProgram(c.program, {QStringLiteral("--help")}, WithoutRoot());
        EXPECT_EQ(r.exit, 0) << c.program << "\n" << r.err.toStdString();
        for (const QString &m : c.mentions)
            EXPECT_TRUE(r.out.contains(m)) << c.program << " does not mention " << m.toStdString() << ":\n"
                                           << r.out.toStdString();
    }
}

// Without a root usbhost says so; with a root where no mechsim runs, it says
// that mechsim is not running there.
TEST(ProgramHelp, UsbhostSaysWhatIsMissing)
{
    ProgramRun r = RunProgram(USBHOST_PATH, {QStringLiteral("status")}, WithoutRoot());
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.err.contains(QLatin1String("TAVOLIN_ROOT is not set"))) << r.err.toStdString();

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = WithoutRoot();
    env.insert(QStringLiteral("TAVOLIN_ROOT"), root.path());
    r = RunProgram(USBHOST_PATH, {QStringLiteral("status")}, env);
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.err.contains(QLatin1String("mechsim is not running under ") + root.path())) << r.err.toStdString();
}

}  // namespace
