// imagedialog.h - the image print screen (eight download slots), opened by
// the main screen's "Image Print" button. So far it shows its title and a
// Close button; its form, slots and print requests come with the screen's own
// work.
#ifndef TAVOLIN_IMAGEDIALOG_H
#define TAVOLIN_IMAGEDIALOG_H

#include <QDialog>

class ImageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImageDialog(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_IMAGEDIALOG_H
