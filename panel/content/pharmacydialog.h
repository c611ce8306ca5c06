// pharmacydialog.h - the pharmacy label demo, opened by the demo menu. So far it shows its title and a
// Close button; the demo itself comes with its own work.
#ifndef TAVOLIN_PHARMACYDIALOG_H
#define TAVOLIN_PHARMACYDIALOG_H

#include <QDialog>

class PharmacyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PharmacyDialog(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_PHARMACYDIALOG_H
