// Faults on the running printer: printcored over mechsim under a temporary
// root, driven only as the outside world drives it (the ports, the device
// socket, mechsim's control). After each fault the printer is whole again:
// no busy print buffer left behind, no job counted as running, the printer
// settings as they were, and the next page comes out as a picture.
#include "factory_records.h"
#include "page_sender.h"
#include "printer_rig.h"
#include "printer_status.h"
#include "protocol_devsub.h"
#include "wire_client.h"

#include <QSettings>
#include <QSharedMemory>

#include <QImage>

#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// Longest wait for a printer to come to rest after a fault.
const int kSettleMs = 60000;

// A page that takes the printer long enough that a fault sent once its
// first pass has fired lands inside it.
const std::vector<std::string> kLongJob = {"--sample", "--copies", "4", "--timeout", "120"};

long long controlNumber(CPrinterRig &rig, const std::string &name)
{
    const std::string reply = rig.control("get " + name);
    long long value = -1;
    std::sscanf(reply.c_str(), "ok %lld", &value);
    return value;
}

// Waits until the pen has fired a pass since passes were counted.
bool waitForPassAfter(CPrinterRig &rig, long long passes)
{
    return pollUntil([&] { return controlNumber(rig, "pen-passes") > passes; }, 120000, 20);
}

std::string printerSettings()
{
    CWireClient panel(kPanelPort);
    return panel.printerSettings();
}

// The printer idle and consistent: no print buffer busy, no job running as
// the job status tells it, every counted copy printed.
::testing::AssertionResult settled(CPrinterRig &rig)
{
    if (!pollUntil([&] { return rig.busyMask() == 0; }, kSettleMs, kPollStepMs))
        return ::testing::AssertionFailure()
               << "busy mask stays " << int(rig.busyMask()) << rig.logs();
    _JobStatus_ job{};
    const bool idle = pollUntil(
        [&] {
            CWireClient panel(kPanelPort);
            return panel.jobStatus(&job) && job.JobStatus == 0;
        },
        kSettleMs, 50);
    if (!idle)
        return ::testing::AssertionFailure()
               << "the job status says printing (state " << int(rig.state()) << ", jobs "
               << job.TotalJobCount << ", printed " << job.TotalPrintedCount << ")" << rig.logs();
    return ::testing::AssertionSuccess();
}

// The sample page sent as a host sends it comes out as one more piece
// whose picture loads.
::testing::AssertionResult printsNextPage(CPrinterRig &rig)
{
    if (!settled(rig))
        return settled(rig);
    const size_t before = rig.pieces().size();
    if (rig.sendPage({"--sample", "--timeout", "60"}, 90000) != 0)
        return ::testing::AssertionFailure() << rig.why();
    if (!rig.waitForPieces(before + 1))
        return ::testing::AssertionFailure() << rig.why();
    const std::string png = rig.pieces()[before];
    if (QImage(QString::fromStdString(png)).isNull())
        return ::testing::AssertionFailure() << png << " is no picture";
    if (rig.sanitizerReport())
        return ::testing::AssertionFailure() << "a sanitizer report" << rig.logs();
    return settled(rig);
}

// ---- faults in the middle of a page ----------------------------------------

// Slow enough that a page lasts well past its first pass.
CPrinterRig::Options realTime()
{
    CPrinterRig::Options options;
    options.speed = "2";
    return options;
}

TEST(Faults, AStopInTheMiddleOfAJobEndsItAndTheNextPagePrints)
{
    CPrinterRig rig(realTime());
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string settings = printerSettings();
    const size_t before = rig.pieces().size();
    const long long passes = controlNumber(rig, "pen-passes");
    ASSERT_EQ(rig.sendPage(kLongJob), 0) << rig.why();
    ASSERT_TRUE(waitForPassAfter(rig, passes)) << rig.logs();

    CWireClient panel(kPanelPort);
    _VorelPacketT reply;
    ASSERT_TRUE(panel.send(MakePacket(CMD_STOPPRINTING)));
    ASSERT_TRUE(rig.waitForServerLog("COMMAND : CMD_STOPPRINTING")) << rig.why();
    EXPECT_TRUE(settled(rig));
    // the stop ended the job: not all its copies came out
    EXPECT_LT(rig.pieces().size(), before + 4) << rig.logs();
    EXPECT_TRUE(printsNextPage(rig));
    EXPECT_EQ(printerSettings(), settings);
    (void)reply;
}

struct MidPageFault {
    const char *name;
    const char *set;        // mechsim control request that makes the fault
    const char *clear;      // and the one that takes it away
    uint32_t error;         // the status reply's error code meanwhile
    const char *logLine;    // the driver's line about it
    // where the fault can show in two ways (as it meets the carriage
    // running or starting), the other code and its line
    uint32_t otherError = PRN_ERR_NONE;
    const char *otherLogLine = nullptr;
    bool pressF2 = false;   // the operator's F2 (the full check) once it is cleared
};

class MidPage : public ::testing::TestWithParam<MidPageFault>
{
};

TEST_P(MidPage, TheFaultIsReportedAndOnceClearedTheNextPagePrints)
{
    const MidPageFault &fault = GetParam();
    CPrinterRig::Options options = realTime();
    options.editQa = [](qa_block &qa) { qa.qa[QA_WATCH_COVER] = 1; };
    CPrinterRig rig(options);
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string settings = printerSettings();
    const long long passes = controlNumber(rig, "pen-passes");
    ASSERT_EQ(rig.sendPage(kLongJob), 0) << rig.why();
    ASSERT_TRUE(waitForPassAfter(rig, passes)) << rig.logs();

    ASSERT_EQ(rig.control(fault.set).substr(0, 2), "ok");
    CWireClient panel(kPanelPort);
    _Prn_Status status{};
    const auto shown = [&](uint32_t code) { return code == fault.error || (fault.otherLogLine && code == fault.otherError); };
    EXPECT_TRUE(pollUntil([&] { return panel.status(&status) && shown(status.ErrorCode); }, 60000, 50))
        << "error code " << status.ErrorCode << rig.logs();
    EXPECT_TRUE(rig.waitForSimLog(status.ErrorCode == fault.error ? fault.logLine : fault.otherLogLine))
        << rig.why();

    ASSERT_EQ(rig.control(fault.clear).substr(0, 2), "ok");
    if (fault.pressF2) {
        // a carriage error ends the job in the driver itself; the check
        // clears the error bits
        EXPECT_TRUE(rig.waitForSimLog("STOP FLAG ON : clear data")) << rig.why();
        ASSERT_EQ(rig.control("set button.2 1").substr(0, 2), "ok");
        EXPECT_TRUE(rig.waitForSimLog("Button F2 pressed")) << rig.why();
        ASSERT_EQ(rig.control("set button.2 0").substr(0, 2), "ok");
    } else {
        // what was left of the job goes away with a stop, as a panel does it
        ASSERT_TRUE(panel.send(MakePacket(CMD_STOPPRINTING)));
    }
    EXPECT_TRUE(pollUntil([&] { return rig.state() == PRT_READY; }, 120000, kPollStepMs))
        << int(rig.state()) << rig.logs();
    EXPECT_TRUE(printsNextPage(rig));
    EXPECT_EQ(printerSettings(), settings);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MidPage,
    ::testing::Values(MidPageFault{"CoverOpened", "set cover 1", "set cover 0", PRN_ERR_COVER_OPEN,
                                   "COVER OPENDED!"},
                      // paper caught under the pen holds the carriage where it is:
                      // a stall when it runs, a jam when it starts a pass
                      MidPageFault{"CarriageJammed", "set carriage-blocked 1", "set carriage-blocked 0",
                                   PRN_ERR_MECHANISM, "Motor stall", PRN_ERR_PAPER_JAM, "Motor JAM",
                                   true}),
    [](const ::testing::TestParamInfo<MidPageFault> &info) { return info.param.name; });

