// sensor_test.h - the live sensor screen of the service entry.
//
// Shows the mechanism's sensors, as the print server's sensor snapshot
// (device sub-command 18) reports them, and the printer's page, cut and feed
// counters from the link's status mirror; its buttons each send one request
// that moves the mechanism. The automatic test moves the carriage out, caps
// again and colours the encoder and the two home sensors blue or red.
//
// The screen asks for a snapshot at construction and starts refreshing only
// once the sensor reply count of the link has moved past its value at that
// request: a reply to another device request, or a flag that another screen
// cleared, must not start it. From then on every tick requests the next
// snapshot and shows the last one that arrived, whether or not the previous
// request has been answered.
//
// Limitations: none of the buttons waits for its action or checks the
// printer's state first; a refusal shows only in the values.
#ifndef TAVOLIN_SENSOR_TEST_H
#define TAVOLIN_SENSOR_TEST_H

#include <QDialog>
#include <QTimer>

#include <cstdint>

constexpr int SENSOR_REFRESH_MS = 500;

namespace Ui {
class sensor_test;
}

class sensor_test : public QDialog
{
    Q_OBJECT

public:
    explicit sensor_test(QWidget* parent = nullptr);
    ~sensor_test() override;

    QTimer m_RefreshTimer;   // repeating, SENSOR_REFRESH_MS

    // The automatic test: 0 idle, 1..4 carriage out, 5 capped and values
    // remembered, 6..8 waiting, 9 judged (back to 0).
    int m_iAutoStep = 0;
    int m_iAutoEncoder = 0;     // carriage encoder position at step 5
    int m_iAutoSvcHome = 0;     // service-station home value at step 5
    int m_iAutoCrHome = 0;      // carriage home value at step 5

public slots:
    // One refresh (the timer's slot).
    void SensorCheckTimer();

private slots:
    void on_btStartSvc_clicked();
    void on_btReturnSvc_clicked();
    void on_btStartMotor_clicked();
    void on_btReturnMotor_clicked();
    void on_btStopMotor_clicked();
    void on_btEject_clicked();
    void on_btnCheckPaperWidth_clicked();
    void on_btForward_clicked();
    void on_btBackward_clicked();
    void on_btForward_2_clicked();
    void on_btCut_clicked();
    void on_btAutoTest_clicked();
    void on_pushButton_clicked();

private:
    void RequestSnapshot();
    void ShowValues();
    void AdvanceAutoTest();

    Ui::sensor_test* ui;
    // The sensor reply count when the first snapshot was asked for.
    uint32_t m_uFirstRequestCount = 0;
    bool m_bRefreshing = false;
};

#endif  // TAVOLIN_SENSOR_TEST_H
