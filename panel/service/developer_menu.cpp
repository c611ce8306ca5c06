/*
 * A developer dialog that drives the print controller through g_PtrCtrl: reading and writing the
 * cartridge ID, the motor's parameters and commands, and plotting the servo capture. A request
 * whose reply must be shown goes through SendAndWait. It notes the controller's reply count for
 * that sub-command, sends the request and arms a single-shot poll. When the count moves,
 * on_RcvCheckTimer hands off to ShowPenId, ShowMotorParam or DataAquisition, and each reads the
 * reply from the controller's mirror. The six plot curves follow m_bShowCurve, which the check
 * boxes set. On construction the plot is set up before the first motor-parameter request goes out.
 */
#include "developer_menu.h"

#include <QFile>
#include <QPen>
#include <QTextStream>
#include <QTimer>
#include <QtEndian>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "caption_fit.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "protocol_devsub.h"
#include "tavo_path.h"
#include "touch_area.h"
#include "ui_developer_menu.h"

namespace {

// Values per channel in one capture; the plot and the save both index the capture up to this
// count.
constexpr int SAMPLES = PI_CAPTURE_AREA_WORDS;
// The capture's channels (the driver's recording order).
enum CaptureChannel { CH_PWM, CH_SPD, CH_REF, CH_ERR, CH_SUM, CH_DIF, CH_ST, CH_PREV, CH_POS, CH_SPD2, CH_COUNT };
// Adding a channel to the capture without adding it to this enum fails to compile.
static_assert(CH_COUNT == PI_CAPTURE_AREAS, "one column per capture channel");
// The sample count is the one of the measured speed's channel.
constexpr int COUNT_CHANNEL = CH_SPD;
// A control output this far below zero means a backward move; the current
// is drawn turned over to run the same way as the other curves.
constexpr double BACKWARD_LIMIT = -100.0;

// This order is shared by kCurveTitles, kCurveColours, m_bShowCurve and the values array in
// DataAquisition.
enum Curve { CURVE_REF, CURVE_SPD, CURVE_PWM, CURVE_ERR, CURVE_SUM, CURVE_DIF };
const char* const kCurveTitles[developer_menu::CURVES] = {"RefSpeed", "MoveSpeed", "ControlOut",
                                                          "PID Err", "PID ErrSum", "PID ErrDiff"};
const Qt::GlobalColor kCurveColours[developer_menu::CURVES] = {Qt::yellow, Qt::red, Qt::blue,
                                                               Qt::green, Qt::cyan, Qt::magenta};

// Shift data the pen takes.
constexpr uint32_t SHIFT_DATA_MIN = 0x10100;
// on_shiftData_editingFinished turns any value outside SHIFT_DATA_MIN..SHIFT_DATA_MAX into 0.
constexpr uint32_t SHIFT_DATA_MAX = 0x808000;
constexpr unsigned ID_COUNT_MAX = 8;

int SampleCount(const CTavoMirror& mirror)
{
    // Clamped, so a count the driver reports above SAMPLES still indexes only inside the capture
    // arrays.
    return static_cast<int>(std::min<uint32_t>(mirror.m_DebugCnt.Counts.count[COUNT_CHANNEL], SAMPLES));
}

// Pen block fields as the reply body carries them.
uint8_t U8(const uint8_t* body, int at)
{
    return body[at];
}
uint16_t U16(const uint8_t* body, int at)
{
    // Reads little-endian from any byte offset, with no alignment needed.
    return qFromLittleEndian<uint16_t>(body + at);
}
uint32_t U32(const uint8_t* body, int at)
{
    return qFromLittleEndian<uint32_t>(body + at);
}

}  // namespace

