// dialog_special_speed.h - slows the carriage down: seven buttons set its
// speed to 100 % down to 40 % of full speed (600) with the device
// sub-command DevSub_SetPruSpeed. The panel keeps no copy of the speed and the
// dialog shows none; each button sends once and closes the dialog.
#ifndef TAVOLIN_DIALOG_SPECIAL_SPEED_H
#define TAVOLIN_DIALOG_SPECIAL_SPEED_H

#include <QDialog>

namespace Ui {
class Dialog_Special_speed;
}

// Carriage speed at 100 %; a button sends this x its percentage / 100.
constexpr int CARRIAGE_FULL_SPEED = 600;

class Dialog_Special_speed : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_Special_speed(QWidget* parent = nullptr);
    ~Dialog_Special_speed() override;

private slots:
    void on_btn100_clicked();
    void on_btn90_clicked();
    void on_btn80_clicked();
    void on_btn70_clicked();
    void on_btn60_clicked();
    void on_btn50_clicked();
    void on_btn40_clicked();
    void on_btnClose_clicked();

private:
    // Sends the speed for `percent` and closes.
    void SetSpeed(int percent);

    Ui::Dialog_Special_speed* ui;
};

#endif  // TAVOLIN_DIALOG_SPECIAL_SPEED_H
