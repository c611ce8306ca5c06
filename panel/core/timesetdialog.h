// timesetdialog.h - sets the printer's system clock from the panel: a date on
// the calendar, the hour (1..24) and minute on two sliders, "OK" sets the
// clock (seconds 0, local standard time) and closes; "Cancel" closes. Nothing
// else is touched: no settings key, no print server, no hardware clock.
//
// The clock is set through tavo::setSystemClock, which under a root only
// records the request. mktime normalises the fields, so hour 24 is 00 of the
// next day; a time it cannot represent leaves the clock alone. Failures are
// not shown: the dialog closes either way.
#ifndef TAVOLIN_TIMESETDIALOG_H
#define TAVOLIN_TIMESETDIALOG_H

#include <QDate>
#include <QDialog>
#include <QString>

#include <ctime>

namespace Ui {
class timesetdialog;
}

class timesetdialog : public QDialog
{
    Q_OBJECT

public:
    explicit timesetdialog(QWidget* parent = nullptr);
    ~timesetdialog() override;

    // The time "OK" sets for this date, hour and minute: -1 when mktime
    // cannot represent it. A year before 1900 counts as 1900.
    static qint64 ClockTime(const QDate& date, int hour, int minute);

private slots:
    void on_hours_sliderMoved(int position);
    void on_minutes_sliderMoved(int position);
    void on_hours_valueChanged(int value);
    void on_minutes_valueChanged(int value);
    void on_calendarWidget_clicked(const QDate& date);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    void ShowTime(int hour, int minute);

    Ui::timesetdialog* ui;
    const QString m_strTimeFormat;   // "%1:%2"
};

#endif  // TAVOLIN_TIMESETDIALOG_H
