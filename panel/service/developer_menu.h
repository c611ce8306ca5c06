// developer_menu.h - the engineers' screen for the pen and the carriage
// servo, opened from the factory test hub.
//
// "Cartridge": the pen identification block, writing the pen ID bits, pen
// power. "Motor": the driver's motion values, test moves, the debug capture
// of the last carriage move drawn as curves (Qwt) and saved as text.
//
// Requests that want an answer arm one reply poll: a 100 ms panel tick,
// at most 50 ticks, that waits for the link's reply count of the sub-command
// asked for to move. Another screen's or another request's reply can not end
// the wait, and a newer request takes the poll over.
#ifndef TAVOLIN_DEVELOPER_MENU_H
#define TAVOLIN_DEVELOPER_MENU_H

#include <QDialog>

#include <cstdint>

class QTimer;
class QwtPlot;
class QwtPlotCurve;

namespace Ui {
class developer_menu;
}

// Where the motor tab saves the capture.
#define SERVO_CAPTURE_FILE "/opt2/prj/ServoDcData.txt"

class developer_menu : public QDialog
{
    Q_OBJECT

public:
    explicit developer_menu(QWidget* parent = nullptr);
    ~developer_menu() override;

    // Redraws the plot from the link's capture and counters.
    void DataAquisition();

    static constexpr int CURVES = 6;
    static constexpr int RCV_CHECK_MS = 100;
    static constexpr int RCV_CHECK_TICKS = 50;

    uint32_t m_iShiftData = 0;   // last shift data accepted from "Shift Data"
    uint8_t m_iIdData = 0;       // last ID count (1..8) accepted from "Data"
    int m_iWaitSubCmd = 0;       // sub-command the poll waits for: 3, 5 or 14
    int m_iRcvCheckCnt = 0;      // ticks since the last request that armed the poll

    QwtPlot* m_pPlot = nullptr;
    // RefSpeed, MoveSpeed, ControlOut, PID Err, PID ErrSum, PID ErrDiff.
    QwtPlotCurve* m_pCurve[CURVES] = {};
    int m_bShowCurve[CURVES] = {1, 1, 1, 0, 0, 1};

private slots:
    void on_readIdBit_clicked();
    void on_setIdBit_clicked();
    void on_shiftData_editingFinished();
    void on_IdData_editingFinished();
    void on_BtnInkOn_clicked();
    void on_BtnInkOff_clicked();
    void on_btClose_clicked();

    void on_btReadParam_clicked();
    void on_pushButton_clicked();
    void on_BtnStartTrig_clicked();
    void on_checkBusy_clicked();
    void on_startMotor_clicked();
    void on_returnMotor_clicked();
    void on_stopButton_clicked();
    void on_setPos0_clicked();
    void on_Move2Pos_clicked();
    void on_getDebugCnt_clicked();
    void on_getDebug_clicked();
    void on_saveDebug_clicked();
    void on_checkBox_PosMode_stateChanged(int state);
    void on_chkSpotLamp_stateChanged(int state);
    void on_checkRef_stateChanged(int state);
    void on_checkSpeed_stateChanged(int state);
    void on_checkPWM_stateChanged(int state);
    void on_checkErr_stateChanged(int state);
    void on_checkErrSum_stateChanged(int state);
    void on_checkDiff_stateChanged(int state);

private:
    // One tick of the reply poll (a plain method: the timer is connected
    // by pointer, not by name).
    void on_RcvCheckTimer();
    void SetUpPlot();
    // Sends {subCmd, 0, 0, 0} and arms the poll for its reply.
    void SendAndWait(int32_t subCmd);
    void ShowPenId();
    void ShowMotorParam();
    void SetCurve(int curve, int state);

    Ui::developer_menu* ui;
    QTimer* m_pRcvCheckTimer;
    uint32_t m_uWaitCount = 0;   // the link's reply count before the request
};

#endif  // TAVOLIN_DEVELOPER_MENU_H
