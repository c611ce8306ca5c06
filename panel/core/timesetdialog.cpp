/*
 * Sets the system clock from a calendar date and two sliders. Slider moves and value changes both
 * go through ShowTime, so the label shows a zero-padded HH:MM however the value changed. OK turns
 * the date, hour and minute into seconds through ClockTime and sets the clock only when the result
 * is not -1. Both buttons close the dialog.
 */
#include "timesetdialog.h"

#include "system_clock.h"
#include "ui_timesetdialog.h"

namespace {

// A grey groove 20 px high in a 50 px slider; the white handle reaches 15 px
// beyond it above and below.
const char kSliderStyle[] =
    "QSlider{height: 50px;}"
    "QSlider::groove:horizontal{height: 20px; background: rgb(160, 160, 160); border-radius: 4px;}"
    "QSlider::handle:horizontal{background: white; border: 1px solid grey; width: 20px; margin: -15px 0;"
    " border-radius: 4px;}";
const char kCalendarStyle[] =
    "QCalendarWidget QWidget#qt_calendar_navigationbar{font-size: 35px;}"
    "QCalendarWidget QToolButton#qt_calendar_prevmonth, QCalendarWidget QToolButton#qt_calendar_nextmonth"
    "{width: 70px;}";

// struct tm counts years from 1900; ClockTime stores the difference, floored at 0.
constexpr int TM_YEAR_BASE = 1900;

}  // namespace

timesetdialog::timesetdialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::timesetdialog), m_strTimeFormat(QStringLiteral("%1:%2"))
{
    ui->setupUi(this);
    ui->hours->setStyleSheet(QString::fromLatin1(kSliderStyle));
    ui->minutes->setStyleSheet(QString::fromLatin1(kSliderStyle));
    ui->calendarWidget->setStyleSheet(QString::fromLatin1(kCalendarStyle));
    ui->calendarWidget->setSelectedDate(QDate::currentDate());
}

timesetdialog::~timesetdialog()
{
    delete ui;
}

void timesetdialog::ShowTime(int hour, int minute)
{
    // Each field is padded to two digits with '0', so hour 7 and minute 5 show "07:05".
    ui->time->setText(m_strTimeFormat.arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0')));
}

void timesetdialog::on_hours_sliderMoved(int position)
{
    ShowTime(position, ui->minutes->value());
}

void timesetdialog::on_minutes_sliderMoved(int position)
{
    ShowTime(ui->hours->value(), position);
}

void timesetdialog::on_hours_valueChanged(int value)
{
    on_hours_sliderMoved(value);
}

void timesetdialog::on_minutes_valueChanged(int value)
{
    on_minutes_sliderMoved(value);
}

void timesetdialog::on_calendarWidget_clicked(const QDate&)
{
}

qint64 timesetdialog::ClockTime(const QDate& date, int hour, int minute)
{
    // Zeroed first, so any field not set below starts at 0.
    struct tm fields = {};
    const int year = date.year() - TM_YEAR_BASE;
    fields.tm_year = year < 0 ? 0 : year;
    // QDate months run 1..12 and tm_mon runs 0..11, so March (3) is stored as 2.
    fields.tm_mon = date.month() - 1;
    fields.tm_mday = date.day();
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = 0;
    // tm_isdst 0 marks the fields as standard time, and the seconds are always 0.
    fields.tm_isdst = 0;
    return tavo::localClockSeconds(fields);
}

void timesetdialog::on_pushButton_clicked()
{
    const qint64 when = ClockTime(ui->calendarWidget->selectedDate(), ui->hours->value(), ui->minutes->value());
    if (when != -1)
        tavo::setSystemClock(when);
    close();
}

void timesetdialog::on_pushButton_2_clicked()
{
    close();
}
