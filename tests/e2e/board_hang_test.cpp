// The board that stops answering: mechsim stopped (SIGSTOP) in the middle of
// a job, as a hung board or a stuck simulator stops, and let go on again.
// The panel's port is answered all along, both ports report the mechanism
// not answering within seconds, a page sent meanwhile is refused, and once
// the board goes on the job's pieces come out whole, each copy once.
#include "page_sender.h"
#include "printer_rig.h"
#include "wire_client.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/types.h>

namespace {

using Clock = std::chrono::steady_clock;

// What the test waits at most for one answer of the print server, past
// the 1 s it must answer in, so that a server that stops answering fails
// the test instead of holding it.
const int kAnswerTimeoutMs = 5000;
// The longest a panel's request may wait for its answer.
const long long kAnswerLimitMs = 1000;

long long controlNumber(CPrinterRig &rig, const std::string &name)
{
    const std::string reply = rig.control("get " + name);
    long long value = -1;
    std::sscanf(reply.c_str(), "ok %lld", &value);
    return value;
}

long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// A stopped mechsim is let go on whatever way the test ends: a stopped
// program would not end on the rig's SIGTERM.
class CStoppedBoard
{
public:
    explicit CStoppedBoard(pid_t pid) : m_Pid(pid)
    {
        if (m_Pid > 0 && ::kill(m_Pid, SIGSTOP) != 0)
            m_Pid = -1;
    }
    ~CStoppedBoard() { goOn(); }
    CStoppedBoard(const CStoppedBoard &) = delete;
    CStoppedBoard &operator=(const CStoppedBoard &) = delete;

    bool stopped() const { return m_Pid > 0; }
    void goOn()
    {
        if (m_Pid > 0)
            ::kill(m_Pid, SIGCONT);
        m_Pid = -1;
    }

private:
    pid_t m_Pid;
};

// The panel on port 9999, timing each answer.
class CTimedPanel
{
public:
    CTimedPanel() : m_Link(kPanelPort, kAnswerTimeoutMs) {}

    bool status1(_GetStatus2Body_ *body)
    {
        _VorelPacketT reply;
        if (!ask(CMD_GETSTATUS1, &reply))
            return false;
        *body = PacketRecord<_GetStatus2Body_>(reply);
        return true;
    }
    bool status(_Prn_Status *status)
    {
        _VorelPacketT reply;
        if (!ask(CMD_GETSTATUS, &reply))
            return false;
        *status = PacketRecord<_Prn_Status>(reply);
        return true;
    }
    long long worstMs() const { return m_llWorstMs; }
    int answers() const { return m_iAnswers; }

private:
    bool ask(uint32_t command, _VorelPacketT *reply)
    {
        const Clock::time_point asked = Clock::now();
        const bool answered = m_Link.ask(command, reply);
        m_llWorstMs = std::max(m_llWorstMs, msSince(asked));
        m_iAnswers += answered;
        return answered;
    }

    CWireClient m_Link;
    long long m_llWorstMs = 0;
    int m_iAnswers = 0;
};

bool notAnswering(const _GetStatus2Body_ &body)
{
    return (body.ErrorBits & STATUS_ERR_NOT_ANSWERING) != 0 && body.PrinterState == PRT_ERROR;
}

bool notAnswering(const _Prn_Status &status)
{
    return status.PrinterStatus == PRN_STATUS_ERROR && status.ErrorCode == PRN_ERR_NOT_ANSWERING
           && status.AcceptFlags == 0;
}

// What a cut piece's log says of it: its passes, its length and the ink
// that landed on it.
struct PieceFigures {
    int passes = 0;
    long long length = -1;
    long long drops[3] = {-1, -1, -1};