developer_menu::developer_menu(QWidget* parent)
    : QDialog(parent), ui(new Ui::developer_menu), m_pRcvCheckTimer(new QTimer(this))
{
    ui->setupUi(this);
    // Single-shot: on_RcvCheckTimer starts it again for each further tick.
    m_pRcvCheckTimer->setSingleShot(true);
    connect(m_pRcvCheckTimer, &QTimer::timeout, this, &developer_menu::on_RcvCheckTimer);
    m_iShiftData = 0;
    m_iIdData = 0;
    SetUpPlot();
    // Asks for the motor parameters at once, so the motor tab fills in when the reply arrives.
    on_btReadParam_clicked();
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

developer_menu::~developer_menu()
{
    delete ui;
}

// ---- the reply poll -------------------------------------------------------------------

void developer_menu::SendAndWait(int32_t subCmd)
{
    // Counted before the request: its reply is the one that moves it.
    m_uWaitCount = g_PtrCtrl != nullptr ? g_PtrCtrl->ReplyCount(subCmd) : 0;
    SendDevSub(subCmd);
    // Set after sending, but the first tick can only come once the timer has been started on the
    // next line.
    m_iWaitSubCmd = subCmd;
    m_iRcvCheckCnt = 0;
    m_pRcvCheckTimer->start(CPanelTime::Ms(RCV_CHECK_MS));
}

void developer_menu::on_RcvCheckTimer()
{
    qInfo("Start RcvCheckTimer");
    // An unchanged count, or no controller, is an empty tick. Counting ticks 1, 2, ... the poll
    // stops for good without a restart on tick RCV_CHECK_TICKS; with 3 it restarts after ticks 1
    // and 2 and stops at 3.
    if (g_PtrCtrl == nullptr || g_PtrCtrl->ReplyCount(m_iWaitSubCmd) == m_uWaitCount) {
        if (++m_iRcvCheckCnt > RCV_CHECK_TICKS - 1)
            return;
        m_pRcvCheckTimer->start(CPanelTime::Ms(RCV_CHECK_MS));
        return;
    }
    qInfo("APP 1 = %d", m_iWaitSubCmd);
    // Any change of the count is taken as the reply; a sub-command not listed here ends the poll
    // with nothing shown.
    switch (m_iWaitSubCmd) {
    case DevSub_GetID:
        ShowPenId();
        break;
    case DevSub_GetMotorParam:
        ShowMotorParam();
        break;
    case DevSub_GetDebugInfo:
        DataAquisition();
        break;
    default:
        break;
    }
}

// ---- cartridge tab ----------------------------------------------------------------------

void developer_menu::on_readIdBit_clicked()
{
    SendAndWait(DevSub_GetID);
}

void developer_menu::on_setIdBit_clicked()
{
    uint8_t body[16] = {};
    // The body is three 32-bit words in host order (the sub-command, 0 and the shift data), then
    // the count byte at offset 12, padded with zeros to 16 bytes. A rejected entry goes out as 0.
    const uint32_t words[3] = {DevSub_SetID, 0, m_iShiftData};
    std::memcpy(body, words, sizeof words);
    body[12] = m_iIdData;
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->DevCmd(body, sizeof body);
}

void developer_menu::on_shiftData_editingFinished()
{
    // Read as hex: "10100" gives 0x10100 and is kept, "FFFFFF" is above the maximum, and text that
    // is not hex gives 0; both of the latter reset to 0.
    m_iShiftData = ui->shiftData->text().toUInt(nullptr, 16);
    if (m_iShiftData < SHIFT_DATA_MIN || m_iShiftData > SHIFT_DATA_MAX) {
        m_iShiftData = 0;
        ui->shiftData->setText(QStringLiteral("0"));
    }
}

void developer_menu::on_IdData_editingFinished()
{
    // Decimal, from 1 to ID_COUNT_MAX; 0, text that is not a number, or 9 and above all reset to
    // 0.
    const unsigned count = ui->IdData->text().toUInt();
    if (count == 0 || count > ID_COUNT_MAX) {
        m_iIdData = 0;
        ui->IdData->setText(QStringLiteral("0"));
    } else {
        m_iIdData = static_cast<uint8_t>(count);
    }
}

void developer_menu::on_BtnInkOn_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->CartridgeChange(1);
}

void developer_menu::on_BtnInkOff_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->CartridgeChange(0);
}

void developer_menu::on_btClose_clicked()
{
    close();
}

