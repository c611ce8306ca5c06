// The loading dialog: its jobs run through the process runner's stand-ins
// under a root, its seconds through the shortened time seam.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <functional>

#include "cpaneltime.h"
#include "dialog_loading.h"
#include "poll_until.h"
#include "process_runner.h"
#include "tavo_test_support.h"

namespace {

// One wait step of the dialog lasts 1000 ms / kDivisor.
constexpr int kDivisor = 5;

class LoadingDialog : public ::testing::Test
{
protected:
    void SetUp() override { CPanelTime::SetDivisor(kDivisor); }
    void TearDown() override
    {
        CPanelTime::SetDivisor(1);
        g_iLoadingJobStatus.store(LOADINGJOB_NONE);
    }

    static QString Text(dialog_loading& d) { return d.findChild<QLabel*>("lblloading")->text(); }

    // Runs the dialog modally; `tick` is called every millisecond inside
    // exec(). Records every text the label shows. A dialog still open after
    // 20 s is closed and fails the test.
    QStringList RunDialog(dialog_loading& d, std::function<void()> tick = {})
    {
        QStringList texts{Text(d)};
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (Text(d) != texts.last())
                texts << Text(d);
            if (tick)
                tick();
        });
        poll.start();
        bool hung = false;
        QTimer::singleShot(20000, &d, [&] { hung = true; d.close(); });
        d.exec();
        poll.stop();
        if (Text(d) != texts.last())
            texts << Text(d);
        EXPECT_FALSE(hung) << "the dialog did not close";
        return texts;
    }

    CTempRoot m_Root;
    CLogCapture m_Log;
};

TEST_F(LoadingDialog, NetworkJobCountsWhileTheScriptRunsAndClosesWhenItEnds)
{
    // The stand-in network script runs until the test lets it end.
    m_Root.mkdir("/tmp");
    m_Root.script("/usr/bin/vorel_net_run.sh",
                  "while [ ! -e \"$TAVOLIN_ROOT/tmp/net-go\" ]; do sleep 0.01; done\n"
                  "echo \"$@\" > \"$TAVOLIN_ROOT/tmp/net-done\"");
    dialog_loading d;
    EXPECT_EQ(Text(d), "Configuring...0");
    d.setJobID(LOADINGJOB_NETWORK_SETTING_CHANGED);

    bool released = false;
    QString textAtEnd;
    const QStringList texts = RunDialog(d, [&] {
        if (!released && Text(d) == "Configuring...2") {
            EXPECT_FALSE(m_Root.exists("/tmp/net-done"));
            m_Root.write("/tmp/net-go", "");
            released = true;
        }
        if (textAtEnd.isNull() && g_iLoadingJobStatus.load() == LOADINGJOB_NONE)
            textAtEnd = Text(d);
    });

    ASSERT_TRUE(released) << texts.join(", ").toStdString();
    EXPECT_EQ(m_Root.read("/tmp/net-done"), "start\n");
    EXPECT_EQ(texts.mid(0, 3), QStringList({"Configuring...0", "Configuring...1", "Configuring...2"}));
    // Closed at the first step after the job ended: no count after it.
    if (!textAtEnd.isNull()) {
        EXPECT_EQ(texts.last(), textAtEnd);
    }
    EXPECT_EQ(tavo::recordedCommands(), QList<QStringList>({{"/usr/bin/vorel_net_run.sh", "start"}}));
    EXPECT_TRUE(m_Log.contains("LOADINGJOB_NETWORK_SETTING_CHANGED"));
    EXPECT_TRUE(m_Log.contains("in LoadingJogThread"));
    EXPECT_TRUE(m_Log.contains("Finihed Loading Job!!.."));
}

TEST_F(LoadingDialog, UnknownJobClosesOnTheFirstStep)
{
    // Whole seconds here: the worker of an unknown job ends long before.
    CPanelTime::SetDivisor(2);
    // From before the construction, which arms the first step.
    QElapsedTimer clock;
    clock.start();
    dialog_loading d;
    d.setJobID(7);
    const QStringList texts = RunDialog(d);
    EXPECT_EQ(texts, QStringList({"Configuring...0"}));
    EXPECT_GE(clock.elapsed(), 450);   // coarse timers may fire 5 % early
    EXPECT_TRUE(tavo::recordedCommands().isEmpty());
    EXPECT_FALSE(m_Log.contains("LOADINGJOB_NETWORK_SETTING_CHANGED"));
}

TEST_F(LoadingDialog, AccessPointJobRunsItsCommandsInOrderAndPausesBeforeHostapd)
{
    dialog_loading d;
    // From before the worker starts, so that the whole pause lies inside.
    QElapsedTimer clock;
    clock.start();
    d.setJobID(LOADINGJOB_WIFI_AP_RESTART);
    const QStringList texts = RunDialog(d);
    const qint64 elapsed = clock.elapsed();

    const QList<QStringList> expected = {
        {"killall", "-9", "udhcpc"},
        {"killall", "-9", "wpa_supplicant"},
        {"killall", "-9", "hostapd"},
        {"rmmod", "r8188eu"},
        {"insmod", "/lib/modules/4.19.0-xilinx-v2019.1/kernel/drivers/staging/rtl8188eu/r8188eu.ko"},
        {"/etc/init.d/networking", "stop"},
        {"/etc/init.d/networking", "start"},
        {"hostapd", "-B", "/etc/hostapd/hostapd.conf"},
    };
    EXPECT_EQ(tavo::recordedCommands(), expected);
    // The 3 s pause, then one more step: about four steps after opening,
    // counting meanwhile.
    EXPECT_GE(elapsed, 3000 / kDivisor);
    ASSERT_GE(texts.size(), 2) << texts.join(", ").toStdString();
    EXPECT_EQ(texts.at(1), "Configuring...1");
}

// The worker reads the job only once setJobID has chosen it, and the dialog
// can be destroyed while its worker is still inside a command.
TEST_F(LoadingDialog, DestroyedWhileTheJobRunsWaitsForTheWorker)
{
    m_Root.mkdir("/tmp");
    m_Root.script("/usr/bin/vorel_net_run.sh",
                  "touch \"$TAVOLIN_ROOT/tmp/net-started\"\nsleep 0.3\n"
                  "touch \"$TAVOLIN_ROOT/tmp/net-done\"");
    {
        dialog_loading d;
        // Constructed but no job yet: nothing may start.
        QTimer::singleShot(CPanelTime::Ms(300), &d, [&] { d.setJobID(LOADINGJOB_NETWORK_SETTING_CHANGED); });
        EXPECT_TRUE(pollUntil([&] {
            QCoreApplication::processEvents();
            return m_Root.exists("/tmp/net-started");
        }));
    }
    EXPECT_TRUE(m_Root.exists("/tmp/net-done"));
    EXPECT_EQ(g_iLoadingJobStatus.load(), LOADINGJOB_NONE);
    EXPECT_EQ(tavo::recordedCommands(), QList<QStringList>({{"/usr/bin/vorel_net_run.sh", "start"}}));
}

}  // namespace