// ---- what a restart leaves -----------------------------------------------------

// The printer's status as command 9 and the job status tell it.
struct Figures {
    _GetStatus2Body_ status{};
    _JobStatus_ job{};
};

bool figures(Figures *f)
{
    CWireClient panel(kPanelPort);
    _VorelPacketT reply;
    if (!panel.ask(CMD_GETSTATUS1, &reply))
        return false;
    f->status = PacketRecord<_GetStatus2Body_>(reply);
    return panel.jobStatus(&f->job);
}

// The printer at rest after a restart: no buffer busy and nothing printing
// (the driver ends a job with its last cut).
::testing::AssertionResult atRest(CPrinterRig &rig, Figures *f)
{
    const bool rested = pollUntil(
        [&] { return rig.busyMask() == 0 && figures(f) && f->job.JobStatus == 0; }, kSettleMs * 4, 100);
    if (!rested)
        return ::testing::AssertionFailure() << "the printer did not come to rest (busy "
                                             << int(rig.busyMask()) << ")" << rig.logs();
    return ::testing::AssertionSuccess();
}

// A server started over an earlier server's job holds printing until the
// driver is done with it; then it shows what the job lost.
::testing::AssertionResult earlierJobDone(CPrinterRig &rig)
{
    // whether it follows one is decided before its first tick
    if (!rig.waitForServerLog("INIT SEQUENCE START"))
        return ::testing::AssertionFailure() << rig.why();
    if (rig.server().err().find("the driver holds an earlier print server's job") == std::string::npos)
        return ::testing::AssertionSuccess();
    if (rig.waitForServerLog("the driver is done with the earlier print server's job", 300000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << rig.why();
}

// The operator clears the lost copies (command 25 with 0).
void clearLostCopies()
{
    CWireClient panel(kPanelPort);
    const uint32_t reset = 0;
    _VorelPacketT request = MakePacket(CMD_INIT_JOBSTATUS);
    SetPacketBody(&request, &reset, sizeof reset);
    panel.send(request);
    _JobStatus_ job{};
    panel.jobStatus(&job);      // the reset is done once the next request is answered
}

// A small page that prints fast: copies of it count pieces quickly.
std::string smallPage(CPrinterRig &rig)
{
    const std::string path = rig.file("/small-page.png");
    QImage image(600, 240, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, (x / 40) % 2 ? 200 : 40));
    image.save(QString::fromStdString(path));
    return path;
}

// ---- printcored killed and started again -----------------------------------

TEST(Faults, APrintServerKilledInTheMiddleOfAPageIsFollowedByOneThatPrints)
{
    CPrinterRig rig(realTime());
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string settings = printerSettings();
    Figures before;
    ASSERT_TRUE(figures(&before));
    const long long passes = controlNumber(rig, "pen-passes");
    ASSERT_EQ(rig.sendPage(kLongJob), 0) << rig.why();
    ASSERT_TRUE(waitForPassAfter(rig, passes)) << rig.logs();
    rig.killServer();

    ASSERT_TRUE(rig.startServer()) << rig.why();
    EXPECT_TRUE(rig.waitForServerLog("an earlier print server's job is still in the driver")) << rig.why();
    EXPECT_EQ(rig.runSecondServer(), 0);
    // The driver prints what it can of the page (its print data may not be
    // whole); whatever of its 4 copies it did not count is shown lost.
    ASSERT_TRUE(earlierJobDone(rig));
    ASSERT_TRUE(settled(rig));
    Figures after;
    ASSERT_TRUE(figures(&after));
    const uint32_t counted = after.status.PageCount - before.status.PageCount;
    EXPECT_LE(counted, 4u);
    EXPECT_EQ(after.status.LostCopies, 4u - counted);
    EXPECT_EQ(after.job.TotalJobCount, 4u);
    EXPECT_EQ(after.job.TotalPrintedCount, counted);
    clearLostCopies();
    EXPECT_TRUE(printsNextPage(rig));
    EXPECT_EQ(printerSettings(), settings);
}

// printcored killed while it converts a tall page, right after the page
// went to the driver with its first swaths: the page's print data are not
// whole and nobody writes the rest. The driver does not wait for them
// without end: the next server takes the page out once nothing else is left,
// shows its copies lost, and printing goes on.
TEST(Faults, APageWhosePrintDataAKilledServerDidNotFinishIsTakenOutAndShownLost)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string page = rig.file("/tall-page.png");
    QImage tall(1000, 4000, QImage::Format_RGB888);
    for (int y = 0; y < tall.height(); ++y)
        for (int x = 0; x < tall.width(); ++x)
            tall.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256));
    ASSERT_TRUE(tall.save(QString::fromStdString(page)));
    Figures before;
    ASSERT_TRUE(figures(&before));
    ASSERT_EQ(rig.sendPage({page, "--copies", "3", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForSimLog("mechsim: record 0xa1")) << rig.why();
    rig.killServer();

    ASSERT_TRUE(rig.launchServer()) << rig.why();
    ASSERT_TRUE(earlierJobDone(rig));
    Figures after;
    ASSERT_TRUE(atRest(rig, &after));
    const uint32_t counted = after.status.PageCount - before.status.PageCount;
    EXPECT_LE(counted, 3u);
    EXPECT_EQ(after.status.LostCopies, 3u - counted);
    clearLostCopies();
    EXPECT_TRUE(printsNextPage(rig));
}

// What a killed server leaves of its single-instance segment: the segment
// and its key file, each left or removed. The next server serves in every
// case, and a second one beside it leaves with status 0.
TEST(Faults, AKilledServerIsFollowedByOneThatServesWhateverItsSegmentLeft)
{
    // Segments left without their key file, unless a later key file landed
    // on them (the next server then took them away).
    std::vector<int> unreachable;
    struct CRemove {
        std::vector<int> &ids;
        ~CRemove()
        {
            for (int id : ids)
                if (id >= 0)
                    shmctl(id, IPC_RMID, nullptr);
        }
    } removeUnreachable{unreachable};
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    for (int leftOver = 0; leftOver < 4; ++leftOver) {
        const bool keepSegment = leftOver & 1, keepKeyFile = leftOver & 2;
        SCOPED_TRACE("segment " + std::string(keepSegment ? "left" : "removed") + ", key file "
                     + (keepKeyFile ? "left" : "removed"));
        rig.killServer();
        ASSERT_TRUE(rig.segment().exists());
        if (!keepSegment)
            rig.segment().with([](QSharedMemory &segment) {
                if (segment.attach())
                    segment.detach();
                return true;
            });
        if (!keepKeyFile) {
            rig.segment().with([&](QSharedMemory &segment) {
                // a segment whose key file is gone can only be removed by its id
                const QByteArray keyFile = QFile::encodeName(segment.nativeKey());
                if (keepSegment)
                    unreachable.push_back(shmget(ftok(keyFile.constData(), 'Q'), 0, 0));
                return QFile::remove(segment.nativeKey());
            });
        }
        ASSERT_TRUE(rig.startServer()) << rig.why();
        _Prn_Status status{};
        ASSERT_TRUE(pollUntil(
            [&] {
                CWireClient panel(kPanelPort);
                return panel.status(&status);
            },
            60000, 50))
            << rig.logs();
        EXPECT_EQ(rig.runSecondServer(), 0) << rig.logs();
    }
    EXPECT_TRUE(printsNextPage(rig));
}

// ---- printcored and the board killed and started again ----------------------

// printcored killed in the middle of a job of 6 copies, after 2 pieces were
// cut: the driver prints the copies it holds to their end, and the next
// server follows it. Every copy comes out once, the page counter has risen
// by the pieces cut, the job status reads 6 of 6 and nothing is shown lost.
TEST(Restarts, APrintServerKilledMidJobLeavesTheDriverPrintingAndItsCountersFollowIt)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string page = smallPage(rig);
    Figures before;
    ASSERT_TRUE(figures(&before));
    const size_t pieces = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({page, "--copies", "6", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(pieces + 2)) << rig.why();
    rig.killServer();

    ASSERT_TRUE(rig.launchServer()) << rig.why();
    EXPECT_TRUE(rig.waitForServerLog("an earlier print server's job is still in the driver")) << rig.why();
    ASSERT_TRUE(earlierJobDone(rig));
    Figures after;
    ASSERT_TRUE(atRest(rig, &after));
    EXPECT_EQ(rig.pieces().size(), pieces + 6) << rig.logs();
    EXPECT_EQ(after.status.PageCount - before.status.PageCount, uint32_t(rig.pieces().size() - pieces));
    EXPECT_EQ(after.job.TotalJobCount, 6u);
    EXPECT_EQ(after.job.TotalPrintedCount, 6u);
    EXPECT_EQ(after.status.ErrorBits & STATUS_ERR_COPIES_LOST, 0u);
    EXPECT_EQ(after.status.LostCopies, 0u);
    EXPECT_TRUE(printsNextPage(rig));
}

// Pages queued in printcored and not yet handed to the driver (the cover is
// open, so nothing prints) are only in its memory: killed, they are lost.
// The next server shows exactly their copies lost, on both status replies,
// until the operator clears them; meanwhile it takes no page. Then printing
// goes on.
TEST(Restarts, CopiesOnlyInAKilledPrintServersQueueAreShownLostUntilCleared)
{
    CPrinterRig::Options options;
    options.editQa = [](qa_block &qa) { qa.qa[QA_WATCH_COVER] = 1; };
    CPrinterRig rig(options);
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string page = smallPage(rig);
    ASSERT_EQ(rig.control("set cover 1").substr(0, 2), "ok");
    ASSERT_TRUE(pollUntil([&] { return rig.state() == PRT_ERROR; }, kSettleMs, kPollStepMs)) << rig.logs();
    const size_t pieces = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({page, "--copies", "5", "--timeout", "60"}), 0) << rig.why();
    rig.killServer();
    ASSERT_EQ(rig.control("set cover 0").substr(0, 2), "ok");

    ASSERT_TRUE(rig.launchServer()) << rig.why();
    EXPECT_TRUE(rig.waitForServerLog("5 of the 5 copies of the job that began at page count")) << rig.why();
    Figures f;
    ASSERT_TRUE(atRest(rig, &f));
    EXPECT_EQ(f.status.ErrorBits & STATUS_ERR_COPIES_LOST, STATUS_ERR_COPIES_LOST);
    EXPECT_EQ(f.status.LostCopies, 5u);
    // in error, not ready, once the driver has checked the closed cover
    EXPECT_TRUE(pollUntil([&] { return figures(&f) && f.status.PrinterState == PRT_ERROR; }, kSettleMs, 50))
        << int(f.status.PrinterState) << rig.logs();
    {
        CWireClient host(kHostPort);
        _Prn_Status status{};
        ASSERT_TRUE(host.status(&status));
        EXPECT_EQ(status.PrinterStatus, PRN_STATUS_ERROR);
        EXPECT_EQ(status.ErrorCode, PRN_ERR_COPIES_LOST);
        EXPECT_EQ(status.AcceptFlags, 0u);
    }
    EXPECT_NE(rig.sendPage({page, "--timeout", "3"}), 0) << "a page was taken while copies were shown lost";
    EXPECT_EQ(rig.pieces().size(), pieces);

    clearLostCopies();
    ASSERT_TRUE(figures(&f));
    EXPECT_EQ(f.status.ErrorBits & STATUS_ERR_COPIES_LOST, 0u);
    EXPECT_TRUE(printsNextPage(rig));
}

