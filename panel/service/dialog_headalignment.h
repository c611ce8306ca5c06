// dialog_headalignment.h - the print position and head alignment dialog.
//
// Reads the six offsets that place the print on the media (left and right
// firing offsets, start printing position, load and cut positions, feed per
// swath) back from the print server, lets the user edit them, stores them in
// the settings and sends them, and prints the alignment patterns to judge
// them. The system menu opens it in normal mode; the factory test hub in
// factory mode, where every save also becomes the factory default.
//
// While it is open the printer stays in alignment mode with three settings
// forced (cut after every page, continuous media, no auto rotation), so the
// patterns come out as plain single pages. The print server saves those
// settings, so they are put back however the dialog ends: Close, Escape, a
// closed window, or the dialog destroyed without being closed.
#ifndef TAVOLIN_DIALOG_HEADALIGNMENT_H
#define TAVOLIN_DIALOG_HEADALIGNMENT_H

#include <QDialog>

#include <cstdint>

class QLineEdit;

namespace Ui {
class dialog_headalignment;
}

class dialog_headalignment : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_headalignment(QWidget* parent = nullptr);
    ~dialog_headalignment() override;

    // Factory mode: every save also becomes the factory default, and the
    // feed amount and the 10-inch pattern are shown in every edition.
    void SetbUseFactorySave(bool bUse);
    void ReplyWaitTimerInit(int iTimeout);
    // Stores the six fields in the settings and sends them to the printer.
    void updatevalues();

    // Ends the dialog; the printer gets its settings back first.
    void done(int result) override;

    bool m_bUseFactorySave = false;   // false after construction: normal mode

public slots:
    void ReplyWaitTimer();
    void WaitPrintTimer();

private slots:
    void on_btnSave_clicked();
    void on_btnDefault_clicked();
    void on_Close_clicked();
    void on_btnPatternPrint_clicked();
    void on_btnPatternPrint10inch_clicked();
    void run_keyboard_lblLeftOffset();
    void run_keyboard_lineEdit2();
    void run_keyboard_lineEdit3();
    void run_keyboard_lineEdit5();
    void run_keyboard_lineEdit6();
    void run_keyboard_lineEdit7();

private:
    // The keyboard for one field, then the field's range: the value the
    // field holds afterwards.
    int EnterValue(QLineEdit* field, int lower, int upper, int replacement);
    void ShowValues(int left, int right, int start, int load, int cut, int feed);
    // False (after the message) when the printer can not print now.
    bool PrinterCanPrint();
    void DisableUntilTimer(bool patternPrint, bool patternPrint10inch, bool save, int ms);
    // Puts back the three printer settings and leaves alignment mode, once.
    void RestorePrinter();

    Ui::dialog_headalignment* ui;
    int m_iReplyWait = 0;               // ms left for the position info
    uint8_t m_SavedCutOption = 0;       // printer settings byte 1
    uint8_t m_SavedMediaType = 0;       // byte 5: the media sensor
    uint8_t m_SavedAutoRotation = 0;    // byte 15
    bool m_bRestored = false;
};

#endif  // TAVOLIN_DIALOG_HEADALIGNMENT_H
