// sensor_test.h - the live sensor screen of the service entry.
//
// On construction it asks the print server for the sensor state (device
// sub-command 18) and starts its 500 ms refresh timer. So far it shows its
// title and a Close button; the display the timer keeps current comes with
// the screen's own work.
#ifndef TAVOLIN_SENSOR_TEST_H
#define TAVOLIN_SENSOR_TEST_H

#include <QDialog>
#include <QTimer>

constexpr int SENSOR_REFRESH_MS = 500;

class sensor_test : public QDialog
{
    Q_OBJECT

public:
    explicit sensor_test(QWidget* parent = nullptr);

    QTimer m_RefreshTimer;   // repeating, SENSOR_REFRESH_MS
};

#endif  // TAVOLIN_SENSOR_TEST_H
