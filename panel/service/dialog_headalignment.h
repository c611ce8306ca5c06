// dialog_headalignment.h - the head alignment dialog (print position offsets,
// alignment patterns), opened by the system menu in normal mode and by the
// factory test hub in factory mode. So far it shows its title and a Close
// button; its fields, patterns and saves come with the dialog's own work.
#ifndef TAVOLIN_DIALOG_HEADALIGNMENT_H
#define TAVOLIN_DIALOG_HEADALIGNMENT_H

#include <QDialog>

class dialog_headalignment : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_headalignment(QWidget* parent = nullptr);

    // Factory mode: every save also becomes the factory default.
    void SetbUseFactorySave(int bUse);

    int m_bUseFactorySave = 0;   // 0 after construction: normal mode
};

#endif  // TAVOLIN_DIALOG_HEADALIGNMENT_H