// The board (mechsim) killed in the middle of a job of 4 copies: the copies
// handed to its driver and not printed are shown lost, exactly, and never
// sent again; the page counter goes on from the old driver's (never below
// the pieces cut). Cleared, the printer prints again.
TEST(Restarts, ABoardKilledMidJobShowsTheCopiesItDidNotPrintAsLost)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string page = smallPage(rig);
    Figures before;
    ASSERT_TRUE(figures(&before));
    const size_t pieces = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({page, "--copies", "4", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(pieces + 1)) << rig.why();
    EXPECT_EQ(rig.stopSim(SIGKILL), 128 + SIGKILL);
    const size_t cut = rig.pieces().size() - pieces;    // the killed board's
    ASSERT_TRUE(rig.startSim()) << rig.why();

    EXPECT_TRUE(rig.waitForServerLog("printing goes on")) << rig.why();
    Figures f;
    ASSERT_TRUE(atRest(rig, &f));
    // The counter is the old driver's (a page it counted and had not cut
    // yet included); the job counts the pieces cut, and the rest is lost.
    const uint32_t counted = f.status.PageCount - before.status.PageCount;
    EXPECT_GE(counted, uint32_t(cut));
    EXPECT_EQ(f.status.ErrorBits & STATUS_ERR_COPIES_LOST, STATUS_ERR_COPIES_LOST);
    EXPECT_EQ(f.job.TotalJobCount, 4u);
    EXPECT_EQ(f.job.TotalPrintedCount, uint32_t(cut));
    EXPECT_EQ(f.status.LostCopies, 4u - uint32_t(cut));
    EXPECT_TRUE(rig.pieces().empty()) << "the new board printed something of the job";

    clearLostCopies();
    EXPECT_TRUE(printsNextPage(rig));
    EXPECT_EQ(rig.pieces().size(), 1u);
}

