// videodialog.h - the camera ID-card demo, opened by the demo menu. So far it shows its title and a
// Close button; the demo itself comes with its own work.
#ifndef TAVOLIN_VIDEODIALOG_H
#define TAVOLIN_VIDEODIALOG_H

#include <QDialog>

class videodialog : public QDialog
{
    Q_OBJECT

public:
    explicit videodialog(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_VIDEODIALOG_H
