// lcdtest.h - the display and mechanism check of the factory test hub.
//
// First the panel itself: four full-screen colours, one per touch, then
// three touch targets (top left, top right, bottom centre) that only a touch
// inside them passes. Then eight mechanism steps (roll sensor, paper feed
// with the gap and black-mark sensors, carriage motor with encoder and home
// sensors, service station, paper width), each judged from the sensor
// snapshot (device sub-command 18) that the screen asks for once a second.
// The step button reads "Next Step" while the sensors agree with the step and
// otherwise carries the step's action (or the failure), which pressing it
// repeats.
//
// A new snapshot is asked for only once the link's sensor reply count has
// moved past its value at the previous request, so at most one request of
// this screen is outstanding and no other device reply can pass for its own.
// Verdicts start with the second reply counted after a step began.
//
// Limitations: no time-out; a print server that never answers leaves the
// screen waiting, and only CLOSE leaves it then.
#ifndef TAVOLIN_LCDTEST_H
#define TAVOLIN_LCDTEST_H

#include <QDialog>
#include <QTimer>

#include <cstdint>

namespace Ui {
class LcdTestDialog;
}

constexpr int LCDTEST_POLL_MS = 1000;

class LcdTest : public QDialog
{
    Q_OBJECT

public:
    explicit LcdTest(QWidget* parent = nullptr);
    ~LcdTest() override;

    int m_step = 0;          // 0..5 display test, 6..13 mechanism steps
    int m_iReplyCount = 0;   // sensor replies counted since the step began
    QTimer m_Timer;

public slots:
    // The once-a-second poll and verdict.
    void SensorCheckTimer();

protected:
    bool event(QEvent* e) override;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    void RequestSensor();
    void EnterStep(int step);
    // The action of steps 8, 10 and 11, run on entry and on a repeat.
    void RunStepAction();
    void Judge();
    void ShowTarget(int x, int y);

    Ui::LcdTestDialog* ui;
    // The sensor reply count when the outstanding request went out.
    uint32_t m_uRequestCount = 0;
};

#endif  // TAVOLIN_LCDTEST_H