// The board killed and started again after a finished job, while a job
// waits in printcored's queue (the cover is open): the finished job's
// figures stay, nothing is lost, and the waiting job prints once, when the
// board is back. The next job counts from there.
TEST(Restarts, ABoardRestartKeepsAFinishedJobsFiguresAndPrintsTheQueuedJobOnce)
{
    CPrinterRig::Options options;
    options.editQa = [](qa_block &qa) { qa.qa[QA_WATCH_COVER] = 1; };
    CPrinterRig rig(options);
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string page = smallPage(rig);
    const size_t pieces = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({page, "--copies", "2", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(pieces + 2)) << rig.why();
    Figures done;
    ASSERT_TRUE(atRest(rig, &done));
    EXPECT_EQ(done.job.TotalJobCount, 2u);
    EXPECT_EQ(done.job.TotalPrintedCount, 2u);

    ASSERT_EQ(rig.control("set cover 1").substr(0, 2), "ok");
    ASSERT_TRUE(pollUntil([&] { return rig.state() == PRT_ERROR; }, kSettleMs, kPollStepMs)) << rig.logs();
    ASSERT_EQ(rig.sendPage({page, "--copies", "2", "--timeout", "60"}), 0) << rig.why();
    EXPECT_EQ(rig.stopSim(SIGKILL), 128 + SIGKILL);
    ASSERT_TRUE(rig.startSim()) << rig.why();     // its cover is closed

    EXPECT_TRUE(rig.waitForServerLog("printing goes on")) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(2)) << rig.why();
    Figures f;
    ASSERT_TRUE(atRest(rig, &f));
    EXPECT_EQ(rig.pieces().size(), 2u);
    EXPECT_EQ(f.status.PageCount, done.status.PageCount + 2);
    EXPECT_EQ(f.status.ErrorBits & STATUS_ERR_COPIES_LOST, 0u);
    EXPECT_EQ(f.job.TotalJobCount, 2u);
    EXPECT_EQ(f.job.TotalPrintedCount, 2u);
    const size_t before = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({page, "--copies", "2", "--timeout", "60"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 2, 180000)) << rig.why();
    ASSERT_TRUE(atRest(rig, &f));
    EXPECT_EQ(f.job.TotalJobCount, 2u);
    EXPECT_EQ(f.job.TotalPrintedCount, 2u);
}

// printcored and the board killed at once in the middle of a job: the
// hardware record is all that is left. The page counter is never below the
// pieces cut, and the copies it shows queued and not printed are lost.
TEST(Restarts, BothKilledMidJobLeaveARecordThatCountsEveryPieceAndShowsTheRestLost)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string page = smallPage(rig);
    Figures before;
    ASSERT_TRUE(figures(&before));
    const size_t pieces = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({page, "--copies", "6", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(pieces + 2)) << rig.why();
    rig.killServer();
    EXPECT_EQ(rig.stopSim(SIGKILL), 128 + SIGKILL);
    const size_t cut = rig.pieces().size() - pieces;    // the killed board's
    ASSERT_TRUE(rig.startSim()) << rig.why();
    ASSERT_TRUE(rig.startServer()) << rig.why();
    ASSERT_TRUE(earlierJobDone(rig));
    Figures f;
    ASSERT_TRUE(atRest(rig, &f));
    // The record counts every piece cut (it follows the driver's counters
    // within one look of its keeper); the job never claims a copy more than
    // was cut, and what it does not claim is shown lost.
    const uint32_t counted = f.status.PageCount - before.status.PageCount;
    EXPECT_GE(counted, uint32_t(cut));
    EXPECT_EQ(f.job.TotalJobCount, 6u);
    EXPECT_LE(f.job.TotalPrintedCount, uint32_t(cut));
    EXPECT_EQ(f.status.LostCopies, 6u - f.job.TotalPrintedCount);
    EXPECT_EQ(f.status.ErrorBits & STATUS_ERR_COPIES_LOST, STATUS_ERR_COPIES_LOST);
    clearLostCopies();
    EXPECT_TRUE(printsNextPage(rig));
}

// What each status reply calls printing: command 9 and the short status on
// both ports.
struct PrintingAsTold {
    bool command9 = true, panel = true, host = true;
    bool any() const { return command9 || panel || host; }
};

PrintingAsTold printingAsTold()
{
    PrintingAsTold told;
    Figures f;
    told.command9 = !figures(&f) || f.status.PrinterState == PRT_PRINTING;
    for (uint16_t port : {kPanelPort, kHostPort}) {
        CWireClient client(port);
        _Prn_Status status{};
        const bool printing = !client.status(&status) || status.PrinterStatus == PRN_STATUS_PRINTING;
        (port == kPanelPort ? told.panel : told.host) = printing;
    }
    return told;
}

