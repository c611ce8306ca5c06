// The endurance tests of the mechanism: chains of single-shot steps that send
// one command each and count against the target in the count entry. No step
// looks at the printer's replies.
#include "printer_test.h"

#include <QDateTime>
#include <QDebug>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <cmath>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "message_box.h"
#include "printer_info.h"
#include "protocol_devsub.h"
#include "ui_printer_test.h"

// Runs the mechanism endurance tests. Each start button disables the test menu, resets
// m_iTestCount and names the test, then starts a chain of single-shot steps scheduled through
// NextStep. Each step re-reads the target from the count entry, advances the count and shows
// progress, then either sends the next command and schedules itself again or ends through EndTest.
// The service and cutter chains alternate two actions by the parity of the count, so they compare
// it against twice the target; the carriage and feed chains frame their runs with stamped test
// prints. All chains share m_iTestCount and m_strTestName.
const char* const kCutTestImage = ":/resimg/cut_test_img.png";

namespace {

// Service station: uncapped 1250 ms, capped 2500 ms.
constexpr int SERVICE_UNCAPPED_MS = 1250;
constexpr int SERVICE_CAPPED_MS = 2500;
// The cut test opens with one long feed of 600 steps and waits 800 ms before its first cut.
constexpr int CUT_FIRST_FEED = 600;
constexpr int CUT_FIRST_MS = 800;
constexpr int CUT_FEED = 100;
constexpr int CUT_FEED_MS = 500;
constexpr int CUT_MS = 1500;
// A long rest of the cutter after every 1000th cut (step count 2000).
constexpr int CUT_REST_EVERY = 2000;
constexpr int LONG_REST_MS = 120000;
constexpr int CUT_WAIT_MS = 500;
// Time given to the opening test print of the carriage and feed tests before their first step.
constexpr int PRINT_SETTLE_MS = 7000;
constexpr int PRU_BLOCK_MS = 1000;
constexpr int PRU_STEP_MS = 5300;
// The carriage test takes the long rest instead of its 5300 ms step after every 500th run.
constexpr int PRU_REST_EVERY = 500;
constexpr int FHU_STEP_MS = 1000;
constexpr int SWATH_FEED = 200;
constexpr int SWATH_FEEDS = 15;
constexpr int SWATH_FEED_MS = 200;
constexpr int SWATH_CUT_MS = 500;
// Marks a finished swath: the next step increments it to -998, which falls into the closing
// branch.
constexpr int SWATH_DONE = -999;
// One feed step is 0.0274 mm.
constexpr double FEED_MM_PER_STEP = 0.0274;
// 7299 steps of 0.0274 mm are about 200 mm of paper, moved forward and back five times.
constexpr int BACK_AND_FORTH_STEPS = 7299;
constexpr int BACK_AND_FORTH_TIMES = 5;
constexpr int BACK_AND_FORTH_WAIT_MS = 1500;

// The band of the test print that carries its text.
constexpr int BAND_TOP = 30;
constexpr int BAND_HEIGHT = 60;

}  // namespace

// ---- helpers ----------------------------------------------------------------------

int printer_test::TargetCount() const
{
    // Read afresh at every step: STOP works by writing "0" here. The keyboard
    // bypasses the validator, so letters can stand here and count as 0.
    return ui->lineEdit->text().toInt(nullptr, 10);
}

// The target is read again here, so after STOP the view shows the count over 0 just before EndTest
// replaces it with 0/0.
void printer_test::ShowProgress(int count)
{
    ui->labelCntView->setText(QStringLiteral("%1/%2").arg(count).arg(TargetCount()));
}

// Every chain ends here: the view goes back to 0/0 and the test menu is enabled again.
void printer_test::EndTest()
{
    ui->labelCntView->setText(QStringLiteral("0/0"));
    setTestMenuDisable(false);
}

// The delay goes through CPanelTime::Ms first. The single shot has this dialog as its context, so
// a step still pending when the dialog is destroyed is never run.
void printer_test::NextStep(int ms, void (printer_test::*step)())
{
    QTimer::singleShot(CPanelTime::Ms(ms), this, step);
}