void developer_menu::ShowPenId()
{
    // Reached only from the poll after the count moved, which requires g_PtrCtrl to be non-null.
    // The reply is copied into bytes and each field is read at a fixed offset.
    const _DevSub_PenDataReply_ reply = g_PtrCtrl->Mirror(&CTavoMirror::m_PenIdInfo);
    uint8_t b[sizeof reply];
    std::memcpy(b, &reply, sizeof reply);
    const auto dec = [](unsigned value) { return QString::number(value); };
    ui->InkOrder->setText(dec(U8(b, 5)));
    ui->SlotPitch->setText(dec(U8(b, 6)));
    ui->OddEvenPitch->setText(dec(U8(b, 7)));
    ui->InkBody->setText(dec(U8(b, 8)));
    ui->HPBrand->setText(dec(U8(b, 9)));
    ui->MagentaLevel->setText(dec(U32(b, 12)));
    ui->YellowLevel->setText(dec(U32(b, 16)));
    ui->CyanLevel->setText(dec(U32(b, 20)));
    ui->RegionOEM->setText(dec(U8(b, 24)));
    ui->OEMUnlock->setText(dec(U8(b, 25)));
    ui->Starter->setText(dec(U8(b, 26)));
    ui->RestrictedInk->setText(dec(U8(b, 27)));
    ui->SPSInkType->setText(dec(U8(b, 28)));
    ui->SPSReserved->setText(dec(U8(b, 29)));
    ui->PenTSR->setText(dec(U8(b, 30)));
    // Shown in hex, and the shift data in the same base that on_shiftData_editingFinished parses,
    // so it can be edited and written back as it is.
    ui->PenWriteOne->setText(QString::number(U32(b, 32), 16));
    ui->AcceptOnly->setText(dec(U16(b, 36)));
    ui->shiftData->setText(QString::number(U32(b, 44), 16));
    ui->IdData->setText(dec(U8(b, 48)));
    ui->A2DValue->setText(dec(U8(b, 49)));
    ui->IdState->setText(dec(U8(b, 50)));
    QLineEdit* const zeroRef[8] = {ui->ZeroRef_1, ui->ZeroRef_2, ui->ZeroRef_3, ui->ZeroRef_4,
                                   ui->ZeroRef_5, ui->ZeroRef_6, ui->ZeroRef_7, ui->ZeroRef_8};
    // Eight zero-reference bytes, at offsets 51 to 58.
    for (int i = 0; i < 8; ++i)
        zeroRef[i]->setText(dec(U8(b, 51 + i)));
    ui->PenTemp->setText(dec(U16(b, 60)));
    // Checked only when the byte is exactly 1.
    ui->checkPenWarming->setChecked(U8(b, 62) == 1);
    ui->PenWarmingLevel->setText(dec(U16(b, 64)));
}

// ---- motor tab ----------------------------------------------------------------------------

void developer_menu::on_btReadParam_clicked()
{
    qInfo("Send ReadParam");
    // The poll is armed with the request: the log between them changes nothing.
    SendAndWait(DevSub_GetMotorParam);
    qInfo("Send ReadParam Start Timer");
}

void developer_menu::on_checkBusy_clicked()
{
    // The same request as reading the parameters; this refreshes Busy together with all the other
    // fields.
    SendAndWait(DevSub_GetMotorParam);
}

void developer_menu::ShowMotorParam()
{
    const _DevSub_MotorParam_ p = g_PtrCtrl->Mirror(&CTavoMirror::m_MotorParam);
    // u shows a field as unsigned, so -1 appears as 4294967295; s keeps the sign.
    const auto u = [](int32_t v) { return QString::number(static_cast<uint32_t>(v)); };
    const auto s = [](int32_t v) { return QString::number(v); };
    ui->labelBusy->setText(p.Busy != 0 ? QStringLiteral("1") : QStringLiteral("0"));
    ui->Duty->setText(u(p.pwm_duty));
    ui->Position->setText(s(p.EncPosition));
    ui->Kp->setText(s(p.sKp));
    ui->Ki->setText(s(p.sKi));
    ui->Kd->setText(s(p.sKd));
    ui->StartSpeed->setText(u(p.accel_speed));
    ui->StartDistance->setText(u(p.accel_distance));
    ui->Speed->setText(u(p.moving_speed));
    ui->StartPosition->setText(s(p.StartPos));
    ui->EndPosition->setText(s(p.EndPos));
    qInfo("APP 3 the PRinter");
}

void developer_menu::on_pushButton_clicked()
{
    // Text that is no number goes out as 0; the driver keeps its values in
    // range itself.
    _DevSub_MotorParam_ p{};
    // Every field goes out from the screen's text, and Busy is always sent as 0.
    p.SubCmd = DevSub_SetMotorParam;
    p.Busy = 0;
    p.pwm_duty = static_cast<int32_t>(ui->Duty->text().toUInt());
    p.EncPosition = ui->Position->text().toInt();
    p.sKp = ui->Kp->text().toInt();
    p.sKi = ui->Ki->text().toInt();
    p.sKd = ui->Kd->text().toInt();
    p.accel_speed = static_cast<int32_t>(ui->StartSpeed->text().toUInt());
    p.accel_distance = static_cast<int32_t>(ui->StartDistance->text().toUInt());
    p.moving_speed = static_cast<int32_t>(ui->Speed->text().toUInt());
    p.StartPos = ui->StartPosition->text().toInt();
    p.EndPos = ui->EndPosition->text().toInt();
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->DevCmd(&p, sizeof p);
}

