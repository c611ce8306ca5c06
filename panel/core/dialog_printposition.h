// dialog_printposition.h - where the image lands on the page: the top and
// left offsets (0..50) and an extra vertical offset of the first page
// (-100..100), all in 1/10 mm, entered on the numeric pad.
//
// Save stores the three offsets with the four margins zeroed, reloading the
// settings first (Settings_update) so that keys the print server wrote
// meanwhile (the label length after a calibration) survive, and has the print
// server reload its settings (DevSub_UpdateIniSettings), which also hands the
// first-page offset to the mechanism. The dialog stays open after Save; Close
// stores and sends nothing.
//
// The first-page field is not filled from the settings: it opens at 0.
#ifndef TAVOLIN_DIALOG_PRINTPOSITION_H
#define TAVOLIN_DIALOG_PRINTPOSITION_H

#include <QDialog>

namespace Ui {
class dialog_printposition;
}

class QLineEdit;

// Limits of the fields, in 1/10 mm.
constexpr int PRINT_OFFSET_MIN = 0;
constexpr int PRINT_OFFSET_MAX = 50;
constexpr int FIRST_PAGE_OFFSET_MIN = -100;
constexpr int FIRST_PAGE_OFFSET_MAX = 100;

class dialog_printposition : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_printposition(QWidget* parent = nullptr);
    ~dialog_printposition() override;

public slots:
    void run_keyboard_lineEdit1();     // top offset
    void run_keyboard_lineEdit3();     // left offset
    void run_keyboard_topoffset1st();  // first-page offset

private slots:
    void on_btnSave_clicked();
    void on_btnDefault_clicked();
    void on_btnClose_clicked();

private:
    // Opens the numeric pad on `field` and waits until it closes.
    void EditOnPad(QLineEdit* field);
    // Brings the field to PRINT_OFFSET_MIN..MAX; returns the value.
    int ClampOffset(QLineEdit* field);

    Ui::dialog_printposition* ui;
};

#endif  // TAVOLIN_DIALOG_PRINTPOSITION_H