QImage printer_test::MakeTestPrint(int count, const QDateTime& when) const
{
    QImage picture = QImage(QString::fromLatin1(kCutTestImage)).convertToFormat(QImage::Format_RGB888);
    // A picture that cannot be loaded is returned null after the warning, with no text drawn.
    if (picture.isNull()) {
        qWarning("[APP][WARN]%s: can not load %s", "MakeTestPrint", kCutTestImage);
        return picture;
    }
    // The band is painted white and carries the test name, count and date in red, at three times
    // the painter's default font size, so each print can be told apart.
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 3);
    painter.setFont(font);
    painter.setPen(Qt::red);
    const QRect band(0, BAND_TOP, picture.width(), BAND_HEIGHT);
    painter.fillRect(band, Qt::white);
    const QString date = when.toString(QStringLiteral("yyyy MMMM dd hh:mm:ss"));
    painter.drawText(band, Qt::AlignCenter, QStringLiteral("%1 Cnt %2, %3").arg(m_strTestName).arg(count).arg(date));
    painter.end();
    return picture;
}

void printer_test::SendTestPrint(int count)
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->PrintImageSimple(MakeTestPrint(count, QDateTime::currentDateTime()));
}

// ---- service station ------------------------------------------------------------------

void printer_test::on_btServiceTest_clicked()
{
    setTestMenuDisable(true);
    m_iTestCount = 0;
    m_strTestName = QStringLiteral("Svc Test");
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->CartridgeChange(0);
    NextStep(SERVICE_UNCAPPED_MS, &printer_test::on_ServiceTimer);
}

void printer_test::on_ServiceTimer()
{
    const int target = TargetCount();
    ++m_iTestCount;
    // Starts at 0 with the station just uncapped: odd counts cap for 2500 ms and even counts uncap
    // for 1250 ms, so the count over two is the number of full cycles.
    ShowProgress(m_iTestCount / 2);
    // For a target of 2, counts 1 to 4 alternate and count 5 ends. The end caps once more, so the
    // station is left capped, also after STOP.
    if (m_iTestCount > 2 * target) {
        EndTest();
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->CartridgeChange(1);
    } else if (m_iTestCount % 2 != 0) {
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->CartridgeChange(1);
        NextStep(SERVICE_CAPPED_MS, &printer_test::on_ServiceTimer);
    } else {
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->CartridgeChange(0);
        NextStep(SERVICE_UNCAPPED_MS, &printer_test::on_ServiceTimer);
    }
}

// ---- cutter -------------------------------------------------------------------------------

void printer_test::on_btCutTest_clicked()
{
    setTestMenuDisable(true);
    m_iTestCount = 1;
    m_strTestName = QStringLiteral("Cut Test");
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->FeedPaper(CUT_FIRST_FEED, 0);
    NextStep(CUT_FIRST_MS, &printer_test::on_CutTimer);
}

void printer_test::on_CutTimer()
{
    const int target = TargetCount();
    ++m_iTestCount;
    // Starts at 1 after the opening feed, so the first step (count 2) cuts and odd counts feed 100
    // steps; the count over two is the number of cuts made.
    ShowProgress(m_iTestCount / 2);
    // For a target of 1, the cut at count 2 is the only one and count 3 ends the test.
    if (m_iTestCount > 2 * target) {
        EndTest();
    } else if (m_iTestCount % 2 != 0) {
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->FeedPaper(CUT_FEED, 0);
        NextStep(CUT_FEED_MS, &printer_test::on_CutTimer);
    } else {
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->CutPaper();
        NextStep(m_iTestCount % CUT_REST_EVERY == 0 ? LONG_REST_MS : CUT_MS, &printer_test::on_CutTimer);
    }
}

void printer_test::on_CutWaitTimer()
{
    // Waits for the printer to leave state 0 before the next cut step.
    const uint8_t state = g_PtrCtrl != nullptr ? g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState : 0;
    if (state == 0)
        NextStep(CUT_WAIT_MS, &printer_test::on_CutWaitTimer);
    else
        on_CutTimer();
}

// ---- carriage ------------------------------------------------------------------------------

void printer_test::on_btPruTest_clicked()
{
    setTestMenuDisable(true);
    m_iTestCount = 0;
    m_strTestName = QStringLiteral("Pru Test");
    SendTestPrint(0);
    NextStep(PRINT_SETTLE_MS, &printer_test::on_PruTimer);
}

void printer_test::on_PruTimer()
{
    const int target = TargetCount();
    ++m_iTestCount;
    ShowProgress(m_iTestCount);
    // Counts 1 up to the target each start one carriage run. The step after the last run ends the
    // test and prints with the number of runs: a target of 3 ends at count 4 and prints 3.
    if (m_iTestCount <= target) {
        SendDevSub(DevSub_PruTest, 0);
        // The carriage run holds the panel for its first second.
        QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(PRU_BLOCK_MS)));
        NextStep(m_iTestCount % PRU_REST_EVERY == 0 ? LONG_REST_MS : PRU_STEP_MS, &printer_test::on_PruTimer);
    } else {
        EndTest();
        SendTestPrint(m_iTestCount - 1);
    }
}