void developer_menu::on_BtnStartTrig_clicked()
{
    // 600 becomes 320 and any other text becomes 600; then the whole parameter set is sent with
    // the new speed.
    ui->Speed->setText(ui->Speed->text().toUInt() == 600 ? QStringLiteral("320") : QStringLiteral("600"));
    on_pushButton_clicked();
}

void developer_menu::on_startMotor_clicked()
{
    // Motor commands go out without a reply poll.
    SendDevSub(DevSub_MotorStart);
}

void developer_menu::on_returnMotor_clicked()
{
    SendDevSub(DevSub_MotorReturn);
}

void developer_menu::on_stopButton_clicked()
{
    SendDevSub(DevSub_MotorStop);
}

void developer_menu::on_setPos0_clicked()
{
    SendDevSub(DevSub_MotorEncZeroSet);
}

void developer_menu::on_Move2Pos_clicked()
{
    SendDevSub(DevSub_MotorMove2Pos);
}

void developer_menu::on_getDebugCnt_clicked()
{
    // Sent without a reply poll; nothing is shown when its reply arrives.
    SendDevSub(DevSub_GetDebugCnt);
    qInfo("Send DebugCnt");
}

void developer_menu::on_getDebug_clicked()
{
    SendAndWait(DevSub_GetDebugInfo);
}

void developer_menu::on_checkBox_PosMode_stateChanged(int state)
{
    // The check state goes out as it is: Qt::Checked sends 2 and Qt::Unchecked sends 0.
    SendDevSub(DevSub_SetPosMode, state);
}

void developer_menu::on_chkSpotLamp_stateChanged(int)
{
    // Requests the capture without a poll; the box's state is not sent.
    SendDevSub(DevSub_GetDebugInfo);
}

void developer_menu::SetCurve(int curve, int state)
{
    // Any state other than Qt::Checked, including partly checked, hides the curve; the plot is
    // redrawn from the current mirror right away.
    m_bShowCurve[curve] = state == Qt::Checked ? 1 : 0;
    DataAquisition();
}

void developer_menu::on_checkRef_stateChanged(int state)
{
    SetCurve(CURVE_REF, state);
}

void developer_menu::on_checkSpeed_stateChanged(int state)
{
    SetCurve(CURVE_SPD, state);
}

void developer_menu::on_checkPWM_stateChanged(int state)
{
    SetCurve(CURVE_PWM, state);
}

void developer_menu::on_checkErr_stateChanged(int state)
{
    SetCurve(CURVE_ERR, state);
}

void developer_menu::on_checkErrSum_stateChanged(int state)
{
    SetCurve(CURVE_SUM, state);
}

void developer_menu::on_checkDiff_stateChanged(int state)
{
    SetCurve(CURVE_DIF, state);
}

// ---- the plot ----------------------------------------------------------------------------

void developer_menu::SetUpPlot()
{
    // The plot is a child of labelWave and takes its size at setup; the scales set here are
    // replaced on each draw.
    m_pPlot = new QwtPlot(ui->labelWave);
    m_pPlot->setContentsMargins(5, 5, 5, 0);
    m_pPlot->setGeometry(0, 0, ui->labelWave->width(), ui->labelWave->height());
    m_pPlot->enableAxis(QwtPlot::yRight);
    m_pPlot->setAxisScale(QwtPlot::xBottom, 0, 4000);
    m_pPlot->setAxisScale(QwtPlot::yLeft, 0, 1500);
    m_pPlot->setAxisScale(QwtPlot::yRight, -500, 1000);
    // The curves must exist before the setChecked calls below, because those slots call
    // DataAquisition, which uses every curve.
    for (int i = 0; i < CURVES; ++i) {
        m_pCurve[i] = new QwtPlotCurve(QString::fromLatin1(kCurveTitles[i]));
        m_pCurve[i]->setRenderHint(QwtPlotItem::RenderAntialiased);
        m_pCurve[i]->setPen(QPen(kCurveColours[i], 0, Qt::SolidLine));
        // Only the error sum is drawn against the right axis, which gets its own range.
        m_pCurve[i]->setYAxis(i == CURVE_SUM ? QwtPlot::yRight : QwtPlot::yLeft);
        m_pCurve[i]->attach(m_pPlot);
    }
    const int shown[CURVES] = {1, 1, 1, 0, 0, 1};
    // Set directly because setChecked emits nothing for a box that already has that state.
    std::copy(std::begin(shown), std::end(shown), m_bShowCurve);
    // Each box that turns on redraws the plot once through its slot.
    ui->checkRef->setChecked(true);
    ui->checkSpeed->setChecked(true);
    ui->checkPWM->setChecked(true);
    ui->checkErr->setChecked(false);
    ui->checkErrSum->setChecked(false);
    ui->checkDiff->setChecked(true);
}

