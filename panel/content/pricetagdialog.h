// pricetagdialog.h - the price tag demo, opened by the demo menu. So far it shows its title and a
// Close button; the demo itself comes with its own work.
#ifndef TAVOLIN_PRICETAGDIALOG_H
#define TAVOLIN_PRICETAGDIALOG_H

#include <QDialog>

class pricetagdialog : public QDialog
{
    Q_OBJECT

public:
    explicit pricetagdialog(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_PRICETAGDIALOG_H
