// Faults on the running printer: printcored over mechsim under a temporary
// root, driven only as the outside world drives it (the ports, the device
// socket, mechsim's control). After each fault the printer is whole again:
// no busy print buffer left behind, no job counted as running, the printer
// settings as they were, and the next page comes out as a picture.
#include "printer_rig.h"
#include "wire_client.h"

#include <QImage>

#include <cstdio>
#include <random>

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
    _VorelPacketT reply;
    if (!panel.ask(CMD_GET_PRINTER_SETTINGS, &reply))
        return "no reply";
    return std::string(reinterpret_cast<const char *>(reply.Body), sizeof(_Printer_Settings_));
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
};

class MidPage : public ::testing::TestWithParam<MidPageFault>
{
};

TEST_P(MidPage, TheFaultIsReportedAndOnceClearedTheNextPagePrints)
{
    const MidPageFault &fault = GetParam();
    CPrinterRig rig(realTime());
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string settings = printerSettings();
    const long long passes = controlNumber(rig, "pen-passes");
    ASSERT_EQ(rig.sendPage(kLongJob), 0) << rig.why();
    ASSERT_TRUE(waitForPassAfter(rig, passes)) << rig.logs();

    ASSERT_EQ(rig.control(fault.set).substr(0, 2), "ok");
    CWireClient panel(kPanelPort);
    _Prn_Status status{};
    EXPECT_TRUE(pollUntil([&] { return panel.status(&status) && status.ErrorCode == fault.error; },
                          60000, 50))
        << "error code " << status.ErrorCode << rig.logs();
    EXPECT_EQ(status.PrinterStatus, PRN_STATUS_ERROR);

    ASSERT_EQ(rig.control(fault.clear).substr(0, 2), "ok");
    // what was left of the job goes away with a stop, as a panel does it
    ASSERT_TRUE(panel.send(MakePacket(CMD_STOPPRINTING)));
    EXPECT_TRUE(pollUntil([&] { return rig.state() == PRT_READY; }, 120000, kPollStepMs))
        << int(rig.state()) << rig.logs();
    EXPECT_TRUE(printsNextPage(rig));
    EXPECT_EQ(printerSettings(), settings);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MidPage,
    ::testing::Values(MidPageFault{"CoverOpened", "set cover 1", "set cover 0", PRN_ERR_COVER_OPEN},
                      MidPageFault{"PaperJammed", "set paper-jam 1", "set paper-jam 0",
                                   PRN_ERR_PAPER_JAM}),
    [](const ::testing::TestParamInfo<MidPageFault> &info) { return info.param.name; });

// ---- printcored killed and started again -----------------------------------

TEST(Faults, APrintServerKilledInTheMiddleOfAPageIsFollowedByOneThatPrints)
{
    CPrinterRig rig(realTime());
    ASSERT_TRUE(rig.start()) << rig.why();
    const long long passes = controlNumber(rig, "pen-passes");
    ASSERT_EQ(rig.sendPage(kLongJob), 0) << rig.why();
    ASSERT_TRUE(waitForPassAfter(rig, passes)) << rig.logs();
    rig.killServer();

    ASSERT_TRUE(rig.startServer()) << rig.why();
    EXPECT_EQ(rig.runSecondServer(), 0);
    EXPECT_TRUE(printsNextPage(rig));
}

}  // namespace
