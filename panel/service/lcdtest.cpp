/*
 * Runs a touch-driven display check and then a sensor-judged mechanism sequence, with m_step as
 * the one state shared by the touch handler, the step button and the timer. Each touch release
 * moves steps 0 to 2 on. Steps 3 to 5 move on only when the touch lands inside the shown target.
 * Hitting the last target enters step 6 and shows the step button, which then moves through steps
 * 6 to 13. A one-second timer asks for a new sensor snapshot once the previous one is answered,
 * and Judge sets the button's caption from the latest snapshot.
 */
#include "lcdtest.h"

#include <QMouseEvent>

#include "ctavoprinter.h"
#include "protocol_devsub.h"
#include "ui_lcdtest.h"

namespace {

const char kNextStep[] = "Next Step";
const char kCrossStyle[] = "background-image: url(:/resimg/cross.png);";
constexpr int TARGET_SIZE = 40;

// The touch targets of display steps 3, 4 and 5 (top-left corners).
struct Target {
    int X;
    int Y;
};
// Order matters: step 3 shows the first target, step 4 the second and step 5 the third.
constexpr Target kTargets[3] = {{100, 100}, {884, 100}, {492, 460}};
constexpr int FIRST_TARGET_STEP = 3;
constexpr int FIRST_MECHANISM_STEP = 6;
constexpr int LAST_JUDGED_STEP = 12;
constexpr int FINISH_STEP = 13;

// The sensor levels the steps are judged by.
constexpr int BM_NO_PAPER_ABOVE = 40000;
constexpr int GAP_NO_PAPER_ABOVE = 15000;
constexpr int ENC_OUT_ABOVE = 3400;
constexpr int ENC_HOME_BELOW = 30;
constexpr int EDGE_LEFT_MIN = 341;
constexpr int EDGE_LEFT_MAX = 389;
constexpr int WIDTH_MM_MIN = 98;
constexpr int WIDTH_MM_MAX = 102;
constexpr int ENC_COUNTS_PER_MM = 24;

const char kRollDesc[] = "용지 롤 센서 검사";
const char kPaperDesc[] = "용지 이송부 및 용지 GAP, BM 센서 검사";
const char kMotorDesc[] = "캐리지 모터, 인코더 센서, 캐리지 홈 센서\n 서비스 구동, 홈 센서 검사";
const char kReturnDesc[] = "캐리지 모터, 인코더 센서, 캐리지 홈 센서 검사";
const char kWidthDesc[] = "캐리지 모터, 인코더 센서, 용지 폭 센서 검사";

// Caption and description a mechanism step starts with (nullptr: unchanged).
struct StepEntry {
    const char* Caption;
    const char* Desc;
};
// Indexed by step minus 6, so the entries must stay in the order of steps 6 to 13; the Finish Test
// entry keeps step 12's description.
const StepEntry kEntries[] = {
    {"Eject Roll", kRollDesc},          // 6
    {"Insert Roll", kRollDesc},         // 7
    {"Eject Paper", kPaperDesc},        // 8
    {"Insert Paper", kPaperDesc},       // 9
    {"Start Motor", kMotorDesc},        // 10
    {"Return Motor", kReturnDesc},      // 11
    {"Check Paper Width", kWidthDesc},  // 12
    {"Finish Test", nullptr},           // 13
};

bool Inside(const QPoint& p, const Target& t)
{
    // The comparisons are strict: for the first target a touch at x == 100 or x == 140 does not
    // count.
    return p.x() > t.X && p.x() < t.X + TARGET_SIZE && p.y() > t.Y && p.y() < t.Y + TARGET_SIZE;
}

}  // namespace

LcdTest::LcdTest(QWidget* parent) : QDialog(parent), ui(new Ui::LcdTestDialog)
{
    Q_INIT_RESOURCE(panel_service);
    ui->setupUi(this);
    ui->label->hide();
    ui->pushButton_2->hide();
    m_step = 0;
    // The first request goes out at once, so the timer has a baseline reply count to compare
    // against from its first tick.
    RequestSensor();
    connect(&m_Timer, &QTimer::timeout, this, &LcdTest::SensorCheckTimer);
    m_Timer.start(LCDTEST_POLL_MS);
    setStyleSheet(QStringLiteral("background-color:red;"));
}

LcdTest::~LcdTest()
{
    delete ui;
}