void developer_menu::DataAquisition()
{
    const bool autoReplot = m_pPlot->autoReplot();
    // Auto replot is off while six curves and three scales change, so the plot redraws once, at
    // the end, and the previous setting is then restored.
    m_pPlot->setAutoReplot(false);

    std::vector<double> x(SAMPLES), ref(SAMPLES), spd(SAMPLES), pwm(SAMPLES), err(SAMPLES), sum(SAMPLES),
        cur(SAMPLES);
    int n = 0;
    // Under the mirror's lock: the capture reaches the mirror whole, so this
    // is one complete capture with the count that goes with it.
    if (g_PtrCtrl != nullptr) {
        // All SAMPLES values are copied, but only the first n are drawn. The error is divided by
        // 4, and the sixth curve takes the DIF channel.
        n = g_PtrCtrl->ReadMirror([&](const CTavoMirror& mirror) {
            const auto& c = mirror.m_DebugInfo.Capture;
            for (int i = 0; i < SAMPLES; ++i) {
                x[i] = i;
                ref[i] = c[CH_REF][i];
                spd[i] = c[CH_SPD][i];
                pwm[i] = c[CH_PWM][i];
                err[i] = c[CH_ERR][i] / 4;
                sum[i] = c[CH_SUM][i];
                cur[i] = c[CH_DIF][i];
            }
            return SampleCount(mirror);
        });
    }

    // The ranges start at 1.0, so each one always includes 1. With n = 0 the x axis is 0..0 and
    // both y axes are 1..1.
    double leftMin = 1.0, leftMax = 1.0, rightMin = 1.0, rightMax = 1.0;
    for (int i = 0; i < n; ++i) {
        leftMin = std::min({leftMin, pwm[i], spd[i], ref[i]});
        leftMax = std::max({leftMax, pwm[i], spd[i], ref[i]});
        rightMin = std::min(rightMin, sum[i]);
        rightMax = std::max(rightMax, sum[i]);
    }
    // Example: samples with pwm -300, spd 500 and ref 600 give a left axis of -300..600; -300 is
    // below -100, so the sixth curve's sign is flipped.
    if (leftMin < BACKWARD_LIMIT) {
        for (int i = 0; i < n; ++i)
            cur[i] = -cur[i];
    }
    m_pPlot->setAxisScale(QwtPlot::xBottom, 0, n);
    m_pPlot->setAxisScale(QwtPlot::yLeft, leftMin, leftMax);
    m_pPlot->setAxisScale(QwtPlot::yRight, rightMin, rightMax);

    const std::vector<double>* values[CURVES] = {&ref, &spd, &pwm, &err, &sum, &cur};
    for (int i = 0; i < CURVES; ++i)
        m_pCurve[i]->setSamples(x.data(), values[i]->data(), m_bShowCurve[i] == 1 ? n : 0);

    m_pPlot->setAutoReplot(autoReplot);
    m_pPlot->replot();
}

void developer_menu::on_saveDebug_clicked()
{
    QFile file(tavo::path(QStringLiteral(SERVO_CAPTURE_FILE)));
    // The file is truncated on each save; if it cannot be opened, nothing is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    // The header names the counter and then the channels in CaptureChannel order; with no
    // controller, only this line is written.
    out << "cnt pwm spd ref err sum dif st prev pos spd2\n";
    if (g_PtrCtrl != nullptr) {
        g_PtrCtrl->ReadMirror([&](const CTavoMirror& mirror) {
            const auto& c = mirror.m_DebugInfo.Capture;
            const int n = SampleCount(mirror);
            for (int i = 0; i < n; ++i) {
                out << i;
                for (int k = 0; k < CH_COUNT; ++k)
                    out << ' ' << c[k][i];
                out << '\n';
            }
            return 0;
        });
    }
    out.flush();
    file.close();
}