size_t occurrences(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// printcored killed in the middle of a page and started again: the status
// replies say printing while the driver prints what it holds, and leave it
// as soon as the driver has ended that job; they never call an idle printer
// printing.
TEST(Restarts, AfterAKillMidPageTheStatusSaysPrintingOnlyWhileTheDriverPrints)
{
    CPrinterRig rig(realTime());
    ASSERT_TRUE(rig.start()) << rig.why();
    const long long passes = controlNumber(rig, "pen-passes");
    ASSERT_EQ(rig.sendPage(kLongJob), 0) << rig.why();
    ASSERT_TRUE(waitForPassAfter(rig, passes)) << rig.logs();
    const size_t jobEnds = occurrences(rig.sim().err(), "End Print");
    rig.killServer();

    ASSERT_TRUE(rig.launchServer()) << rig.why();
    ASSERT_TRUE(rig.waitForServerLog("INIT SEQUENCE START")) << rig.why();
    // the driver ends the killed server's job: its last copy, cut and park
    ASSERT_TRUE(pollUntil([&] { return occurrences(rig.sim().err(), "End Print") > jobEnds; }, 300000, 50))
        << rig.logs();
    PrintingAsTold told;
    EXPECT_TRUE(pollUntil([&] { return !(told = printingAsTold()).any(); }, 30000, 50))
        << "printing on: command 9 " << told.command9 << ", 9999 " << told.panel << ", 9100 " << told.host
        << " (state " << int(rig.state()) << ", busy " << int(rig.busyMask()) << ")" << rig.logs();
    ASSERT_TRUE(earlierJobDone(rig));
    // and once at rest, it stays so
    Figures f;
    ASSERT_TRUE(atRest(rig, &f));
    EXPECT_FALSE(printingAsTold().any());
    EXPECT_NE(f.status.PrinterState, PRT_PRINTING);
}

// ---- the paper width error -------------------------------------------------

// The print positions as the panel port reads them back (device
// sub-command 36): left, right, start, load, cut, feed.
bool printPositions(int32_t (&pos)[6])
{
    CWireClient panel(kPanelPort);
    const uint32_t sub = DevSub_GetPositionInfo;
    _VorelPacketT reply{};
    for (int frames = 0; frames < 8; ++frames) {
        if (!panel.ask(CMD_DEV, &reply, &sub, sizeof sub))
            return false;
        if (PacketBodyWord(reply, 0) == DevSub_GetPositionInfo) {
            for (int i = 0; i < 6; ++i)
                pos[i] = int32_t(PacketBodyWord(reply, i + 1));
            return true;
        }
    }
    return false;
}

// Print position tuning (device sub-command 27) over port 9999: a load
// position that changed makes the driver align the paper, measuring its
// width on the way.
void tunePositions(const int32_t (&pos)[6])
{
    CWireClient panel(kPanelPort);
    const uint32_t body[8] = {DevSub_SetPrintPos, uint32_t(pos[0]), uint32_t(pos[1]), uint32_t(pos[2]), 0,
                              uint32_t(pos[3]), uint32_t(pos[4]), uint32_t(pos[5])};
    _VorelPacketT request = MakePacket(CMD_DEV);
    SetPacketBody(&request, body, sizeof body);
    panel.send(request);
    _Prn_Status status{};
    panel.status(&status);      // the tuning is applied once the next request is answered
}

// The request of the 9999 fuzzing that left error bit 0x8 (paper width
// sensor) set: positions of 0. With load position 0 the paper is not
// brought under the width scan, the scan finds no edge and the driver
// reports the width test failed, as it should: the printer can not measure
// the paper. The bit goes as soon as a width test succeeds again, here the
// align that the load position put back starts, and the printer is ready.
TEST(Faults, AWidthTestThatFindsNoPaperSetsTheWidthErrorUntilAWidthTestSucceeds)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    int32_t good[6];
    ASSERT_TRUE(printPositions(good)) << rig.logs();
    ASSERT_NE(good[3], 0) << "the default load position";
    const auto errorBits = [&] {
        Figures f;
        return figures(&f) ? f.status.ErrorBits : ~0u;
    };
    const size_t aligns = occurrences(rig.sim().err(), "checkAlignCommand:  End");

    const int32_t zero[6] = {0, 0, 0, 0, 0, 0};
    tunePositions(zero);
    ASSERT_TRUE(pollUntil([&] { return occurrences(rig.sim().err(), "checkAlignCommand:  End") > aligns; },
                          120000, 50))
        << rig.logs();
    EXPECT_TRUE(rig.waitForSimLog("PAPER WIDTH SENSOR FAILURE!")) << rig.why();
    uint32_t bits = 0;
    EXPECT_TRUE(pollUntil([&] { return ((bits = errorBits()) & ERR_PAPER_WIDTH) != 0; }, 30000, 50))
        << std::hex << bits << rig.logs();
    {
        CWireClient host(kHostPort);
        _Prn_Status status{};
        ASSERT_TRUE(host.status(&status));
        EXPECT_EQ(status.PrinterStatus, PRN_STATUS_ERROR);
        EXPECT_EQ(status.ErrorCode, PRN_ERR_MECHANISM);
    }

    const size_t widthsFound = occurrences(rig.sim().err(), "PAPER WIDTH SENSOR OK!");
    tunePositions(good);
    EXPECT_TRUE(pollUntil([&] { return occurrences(rig.sim().err(), "PAPER WIDTH SENSOR OK!") > widthsFound; },
                          120000, 50))
        << rig.logs();
    EXPECT_TRUE(pollUntil([&] { return errorBits() == 0 && rig.state() == PRT_READY; }, 120000, 50))
        << std::hex << errorBits() << std::dec << " state " << int(rig.state()) << rig.logs();
    EXPECT_TRUE(printsNextPage(rig));
}

// ---- bad input on the ports -------------------------------------------------

// Commands a random frame may carry: what only reads, and numbers nobody
// answers. Those that change settings, the network, the firmware or files
// are left out: the test checks that nothing changed.
uint32_t harmlessCommand(std::mt19937 &random)
{
    static const uint32_t known[] = {CMD_GETSTATUS, CMD_GETSTATUS1, CMD_GET_IF_SETTINGS,
                                     CMD_GET_PRINTER_SETTINGS, CMD_GET_MEDIAINFO,
                                     CMD_GET_JOBSTATUS, CMD_GET_FWVERSION, CMD_GET_IPINFO};
    std::uniform_int_distribution<uint32_t> pick(0, 2 * sizeof known / sizeof known[0]);
    const uint32_t n = pick(random);
    if (n < sizeof known / sizeof known[0])
        return known[n];
    // unknown numbers, and known ones hidden above the low byte
    static const uint32_t unknown[] = {29, 30, 41, 46, 99, 104, 107, 200, 209, 212, 255, 256,
                                       0x100 | CMD_GETSTATUS, 0xFFFFFF00u | CMD_GET_JOBSTATUS};
    return unknown[random() % (sizeof unknown / sizeof unknown[0])];
}

std::string randomBytes(std::mt19937 &random, size_t size)
{
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = char(random());
    return bytes;
}