void LcdTest::RequestSensor()
{
    if (g_PtrCtrl == nullptr)
        return;
    // The count is read before the request is sent, so any later reply of this kind moves it past
    // the baseline.
    m_uRequestCount = g_PtrCtrl->ReplyCount(DevSub_GetSensor);
    SendDevSub(DevSub_GetSensor, 0);
}

void LcdTest::ShowTarget(int x, int y)
{
    ui->label->setGeometry(x, y, TARGET_SIZE, TARGET_SIZE);
    ui->label->setStyleSheet(QString::fromLatin1(kCrossStyle));
    ui->label->show();
}

bool LcdTest::event(QEvent* e)
{
    // Only releases change the step; every event, handled or not, still goes on to QDialog.
    if (e->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent*>(e)->pos();
        switch (m_step) {
        case 0:
            setStyleSheet(QStringLiteral("background-color:green;"));
            ++m_step;
            break;
        case 1:
            setStyleSheet(QStringLiteral("background-color:blue;"));
            ++m_step;
            break;
        case 2:
            setStyleSheet(QStringLiteral("background-color:white;"));
            ShowTarget(kTargets[0].X, kTargets[0].Y);
            ++m_step;
            break;
        case 3:
        case 4:
        case 5: {
            // Steps 3, 4 and 5 map to targets 0, 1 and 2; a touch outside leaves the step and
            // target as they are.
            const int target = m_step - FIRST_TARGET_STEP;
            if (!Inside(at, kTargets[target]))
                break;
            if (m_step < 5) {
                setStyleSheet(QStringLiteral("background-color:white;"));
                ShowTarget(kTargets[target + 1].X, kTargets[target + 1].Y);
                ++m_step;
            } else {
                ui->label->hide();
                // Entering step 6 sets the button's caption to "Eject Roll" before the button is
                // shown.
                EnterStep(FIRST_MECHANISM_STEP);
                ui->pushButton_2->show();
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::event(e);
}

void LcdTest::EnterStep(int step)
{
    m_step = step;
    // Resetting the count makes the first reply after entry be skipped, so a snapshot asked for
    // during the previous step is never judged against this one.
    m_iReplyCount = 0;
    // Callers pass only 6 to 13; a larger step would index past the table.
    const StepEntry& entry = kEntries[step - FIRST_MECHANISM_STEP];
    ui->pushButton_2->setText(QString::fromUtf8(entry.Caption));
    if (entry.Desc != nullptr)
        ui->lblDesc->setText(QString::fromUtf8(entry.Desc));
}

void LcdTest::on_pushButton_clicked()
{
    close();
}

void LcdTest::RunStepAction()
{
    if (g_PtrCtrl == nullptr)
        return;
    switch (m_step) {
    case 8: g_PtrCtrl->EjectPaper(); break;
    case 10: SendDevSub(DevSub_MotorStart, 0); break;
    case 11: g_PtrCtrl->CartridgeChange(1); break;   // caps: the carriage returns home
    default: break;
    }
}

void LcdTest::on_pushButton_2_clicked()
{
    qInfo("[RIR][INFO]%s:  m_step = %d", "on_pushButton_2_clicked", m_step);
    // "Next Step" is only set by a passing verdict, so advancing needs one; Judge ignores step 13,
    // so its button can only close.
    if (ui->pushButton_2->text() == QLatin1String(kNextStep)) {
        if (m_step >= FIRST_MECHANISM_STEP && m_step < FINISH_STEP) {
            // Entering runs the new step's action at once for steps 8, 10 and 11; the other steps
            // wait for the operator.
            EnterStep(m_step + 1);
            RunStepAction();
        }
        return;
    }
    // Any other caption repeats the step's action.
    if (m_step == LAST_JUDGED_STEP)
        SendDevSub(DevSub_DoAction, 0);   // the paper alignment measures both edges
    else if (m_step == FINISH_STEP)
        close();
    else
        RunStepAction();
}

void LcdTest::SensorCheckTimer()
{
    if (g_PtrCtrl == nullptr)
        return;
    // The previous request is still unanswered.
    if (g_PtrCtrl->ReplyCount(DevSub_GetSensor) == m_uRequestCount)
        return;
    RequestSensor();
    // Entering step 8 sets the count to 0; the first answered tick raises it to 1 and returns, and
    // the second raises it to 2 and judges.
    ++m_iReplyCount;
    if (m_iReplyCount <= 1)
        return;
    Judge();
}

void LcdTest::Judge()
{
    if (m_step < FIRST_MECHANISM_STEP || m_step > LAST_JUDGED_STEP)
        return;
    const _DevSub_SensorReply_ sensor = g_PtrCtrl->Mirror(&CTavoMirror::m_LastSensor);
    const int svc = sensor.iValues[0];
    const int cr = sensor.iValues[1];
    const int bm = sensor.iValues[2];
    const int roll = sensor.iValues[3];
    const int left = sensor.iValues[4];
    const int right = sensor.iValues[5];
    const int gap = sensor.iValues[8];
    // The encoder value is read as a signed 16-bit number, so a raw 65535 counts as -1.
    const int enc = static_cast<int16_t>(sensor.iValues[9]);

    bool pass = false;
    QString failure;   // empty: the caption stays on a failure
    switch (m_step) {
    case 6:
        pass = roll != 0;
        break;
    case 7:
        qInfo("[APP][INFO]%s:  g_PtrCtrl->m_LastSensor.iValues[3] = %d", "SensorCheckTimer", roll);
        pass = roll == 0;
        break;
    case 8:
        qInfo("[APP][INFO]%s:  PAPER_CHECK_1 = %d, %d ", "SensorCheckTimer", bm, gap);
        // Both levels must be above their limits. A black-mark value of exactly 40000 fails, yet
        // adds no Black Mark line, since neither comparison catches it.
        pass = bm > BM_NO_PAPER_ABOVE && gap > GAP_NO_PAPER_ABOVE;
        failure = QStringLiteral("Eject Paper\n");
        if (bm < BM_NO_PAPER_ABOVE)
            failure += QStringLiteral("\nBlack Mark : %1").arg(bm);
        if (gap < GAP_NO_PAPER_ABOVE)
            failure += QStringLiteral("\nGap : %1").arg(gap);
        break;
    case 9:
        qInfo("[RIR][INFO]%s:  PAPER_CHECK_1 = %d, %d ", "SensorCheckTimer", bm, gap);
        pass = bm <= BM_NO_PAPER_ABOVE && gap <= GAP_NO_PAPER_ABOVE;
        failure = QStringLiteral("Insert Paper\n");
        if (bm > BM_NO_PAPER_ABOVE)
            failure += QStringLiteral("\nBlack Mark : %1").arg(bm);
        if (gap > GAP_NO_PAPER_ABOVE)
            failure += QStringLiteral("\nGap : %1").arg(gap);
        break;
    case 10:
        pass = enc > ENC_OUT_ABOVE && svc != 0 && cr == 0;
        failure = QStringLiteral("Start Motor\n");
        if (enc < ENC_OUT_ABOVE)
            failure += QStringLiteral("\nEnc : %1").arg(enc);
        if (svc == 0)
            failure += QStringLiteral("\nSvc Home");
        if (cr != 0)
            failure += QStringLiteral("\nCartridge Home");
        break;
    case 11:
        pass = enc < ENC_HOME_BELOW && svc == 0 && cr != 0;
        failure = QStringLiteral("Return Motor\n");
        if (enc > ENC_HOME_BELOW)
            failure += QStringLiteral("\nEnc : %1").arg(enc);
        if (svc != 0)
            failure += QStringLiteral("\nSvc Home");
        if (cr == 0)
            failure += QStringLiteral("\nCartridge Home");
        break;
    case 12: {
        // The edge distance in counts is rounded to the nearest millimetre: left 360 and right
        // 2760 give (2400 + 12) / 24 = 100 mm, a pass when left lies within 341..389.
        const int widthMm = (right - left + ENC_COUNTS_PER_MM / 2) / ENC_COUNTS_PER_MM;
        pass = left >= EDGE_LEFT_MIN && left <= EDGE_LEFT_MAX && widthMm >= WIDTH_MM_MIN && widthMm <= WIDTH_MM_MAX;
        break;
    }
    default:
        break;
    }
    // The caption changes only on a pass or on a non-empty failure text; otherwise the last
    // caption stays.
    if (pass)
        ui->pushButton_2->setText(QString::fromLatin1(kNextStep));
    else if (!failure.isEmpty())
        ui->pushButton_2->setText(failure);
}
