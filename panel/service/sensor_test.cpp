/*
 * Shows the printer's sensor snapshot and counters on a refresh timer, and drives the mechanism
 * from buttons. The constructor records how many sensor answers the print server already had, asks
 * for one snapshot and starts the timer. Each tick after this screen's first answer asks for the
 * next snapshot, shows the mirrored sensor and status values and advances the automatic test. That
 * test compares carriage and service readings taken before and after a CartridgeChange(1) command.
 */
#include "sensor_test.h"

#include "ctavoprinter.h"
#include "protocol_devsub.h"
#include "settings_app.h"
#include "ui_sensor_test.h"

namespace {

// Black-mark ADC reading up to which paper is under the sensor.
constexpr int BM_ADC_PAPER_MAX = 40000;
constexpr int GAP_ADC_PAPER_MAX = 15000;
// The encoder counts 600 per inch: about 24 per millimetre.
constexpr int ENC_COUNTS_PER_MM = 24;
constexpr int FEED_STEPS_1000 = 1000;
constexpr int FEED_STEPS_5CM = 4104;

constexpr int AUTO_STEP_CAP = 5;
constexpr int AUTO_STEP_JUDGE = 9;
constexpr int AUTO_ENC_OUT_MIN = 3400;    // above: the carriage went out
constexpr int AUTO_ENC_HOME_MAX = 30;     // below: the carriage came back

const char kPassStyle[] = "QLabel {color : blue;}";
const char kFailStyle[] = "QLabel {color : red;}";

// Sensor values of a snapshot by their number in the driver's answer.
enum SensorValue {
    SV_SVC_HOME = 0,
    SV_CR_HOME = 1,
    SV_BLACK_MARK = 2,
    SV_ROLL = 3,
    SV_EDGE_LEFT = 4,
    SV_EDGE_RIGHT = 5,
    SV_COVER = 7,
    SV_GAP = 8,
    SV_ENCODER = 9,
};

// Any non-zero level reads as the high text.
QString Level(int value, const char* high, const char* low)
{
    return QString::fromLatin1(value != 0 ? high : low);
}

// A reading at or below the limit means paper: with the black-mark limit of 40000, 39000 reads
// "(Have a Paper)" and 41000 reads "(No Paper)".
QString AdcText(int value, int paperMax)
{
    return QStringLiteral("%1 %2").arg(value).arg(value <= paperMax ? QStringLiteral("(Have a Paper)")
                                                                     : QStringLiteral("(No Paper)"));
}

}  // namespace

sensor_test::sensor_test(QWidget* parent) : QDialog(parent), ui(new Ui::sensor_test)
{
    ui->setupUi(this);
    m_iAutoStep = 0;
    // Taken before the first request, so an answer to it raises the count and SensorCheckTimer can
    // tell it from older ones.
    if (g_PtrCtrl != nullptr)
        m_uFirstRequestCount = g_PtrCtrl->ReplyCount(DevSub_GetSensor);
    RequestSnapshot();
    connect(&m_RefreshTimer, &QTimer::timeout, this, &sensor_test::SensorCheckTimer);
    m_RefreshTimer.start(SENSOR_REFRESH_MS);
}

sensor_test::~sensor_test()
{
    delete ui;
}

void sensor_test::RequestSnapshot()
{
    SendDevSub(DevSub_GetSensor, 0);
}

void sensor_test::SensorCheckTimer()
{
    // The later steps read the mirror through g_PtrCtrl without checking it again.
    if (g_PtrCtrl == nullptr)
        return;
    // Only this screen's own first answer starts the refresh; after that
    // every tick asks again, answered or not.
    if (!m_bRefreshing) {
        if (g_PtrCtrl->ReplyCount(DevSub_GetSensor) == m_uFirstRequestCount)
            return;
        m_bRefreshing = true;
    }
    RequestSnapshot();
    ShowValues();
    AdvanceAutoTest();
}