// Frames of harmless and unknown commands with random lengths and bodies,
// frames with broken magic words, and plain random bytes, on both ports;
// links dropped at random points. Bounded: a few hundred frames, each link
// closed after its bytes.
TEST(Faults, RandomFramesAndBytesOnBothPortsLeaveThePrinterPrinting)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string settings = printerSettings();
    std::mt19937 random(25);
    for (uint16_t port : {kPanelPort, kHostPort}) {
        for (int link = 0; link < 12; ++link) {
            CWireClient client(port, 5000);
            ASSERT_TRUE(client.connected()) << port << rig.logs();
            for (int frame = 0; frame < 30; ++frame) {
                _VorelPacketT packet = MakePacket(harmlessCommand(random));
                const std::string body = randomBytes(random, PACKET_BODY_SIZE);
                std::memcpy(packet.Body, body.data(), body.size());
                switch (random() % 4) {
                case 0:
                    packet.Length = uint32_t(random());
                    break;
                case 1:
                    packet.Magic1 ^= 1u << (random() % 32);
                    break;
                default:
                    break;
                }
                if (!client.send(packet))
                    break;
                if (random() % 8 == 0 && !client.send(randomBytes(random, random() % 300)))
                    break;
            }
        }
    }
    // the printer is still there on both ports and has its settings
    CWireClient panel(kPanelPort);
    _Prn_Status status{};
    ASSERT_TRUE(panel.status(&status)) << rig.logs();
    EXPECT_EQ(printerSettings(), settings);
    EXPECT_TRUE(rig.waitForServerLog("packet is invalied!")) << rig.why();
    EXPECT_TRUE(printsNextPage(rig));
}

// A host that closes its link in the middle of a page's pixels: the page is
// dropped and the next one prints.
TEST(Faults, AHostThatLeavesInTheMiddleOfAnImageIsFollowedByAPageThatPrints)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    {
        CWireClient host(kHostPort);
        _VorelPacketT reply;
        ASSERT_TRUE(host.ask(CMD_START_DOC, &reply)) << rig.logs();
        _VorelPacketT page = MakePacket(CMD_PRINT_IMAGE);
        const QImage image(600, 400, QImage::Format_RGB888);
        PageOptions options;
        SetPacketRecord(&page, MakePageHeader(image, options));
        ASSERT_TRUE(host.send(page));
        ASSERT_TRUE(host.send(std::string(100000, '\x40')));
    }
    EXPECT_TRUE(rig.waitForServerLog("client gone:")) << rig.why();
    EXPECT_TRUE(printsNextPage(rig));
}

// A panel that goes away, and a new one: the new one is answered.
TEST(Faults, APanelThatLeavesIsFollowedByOneThatIsAnswered)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    {
        CWireClient first(kPanelPort);
        _Prn_Status status{};
        ASSERT_TRUE(first.status(&status)) << rig.logs();
        // it leaves half-way through a request
        ASSERT_TRUE(first.send(std::string(60, '\xA5')));
    }
    CWireClient second(kPanelPort);
    _Prn_Status status{};
    ASSERT_TRUE(second.status(&status)) << rig.logs();
    _VorelPacketT reply;
    ASSERT_TRUE(second.ask(CMD_GET_PRINTER_SETTINGS, &reply)) << rig.logs();
    EXPECT_TRUE(printsNextPage(rig));
}

// ---- bad files at start-up ----------------------------------------------------

struct BadFile {
    const char *name;
    const char *path;
    std::string bytes;
    const char *logLine;   // printcored's line about it; nullptr: none (see below)
};

class BadFileAtStart : public ::testing::TestWithParam<BadFile>
{
};

// printcored starts over a root whose file is broken, serves, and prints.
TEST_P(BadFileAtStart, ThePrinterStartsAndPrints)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.prepareRoot() && rig.startSim()) << rig.why();
    rig.writeFile(GetParam().path, GetParam().bytes);
    ASSERT_TRUE(rig.startServer()) << rig.why();
    CWireClient panel(kPanelPort);
    _VorelPacketT reply;
    ASSERT_TRUE(panel.ask(CMD_GET_PRINTER_SETTINGS, &reply)) << rig.logs();
    if (GetParam().logLine) {
        EXPECT_TRUE(rig.waitForServerLog(GetParam().logLine)) << rig.why();
    }
    EXPECT_TRUE(printsNextPage(rig));
}

// What a broken file makes printcored say. Files with nothing to say: an
// empty QA file is a first start (the file is created empty); the ink-drop
// file is read only for a pen with an ID (the simulated pen has none); the
// factory defaults are read only when they are asked for; QSettings passes
// over the ini lines it cannot read.
const char *const kQaInvalid = "tavolinQA is not valid";

INSTANTIATE_TEST_SUITE_P(
    Faults, BadFileAtStart,
    ::testing::Values(
        BadFile{"QaFileTruncated", QA_FILE_PATH, std::string(7, '\x11'), kQaInvalid},
        BadFile{"QaFileTooLong", QA_FILE_PATH, std::string(sizeof(qa_block) + 13, '\x22'), kQaInvalid},
        BadFile{"QaFileEmpty", QA_FILE_PATH, std::string(), nullptr},
        BadFile{"HwInfoTruncated", HW_INFO_PATH, std::string(3, '\x7f'), "holds 3 bytes, less than a record"},
        BadFile{"HwInfoGarbage", HW_INFO_PATH, std::string(4096, '\xff'), "read hw info:ffffffff"},
        BadFile{"InkDropTruncated", INK_DROP_DATA_PATH, std::string(5, '\x01'), nullptr},
        BadFile{"InkDropGarbage", INK_DROP_DATA_PATH, std::string(999, '\xee'), nullptr},
        BadFile{"FactoryDefaultsGarbage", FACTORY_SETTING_FILE, std::string(77, '\x5a'), nullptr},
        BadFile{"SettingsIniGarbage", "/home/root/vorelsettings.ini",
                "[PRINTERSETTINGS\n\x01\x02=\xff\nLOCALLUTEN=banana\n=\n[[]]\nQuality=-99999999999\n",
                nullptr},
        BadFile{"ConfigIniGarbage", "/home/root/vorelcfg.ini",
                std::string("\0\0[\xff\xfe]\nVendor=\x80\x81\n", 18), nullptr},
        BadFile{"VendorIniGarbage", "/home/root/vendor.ini", "[VENDOR]\nCODE=99999999999999999999\n",
                nullptr}),
    [](const ::testing::TestParamInfo<BadFile> &info) { return info.param.name; });

}  // namespace

