// dialog_headalignment.h - appUkt's print position and head alignment dialog.
//
// Six positions from the settings store (left and right firing offsets,
// start printing position, right margin, paper load position, cutting
// position). Every entry is sent to the print server at once (sub-command 27
// with all six current values); Save stores the six fields in the settings
// and closes without sending; Default puts the fixed defaults into the fields
// and sends them without storing; Close keeps in the printer what was sent.
//
// Pattern Print prints the two alignment pages compiled into the program with
// the printer's auto rotation switched off; the rotation the printer had when
// the dialog opened is sent back when the print lock ends (9 s; 5 s after a
// load position entry, when the printer reloads the paper). A dialog left
// while that lock runs sends the rotation back on leaving: the print server
// keeps what it was last sent, and the timer ends with the dialog.
#ifndef TAVOLIN_DIALOG_HEADALIGNMENT_H
#define TAVOLIN_DIALOG_HEADALIGNMENT_H

#include <QDialog>
#include <QTimer>

#include <cstdint>

class QLineEdit;

namespace Ui {
class dialog_headalignment;
}

// The six values in the order of the fields and of sub-command 27.
enum AlignValue {
    ALIGN_LEFT,
    ALIGN_RIGHT,
    ALIGN_START,
    ALIGN_RIGHT_MARGIN,
    ALIGN_LOAD,
    ALIGN_CUT,
    ALIGN_VALUE_COUNT
};

// Print lock after a pattern print and after a load position entry.
constexpr int ALIGN_PRINT_LOCK_MS = 9000;
constexpr int ALIGN_LOAD_LOCK_MS = 5000;

class dialog_headalignment : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_headalignment(QWidget* parent = nullptr);
    ~dialog_headalignment() override;

    // Sub-command 27 with the six current values (28 bytes).
    void updatevalues();

    // Ends the dialog; a pending print lock sends the rotation back first.
    void done(int result) override;

    int m_iSaved[ALIGN_VALUE_COUNT] = {};     // as loaded at construction
    int m_iCurrent[ALIGN_VALUE_COUNT] = {};   // as last sent
    uint8_t m_SavedAutoRotation = 0;          // printer settings byte 15 at construction

public slots:
    void run_keyboard_lineEdit1();   // left
    void run_keyboard_lineEdit2();   // right
    void run_keyboard_lineEdit3();   // start printing position
    void run_keyboard_lineEdit4();   // right margin
    void run_keyboard_lineEdit5();   // paper load position
    void run_keyboard_lineEdit6();   // cutting position
    // End of the print lock: Pattern Print again, the rotation sent back.
    void WaitPrintTimer();

private slots:
    void on_btnSave_clicked();
    void on_btnDefault_clicked();
    void on_Close_clicked();
    void on_btnPatternPrint_clicked();

private:
    QLineEdit* Field(int value) const;
    // The keyboard on the value's field, its range, the log line, the send.
    void EnterValue(int value);
    // Disables Pattern Print until `ms` from now, or later when a lock that
    // ends later is already running.
    void LockPatternPrint(int ms);
    void ApplyKoreanCaptions();

    Ui::dialog_headalignment* ui;
    QTimer m_PrintLock;   // single shot: WaitPrintTimer
};

#endif  // TAVOLIN_DIALOG_HEADALIGNMENT_H