void sensor_test::ShowValues()
{
    const _DevSub_SensorReply_ sensor = g_PtrCtrl->Mirror(&CTavoMirror::m_LastSensor);
    const _GetStatus2Body_ status = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
    const uint16_t* v = sensor.iValues;

    ui->lvl_Cover->setText(Level(v[SV_COVER], "H (Door Open)", "L (Door Close)"));
    ui->lvl_Svc->setText(Level(v[SV_SVC_HOME], "H (outside)", "L (at home)"));
    ui->lvl_Cr->setText(Level(v[SV_CR_HOME], "H (at home)", "L (outside)"));
    // With the ADC the sensor gives a level; without it only paper or none.
    if (g_AppConfig.m_FactoryFlash.bm_adc == 1)
        ui->lvl_Bl->setText(AdcText(v[SV_BLACK_MARK], BM_ADC_PAPER_MAX));
    else
        ui->lvl_Bl->setText(Level(v[SV_BLACK_MARK], "H (No Paper)", "L (Have a Paper)"));
    ui->lvl_Roll->setText(Level(v[SV_ROLL], "H (No Roll)", "L (Have a Roll)"));
    // The encoder value is signed 16 bits, so a raw 65535 shows as -1.
    ui->lvl_Encoder->setText(QString::number(static_cast<int16_t>(v[SV_ENCODER])));
    ui->lvl_GapADC->setText(AdcText(v[SV_GAP], GAP_ADC_PAPER_MAX));

    const int left = v[SV_EDGE_LEFT];
    const int right = v[SV_EDGE_RIGHT];
    ui->PaperWidthleftenc->setText(QStringLiteral("4. Paper Width Left Enc : %1").arg(left));
    ui->PaperWidthrightenc->setText(QStringLiteral("4. Paper Width Right Enc : %1").arg(right));
    // Half a millimetre of counts is added before the integer division, so the width rounds to the
    // nearest millimetre: edges at 0 and 2412 give 2424 / 24 = 101 mm.
    ui->PaperWidth->setText(
        QStringLiteral("4. Paper Width : %1 mm").arg((right + ENC_COUNTS_PER_MM / 2 - left) / ENC_COUNTS_PER_MM));

    ui->TotalPrtCnt->setText(QStringLiteral("Print Count : %1").arg(status.PageCount));
    ui->TotalCutCnt->setText(QStringLiteral("Cut Count : %1").arg(status.StatusCounters[0]));
    ui->TotalFeedDistance->setText(QStringLiteral("Feed Distance : %1 mm").arg(status.StatusCounters[2]));
}

void sensor_test::AdvanceAutoTest()
{
    if (m_iAutoStep <= 0)
        return;
    // The button sets step 1 and each tick adds one. The fourth tick after the click reaches step
    // 5, sends CartridgeChange(1) and keeps the readings of the last snapshot, which was answered
    // before that command. The eighth tick reaches step 9 and judges.
    ++m_iAutoStep;
    const _DevSub_SensorReply_ sensor = g_PtrCtrl->Mirror(&CTavoMirror::m_LastSensor);
    const int encoder = static_cast<int16_t>(sensor.iValues[SV_ENCODER]);
    const int svcHome = sensor.iValues[SV_SVC_HOME];
    const int crHome = sensor.iValues[SV_CR_HOME];
    if (m_iAutoStep == AUTO_STEP_CAP) {
        g_PtrCtrl->CartridgeChange(1);
        m_iAutoEncoder = encoder;
        m_iAutoSvcHome = svcHome;
        m_iAutoCrHome = crHome;
    } else if (m_iAutoStep == AUTO_STEP_JUDGE) {
        // Reset first, so later ticks return at once until the button is pressed again.
        m_iAutoStep = 0;
        const auto colour = [](QLabel* label, bool pass) {
            label->setStyleSheet(QString::fromLatin1(pass ? kPassStyle : kFailStyle));
        };
        // A label turns blue only when the kept reading and the current one show the move, and red
        // otherwise: the encoder above 3400 then below 30, the service sensor high then low, the
        // carriage home sensor low then high.
        colour(ui->lvl_Encoder, m_iAutoEncoder > AUTO_ENC_OUT_MIN && encoder < AUTO_ENC_HOME_MAX);
        colour(ui->lvl_Svc, m_iAutoSvcHome != 0 && svcHome == 0);
        colour(ui->lvl_Cr, m_iAutoCrHome == 0 && crHome != 0);
    }
}

// ---- buttons ----------------------------------------------------------------------

void sensor_test::on_btStartSvc_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->CartridgeChange(0);
}

void sensor_test::on_btReturnSvc_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->CartridgeChange(1);
}

void sensor_test::on_btStartMotor_clicked()
{
    SendDevSub(DevSub_MotorStart, 0);
}

void sensor_test::on_btReturnMotor_clicked()
{
    SendDevSub(DevSub_MotorReturn, 0);
}

void sensor_test::on_btStopMotor_clicked()
{
    SendDevSub(DevSub_MotorStop, 0);
}

void sensor_test::on_btEject_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->EjectPaper();
}

void sensor_test::on_btnCheckPaperWidth_clicked()
{
    // Driver action 0: the paper alignment, which measures both edges.
    SendDevSub(DevSub_DoAction, 0);
}

void sensor_test::on_btForward_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->FeedPaper(FEED_STEPS_1000, 0);
}

void sensor_test::on_btBackward_clicked()
{
    // The print server feeds backwards for a negative amount; the feed
    // sub-command (31) of older panels is not handled there.
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->FeedPaper(-FEED_STEPS_1000, 0);
}

void sensor_test::on_btForward_2_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->FeedPaper(FEED_STEPS_5CM, 0);
}

void sensor_test::on_btCut_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->CutPaper();
}

void sensor_test::on_btAutoTest_clicked()
{
    // Steps are counted only once the refresh has started, so a press before the first answer
    // waits for that answer.
    m_iAutoStep = 1;
    SendDevSub(DevSub_MotorStart, 0);
}

void sensor_test::on_pushButton_clicked()
{
    close();
}