namespace {

// ---- the device side going away --------------------------------------------

// Without mechsim printcored says so in one line and still answers the
// panel; started again once the device is there, it prints.
TEST(Faults, APrintServerStartedWithoutTheDeviceAnswersAndTheNextStartPrints)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.prepareRoot()) << rig.why();
    ASSERT_TRUE(rig.launchServer()) << rig.why();
    ASSERT_TRUE(rig.waitForServerLog("ENC PWM Driver did NOT loaded!!!")) << rig.why();
    _Prn_Status status{};
    ASSERT_TRUE(pollUntil(
        [&] {
            CWireClient panel(kPanelPort);
            return panel.status(&status);
        },
        60000, 50))
        << rig.logs();
    EXPECT_EQ(rig.runSecondServer(), 0);
    rig.stopServer();

    ASSERT_TRUE(rig.startSim()) << rig.why();
    ASSERT_TRUE(rig.startServer()) << rig.why();
    EXPECT_TRUE(printsNextPage(rig));
}

// mechsim ends under a running printcored, which goes on answering the
// panel; with mechsim and printcored started again the printer prints.
TEST(Faults, ADeviceThatGoesAwayLeavesTheServerAnsweringAndTheRestartedPrinterPrints)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    EXPECT_EQ(rig.stopSim(SIGKILL), 128 + SIGKILL);
    for (int poll = 0; poll < 20; ++poll) {
        CWireClient panel(kPanelPort);
        _Prn_Status status{};
        ASSERT_TRUE(panel.status(&status)) << rig.logs();
    }
    ASSERT_FALSE(rig.server().finished()) << rig.logs();
    // the USB channel's reader finds its gadget gone
    EXPECT_TRUE(rig.waitForServerLog("poll function error!")) << rig.why();
    rig.stopServer();

    ASSERT_TRUE(rig.startSim()) << rig.why();
    ASSERT_TRUE(rig.startServer()) << rig.why();
    EXPECT_TRUE(printsNextPage(rig));
}

// mechsim killed in the middle of a page: the status shows an error at once
// (the mechanism not answering and pen communication, the printer in error)
// and pages are refused, not queued; once mechsim is back, the same
// printcored prints again.
TEST(Faults, ADeviceKilledMidPageIsAnErrorUntilItReturnsAndThenPrintingResumes)
{
    CPrinterRig rig(realTime());
    ASSERT_TRUE(rig.start()) << rig.why();
    const long long passes = controlNumber(rig, "pen-passes");
    ASSERT_EQ(rig.sendPage(kLongJob), 0) << rig.why();
    ASSERT_TRUE(waitForPassAfter(rig, passes)) << rig.logs();
    EXPECT_EQ(rig.stopSim(SIGKILL), 128 + SIGKILL);

    _VorelPacketT reply{};
    ASSERT_TRUE(pollUntil(
        [&] {
            CWireClient panel(kPanelPort);
            return panel.ask(CMD_GETSTATUS1, &reply)
                   && PacketRecord<_GetStatus2Body_>(reply).PrinterState == PRT_ERROR;
        },
        kSettleMs, 50))
        << rig.logs();
    const _GetStatus2Body_ body = PacketRecord<_GetStatus2Body_>(reply);
    EXPECT_EQ(body.ErrorBits & ERR_PEN_COMM, uint32_t(ERR_PEN_COMM));
    EXPECT_EQ(body.ErrorBits & STATUS_ERR_NOT_ANSWERING, STATUS_ERR_NOT_ANSWERING);
    EXPECT_TRUE(rig.waitForServerLog("the mechanism's device hung up")) << rig.why();

    // The host is told not to send, and a page it sends all the same is not queued.
    {
        CWireClient host(kHostPort);
        _Prn_Status status{};
        ASSERT_TRUE(host.status(&status)) << rig.logs();
        EXPECT_EQ(status.PrinterStatus, uint32_t(PRN_STATUS_ERROR));
        // the mechanism does not answer; the ink is not what failed
        EXPECT_EQ(status.ErrorCode, PRN_ERR_NOT_ANSWERING);
        EXPECT_EQ(status.AcceptFlags, 0u);
        _JobStatus_ before{}, after{};
        ASSERT_TRUE(host.jobStatus(&before));
        const QImage image(60, 40, QImage::Format_RGB888);
        _VorelPacketT page = MakePacket(CMD_PRINT_IMAGE);
        SetPacketRecord(&page, MakePageHeader(image, PageOptions()));
        ASSERT_TRUE(host.send(page));
        ASSERT_TRUE(host.send(std::string(size_t(PacketRecord<_ImagePrintHeader_>(page).Size), '\x40')));
        ASSERT_TRUE(host.jobStatus(&after));
        EXPECT_EQ(after.TotalJobCount, before.TotalJobCount);
        EXPECT_TRUE(rig.waitForServerLog("page refused: the mechanism's device is gone")) << rig.why();
    }

    ASSERT_TRUE(rig.startSim()) << rig.why();
    EXPECT_TRUE(rig.waitForServerLog("the mechanism's device is back")) << rig.why();
    ASSERT_TRUE(rig.waitServerReady()) << rig.why();
    // The copies its driver did not print are shown lost until cleared.
    Figures f;
    ASSERT_TRUE(figures(&f));
    EXPECT_EQ(f.status.ErrorBits & STATUS_ERR_COPIES_LOST, STATUS_ERR_COPIES_LOST);
    EXPECT_GT(f.status.LostCopies, 0u);
    clearLostCopies();
    EXPECT_TRUE(printsNextPage(rig));
    EXPECT_FALSE(rig.server().finished());
}

// ---- killed while saving ------------------------------------------------------

// The printer settings as printcored saves them, read as it reads them.
struct SavedSettings {
    bool readable = false;
    int quality = -1;
    int sleep = -1;
};

SavedSettings savedSettings(CPrinterRig &rig)
{
    SavedSettings saved;
    QSettings ini(QString::fromStdString(rig.file("/home/root/vorelsettings.ini")), QSettings::IniFormat);
    saved.readable = ini.status() == QSettings::NoError;
    for (const QString &key : ini.allKeys()) {
        if (key.endsWith(QStringLiteral("PRINTQUALITY"), Qt::CaseInsensitive))
            saved.quality = ini.value(key).toInt();
        if (key.endsWith(QStringLiteral("SLEEPTIME"), Qt::CaseInsensitive))
            saved.sleep = ini.value(key).toInt();
    }
    return saved;
}

