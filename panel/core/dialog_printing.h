// dialog_printing.h - a full-screen "Printing..." that counts the seconds.
//
// Once a second it looks at the printer state of the link's mirror: it waits
// through the ready state until printing starts, counts while the printer
// prints and closes as soon as the state leaves printing. Any state other
// than ready or printing (not ready, errors, cover, paper, the overheating
// pause) closes it at once. It sends nothing to the printer.
#ifndef TAVOLIN_DIALOG_PRINTING_H
#define TAVOLIN_DIALOG_PRINTING_H

#include <QDialog>

namespace Ui {
class Dialog_Printing;
}

class Dialog_Printing : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_Printing(QWidget* parent = nullptr);
    ~Dialog_Printing() override;

public slots:
    void ProcessStatusCheckTimer();

protected:
    // The printer state byte of the mirror (0 not ready, 1 ready, 2 printing,
    // other values error and service states).
    virtual int PrinterState() const;

private:
    void ShowSeconds();

    Ui::Dialog_Printing* ui;
    int m_iSeconds = 0;
    bool m_bPrintingSeen = false;
};

#endif  // TAVOLIN_DIALOG_PRINTING_H