// ---- feed ------------------------------------------------------------------------------------

void printer_test::on_btFhuTest_clicked()
{
    setTestMenuDisable(true);
    m_iTestCount = 0;
    m_strTestName = QStringLiteral("Fhu Test");
    SendTestPrint(0);
    NextStep(PRINT_SETTLE_MS, &printer_test::on_FhuTimer);
}

void printer_test::on_FhuTimer()
{
    const int target = TargetCount();
    ++m_iTestCount;
    ShowProgress(m_iTestCount);
    // Counts below the target each send one feed test, and the count equal to the target only
    // waits one more step. The step after that ends the test and prints with its count, so a
    // target of 3 sends two feed tests and prints 4.
    if (m_iTestCount < target) {
        SendDevSub(DevSub_FhuTest, 0);
        NextStep(FHU_STEP_MS, &printer_test::on_FhuTimer);
    } else if (m_iTestCount == target) {
        NextStep(FHU_STEP_MS, &printer_test::on_FhuTimer);
    } else {
        EndTest();
        SendTestPrint(m_iTestCount);
    }
}

void printer_test::on_FhuSwathTimer()
{
    ++m_iTestCount;
    // Counts below 15 after the increment feed 200 steps every 200 ms. Count 15 cuts and sets
    // SWATH_DONE; the step after it asks the driver for a 200-step feed, resets the count to 0 and
    // schedules nothing more.
    if (m_iTestCount >= 0 && m_iTestCount < SWATH_FEEDS) {
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->FeedPaper(SWATH_FEED, 0);
        NextStep(SWATH_FEED_MS, &printer_test::on_FhuSwathTimer);
    } else if (m_iTestCount >= SWATH_FEEDS) {
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->CutPaper();
        m_iTestCount = SWATH_DONE;
        NextStep(SWATH_CUT_MS, &printer_test::on_FhuSwathTimer);
    } else {
        SendDevSub(DevSub_FhuFeed, SWATH_FEED);
        m_iTestCount = 0;
    }
}

// ---- stop and feeds ---------------------------------------------------------------------------

void printer_test::on_btStop_clicked()
{
    // The running test reads 0 at its next step and ends through its end.
    if (ui->labelCntView->isEnabled())
        ui->lineEdit->setText(QStringLiteral("0"));
}

void printer_test::on_btnFHUTEST_clicked()
{
    // Text that is not a number gives 0 mm, and so a feed of 0 steps.
    const int millimetres = ui->fhumoveamount->text().toInt(nullptr, 10);
    // One feed moves at most PWMCMD_FEED_MAX steps (1795 mm); the driver
    // would take a longer one as its low 16 bits.
    const double steps = std::trunc(millimetres / FEED_MM_PER_STEP);
    if (std::fabs(steps) > PWMCMD_FEED_MAX) {
        qWarning("[APP][WARN]%s: FHU MOVE of %d mm (%.0f steps) refused", "on_btnFHUTEST_clicked", millimetres,
                 steps);
        RunPlainMessage(QStringLiteral("FHU MOVE: at most %1 mm at a time")
                            .arg(static_cast<int>(PWMCMD_FEED_MAX * FEED_MM_PER_STEP)));
        return;
    }
    qInfo("FHUTEST Step count = %d", static_cast<int>(steps));
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->FeedPaper(static_cast<int>(steps), 0);
}

void printer_test::on_btn_FeedTest_clicked()
{
    qInfo("FHUTEST Step count = %d", BACK_AND_FORTH_STEPS);
    // Each pass blocks the panel for twice 1500 ms, so the five passes hold it about 15 seconds
    // before the message.
    for (int i = 0; i < BACK_AND_FORTH_TIMES; ++i) {
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->FeedPaper(BACK_AND_FORTH_STEPS, 0);
        QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(BACK_AND_FORTH_WAIT_MS)));
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->FeedPaper(-BACK_AND_FORTH_STEPS, 0);
        QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(BACK_AND_FORTH_WAIT_MS)));
    }
    RunPlainMessage(QStringLiteral("5 회 이송후 종료 됩니다."));
}