// printcored killed while it saves the printer settings, a burst of changes
// at a time and a different number of them each round: the file afterwards
// is whole, holds one of the two settings sent (never a mix of them), and
// the server started again reports what the file holds.
TEST(Faults, APrintServerKilledWhileSavingSettingsLeavesOldOrNewSettings)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    _Printer_Settings_ a{}, b{};
    {
        CWireClient panel(kPanelPort);
        _VorelPacketT reply;
        ASSERT_TRUE(panel.ask(CMD_GET_PRINTER_SETTINGS, &reply));
        a = b = PacketRecord<_Printer_Settings_>(reply);
    }
    a.Quality = PS_QUALITY_LOW;
    a.SleepModeTime = 600;
    b.Quality = PS_QUALITY_HIGH;
    b.SleepModeTime = 1200;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const SavedSettings before = savedSettings(rig);
        {
            CWireClient panel(kPanelPort);
            for (int n = 0; n < 1 + 3 * round; ++n) {
                _VorelPacketT set = MakePacket(CMD_SET_PRINTER_SETTINGS);
                SetPacketRecord(&set, n % 2 ? b : a);
                ASSERT_TRUE(panel.send(set));
            }
            // the kill lands before the first save or, every other round,
            // after it while the later changes of the burst are being saved
            ASSERT_TRUE(rig.waitForServerLog(round % 2 ? "Save Status" : "CMD_SET_PRINTER_SETTINGS"))
                << rig.why();
            rig.killServer();
        }
        const SavedSettings saved = savedSettings(rig);
        ASSERT_TRUE(saved.readable);
        ASSERT_FALSE(rig.readFile("/home/root/vorelsettings.ini").empty());
        const bool isA = saved.quality == a.Quality && saved.sleep == a.SleepModeTime;
        const bool isB = saved.quality == b.Quality && saved.sleep == b.SleepModeTime;
        // killed before its first save of the round: what the file held
        const bool old = saved.quality == before.quality && saved.sleep == before.sleep;
        EXPECT_TRUE(isA || isB || old) << "quality " << saved.quality << ", sleep " << saved.sleep;

        ASSERT_TRUE(rig.startServer()) << rig.why();
        _VorelPacketT reply;
        ASSERT_TRUE(pollUntil(
            [&] {
                CWireClient panel(kPanelPort);
                return panel.ask(CMD_GET_PRINTER_SETTINGS, &reply);
            },
            60000, 50));
        const _Printer_Settings_ now = PacketRecord<_Printer_Settings_>(reply);
        if (isA || isB) {
            EXPECT_EQ(now.SleepModeTime, saved.sleep);
        }
    }
    EXPECT_TRUE(printsNextPage(rig));
}

// The ink totals and the counters as printcored keeps them.
struct Bookkeeping {
    std::string ink, hw;
};

// The record of pen `id` in the bytes of an ink file; null without one.
const _InkDropRecord_ *penRecord(const std::string &ink, uint32_t id)
{
    const _InkDropRecord_ *found = nullptr;
    for (size_t at = 0; at + sizeof(_InkDropRecord_) <= ink.size(); at += sizeof(_InkDropRecord_))
        if (reinterpret_cast<const _InkDropRecord_ *>(ink.data() + at)->PenId == id)
            found = reinterpret_cast<const _InkDropRecord_ *>(ink.data() + at);
    return found;
}

// printcored killed at points of saving the ink totals (InkDropData.bin) and
// the counters (HwInfo.bin) after a page: both files are whole records
// afterwards, the pen's totals and the page count never go back, and the
// server started again carries on from them.
TEST(Faults, APrintServerKilledWhileSavingTheInkTotalsAndCountersLeavesWholeFiles)
{
    constexpr uint32_t kPenId = 0x2A5C0011;
    static const char *const kPoints[] = {
        "SavedCount",       // about to write the ink totals
        "Save Cnt",         // writing them, then the counters
    };
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    // the pen's identity from its next check on, and in the block now
    ASSERT_EQ(rig.control("set pen-id 0x2A5C0011"), "ok");
    uint32_t cyan = 0, pages = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        rig.block()->pen.pen_id = kPenId;
        const bool hadInk = !rig.readFile(INK_DROP_DATA_PATH).empty();
        const bool hadHw = !rig.readFile(HW_INFO_PATH).empty();
        // the file may hold the record of the pen found at start first
        const bool hadPen = penRecord(rig.readFile(INK_DROP_DATA_PATH), kPenId) != nullptr;
        ASSERT_EQ(rig.sendPage({"--sample", "--timeout", "60"}, 90000), 0) << rig.why();
        ASSERT_TRUE(rig.waitForServerLog(kPoints[round % 2], 120000)) << rig.why();
        // and from there a little later each round, into the writes
        std::this_thread::sleep_for(std::chrono::microseconds(400 * (round / 2)));
        rig.killServer();

        const std::string ink = rig.readFile(INK_DROP_DATA_PATH);
        const std::string hw = rig.readFile(HW_INFO_PATH);
        // a file that was there stays; one killed before its first write
        // is not there yet
        ASSERT_TRUE(!ink.empty() || !hadInk);
        ASSERT_EQ(ink.size() % sizeof(_InkDropRecord_), 0u);
        const _InkDropRecord_ *pen = penRecord(ink, kPenId);
        ASSERT_TRUE(pen || !hadPen);
        if (pen) {
            EXPECT_GE(pen->CyanDrops, cyan);
            cyan = pen->CyanDrops;
        }
        if (!hw.empty() || hadHw) {
            ASSERT_EQ(hw.size(), size_t(HW_INFO_FILE_SIZE));
            const uint32_t printed = reinterpret_cast<const _HwInfoRecord_ *>(hw.data())->PrintedPages;
            EXPECT_GE(printed, pages);
            pages = printed;
        }
        ASSERT_TRUE(rig.startServer()) << rig.why();
        // The driver prints on what the killed server left it and the next
        // server waits for it. A page killed before it was whole in the
        // driver is shown lost: the operator clears it.
        ASSERT_TRUE(earlierJobDone(rig));
        ASSERT_TRUE(settled(rig));
        clearLostCopies();
    }
    rig.block()->pen.pen_id = kPenId;
    EXPECT_TRUE(printsNextPage(rig));
    // a server left to finish saves both after its page, carrying on from
    // what the killed ones left
    EXPECT_TRUE(pollUntil(
        [&] {
            const std::string ink = rig.readFile(INK_DROP_DATA_PATH);
            const std::string hw = rig.readFile(HW_INFO_PATH);
            if (hw.size() != size_t(HW_INFO_FILE_SIZE) || ink.size() % sizeof(_InkDropRecord_) != 0)
                return false;
            const uint32_t printed = reinterpret_cast<const _HwInfoRecord_ *>(hw.data())->PrintedPages;
            for (size_t at = 0; at < ink.size(); at += sizeof(_InkDropRecord_)) {
                const auto *r = reinterpret_cast<const _InkDropRecord_ *>(ink.data() + at);
                if (r->PenId == kPenId && r->CyanDrops > cyan && printed > pages)
                    return true;
            }
            return false;
        },
        60000, 50))
        << "ink totals or counters not saved after the last page" << rig.logs();
}

}  // namespace
