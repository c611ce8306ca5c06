// pagesend against printcored itself, started without a driver under a root
// and a TMPDIR of the test's own: the server takes the page from port 9100,
// has no print buffer for it, and the sender reports the page as not queued.
//
// printcored listens on the fixed ports, so this program holds their locks.
// Its single-instance segment is keyed by a file in its TMPDIR, prepared
// before the start and removed at the end (printcored_process.h).
#include "main_window.h"
#include "page_sender.h"
#include "printcored_process.h"
#include "tavo_test_support.h"

#include <QProcess>

#include <gtest/gtest.h>

#include "poll_until.h"

#ifndef PAGESEND_PATH
#error "PAGESEND_PATH names the sender"
#endif

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

bool waitEvents(const std::function<bool()> &done, int ms)
{
    return pollUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }, ms, 5);
}

class PagesendPrintcored : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Printcored.start()); }
    void TearDown() override { m_Printcored.stop(); }

    bool waitLog(const QByteArray &text, int ms = 20000)
    {
        return waitEvents([&] { return m_Log.contains(text); }, ms);
    }

    // pagesend's exit status; its standard error in err.
    int send(const QStringList &args, QByteArray *err)
    {
        QProcess sender;
        sender.start(QStringLiteral(PAGESEND_PATH), args);
        if (!waitEvents([&] { return sender.state() == QProcess::NotRunning; }, 120000))
            return -1;
        *err = sender.readAllStandardError();
        return sender.exitStatus() == QProcess::NormalExit ? sender.exitCode() : -1;
    }

    CPrintcoredProcess m_Printcored;
    QByteArray &m_Log = m_Printcored.m_Log;
};

TEST_F(PagesendPrintcored, AServerWithoutADriverTakesThePageButQueuesNoJobAndTheSenderSaysSo)
{
    // both servers listen once the spitting interval is logged
    ASSERT_TRUE(waitLog("spit_time:")) << m_Log.constData();

    // Without a driver there is no print area: the page arrives whole, finds
    // no buffer and is deleted, and the sender sees the job count unchanged.
    QByteArray err;
    EXPECT_EQ(send({QStringLiteral("--sample"), QStringLiteral("--copies"), QStringLiteral("2")}, &err),
              SEND_REFUSED)
        << err.constData() << m_Log.constData();
    EXPECT_TRUE(m_Log.contains("finished to received image data 1252 720")) << m_Log.constData();
    EXPECT_TRUE(m_Log.contains("has no print buffer: job deleted, not queued")) << m_Log.constData();
    EXPECT_FALSE(m_Log.contains("IMAGE JOB enqued")) << m_Log.constData();
    EXPECT_FALSE(m_Log.contains("Invalid image header")) << m_Log.constData();
}

}  // namespace