    bool operator==(const PieceFigures &o) const
    {
        return passes == o.passes && length == o.length && drops[0] == o.drops[0]
               && drops[1] == o.drops[1] && drops[2] == o.drops[2];
    }
};

std::ostream &operator<<(std::ostream &out, const PieceFigures &f)
{
    return out << f.passes << " passes, " << f.length << " units, drop units " << f.drops[0] << " "
               << f.drops[1] << " " << f.drops[2];
}

PieceFigures pieceFigures(const std::string &png)
{
    PieceFigures f;
    QFile file(QString::fromStdString(png.substr(0, png.size() - 4) + ".log"));
    if (!file.open(QIODevice::ReadOnly))
        return f;
    for (const QByteArray &line : file.readAll().split('\n')) {
        unsigned cut = 0;
        if (line.startsWith("pass "))
            ++f.passes;
        else if (std::sscanf(line.constData(), "cut %u: piece of %lld units", &cut, &f.length) == 2)
            continue;
        else
            std::sscanf(line.constData(), "drop units cyan %lld magenta %lld yellow %lld", &f.drops[0],
                        &f.drops[1], &f.drops[2]);
    }
    return f;
}

TEST(BoardHang, AStoppedBoardIsAnErrorOnBothPortsThePanelIsAnsweredAndTheJobPrintsWhole)
{
    CPrinterRig::Options options;
    options.speed = "2";        // a page lasts well past its first pass
    CPrinterRig rig(options);
    ASSERT_TRUE(rig.start()) << rig.why();
    const size_t before = rig.pieces().size();
    const uint32_t printed = rig.block()->status.printed_pages;
    const long long passes = controlNumber(rig, "pen-passes");
    const uint32_t copies = 3;
    ASSERT_EQ(rig.sendPage({"--sample", "--copies", std::to_string(copies), "--timeout", "120"}), 0)
        << rig.why();
    ASSERT_TRUE(pollUntil([&] { return controlNumber(rig, "pen-passes") > passes; }, 120000, 20))
        << rig.logs();

    // The board stops in the middle of the job's first page.
    CStoppedBoard board(rig.sim().pid());
    ASSERT_TRUE(board.stopped());
    const Clock::time_point stoppedAt = Clock::now();
    CTimedPanel panel;
    _GetStatus2Body_ body{};
    _Prn_Status status{};
    _Prn_Status hostStatus{};
    const bool reported = pollUntil(
        [&] {
            if (!panel.status1(&body) || !panel.status(&status))
                return false;
            CWireClient host(kHostPort, kAnswerTimeoutMs);
            return host.status(&hostStatus) && notAnswering(body) && notAnswering(status)
                   && notAnswering(hostStatus);
        },
        30000, 50);
    const long long errorAfterMs = msSince(stoppedAt);
    ASSERT_TRUE(reported) << "after " << errorAfterMs << " ms: panel state " << int(body.PrinterState)
                          << " bits " << body.ErrorBits << ", code " << status.ErrorCode << ", host code "
                          << hostStatus.ErrorCode << ", worst answer " << panel.worstMs() << " ms"
                          << rig.logs();
    EXPECT_LT(errorAfterMs, 10000);
    EXPECT_TRUE(rig.waitForServerLog("mechanism not answering: no answer from it for")) << rig.why();

    // A page a host sends all the same is refused, not queued.
    {
        CWireClient host(kHostPort, kAnswerTimeoutMs);
        _JobStatus_ jobBefore{}, jobAfter{};
        ASSERT_TRUE(host.jobStatus(&jobBefore));
        const QImage image(60, 40, QImage::Format_RGB888);
        _VorelPacketT page = MakePacket(CMD_PRINT_IMAGE);
        SetPacketRecord(&page, MakePageHeader(image, PageOptions()));
        ASSERT_TRUE(host.send(page));
        ASSERT_TRUE(host.send(std::string(size_t(PacketRecord<_ImagePrintHeader_>(page).Size), '\x40')));
        ASSERT_TRUE(host.jobStatus(&jobAfter));
        EXPECT_EQ(jobAfter.TotalJobCount, jobBefore.TotalJobCount);
        EXPECT_TRUE(rig.waitForServerLog("page refused: the mechanism is not answering")) << rig.why();
    }

    // The panel goes on asking as it does, and is answered every time.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(panel.status1(&body)) << "request " << i << rig.logs();
        ASSERT_TRUE(panel.status(&status)) << "request " << i << rig.logs();
        EXPECT_TRUE(notAnswering(body) && notAnswering(status)) << "request " << i;
    }
    const long long worstMs = panel.worstMs();
    std::printf("board stopped: both ports reported it after %lld ms; %d panel requests, the slowest "
                "answered in %lld ms\n",
                errorAfterMs, panel.answers(), worstMs);
    EXPECT_LT(worstMs, kAnswerLimitMs);

    // The board goes on: the error goes, and the job prints on.
    board.goOn();
    ASSERT_TRUE(pollUntil([&] { return panel.status1(&body) && !notAnswering(body); }, 60000, 50))
        << rig.logs();
    EXPECT_TRUE(rig.waitForServerLog("the mechanism answers again")) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + copies)) << rig.why();
    ASSERT_TRUE(pollUntil([&] { return rig.busyMask() == 0; }, 120000, kPollStepMs)) << rig.logs();
    _JobStatus_ job{};
    ASSERT_TRUE(pollUntil(
        [&] {
            CWireClient p(kPanelPort, kAnswerTimeoutMs);
            return p.jobStatus(&job) && job.JobStatus == 0;
        },
        120000, 50))
        << rig.logs();

    // Each copy once, and the one the stop cut through as whole as the others.
    EXPECT_EQ(rig.block()->status.printed_pages, printed + copies);
    EXPECT_EQ(job.TotalJobCount, copies);
    EXPECT_EQ(job.TotalPrintedCount, copies);
    const std::vector<std::string> pieces = rig.pieces();
    ASSERT_EQ(pieces.size(), before + copies) << rig.logs();
    ASSERT_FALSE(QImage(QString::fromStdString(pieces[before])).isNull()) << pieces[before];
    const PieceFigures stoppedPage = pieceFigures(pieces[before]);
    EXPECT_GT(stoppedPage.passes, 0) << pieces[before];
    EXPECT_GT(stoppedPage.drops[0], 0) << pieces[before];
    for (uint32_t copy = 1; copy < copies; ++copy)
        EXPECT_EQ(pieceFigures(pieces[before + copy]), stoppedPage) << pieces[before + copy];
    EXPECT_FALSE(rig.sanitizerReport()) << rig.logs();
    EXPECT_FALSE(rig.server().finished());
}

// A board that does not answer while the print server starts is waited for
// (the server serves no port yet): once it goes on, the printer is ready
// and prints, rather than running on without its device.
TEST(BoardHang, ABoardStoppedWhileThePrintServerStartsIsWaitedFor)
{
    CPrinterRig::Options options;
    options.qaFile = false;
    CPrinterRig rig(options);
    ASSERT_TRUE(rig.prepareRoot() && rig.startSim()) << rig.why();
    CStoppedBoard board(rig.sim().pid());
    ASSERT_TRUE(board.stopped());
    ASSERT_TRUE(rig.launchServer()) << rig.why();
    ASSERT_TRUE(rig.waitForServerLog(" sizeof(Printer) = ")) << rig.why();
    // Longer than a call waits for the board once the server runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(DEVICE_WAIT_MS + 1000));
    EXPECT_EQ(rig.server().err().find("ENC PWM Driver did NOT loaded"), std::string::npos);
    board.goOn();
    ASSERT_TRUE(rig.waitServerReady()) << rig.why();
    const size_t before = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({"--sample", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
}

}  // namespace
