// sleepdialog.h - the screen shown while the printer sleeps.
//
// Full screen, application-modal: it shows the picture of the panel taken when
// the printer went to sleep, and a tap closes it and emits wakeup(), which the
// idle listener of the edition receives.
#ifndef TAVOLIN_SLEEPDIALOG_H
#define TAVOLIN_SLEEPDIALOG_H

#include <QDialog>
#include <QPixmap>

namespace Ui {
class SleepDialog;
}

class SleepDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SleepDialog(QWidget* parent = nullptr);
    ~SleepDialog() override;

signals:
    void wakeup();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::SleepDialog* ui;
    QPixmap m_Picture;
};

#endif  // TAVOLIN_SLEEPDIALOG_H
