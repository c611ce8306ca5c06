// dialog_vyxvotelogo.h - the full-screen logo of the VYXTA ballot edition.
//
// Shown by the standard main screen at start (vendor function 3) and from its
// VYXLOGO button. Every tenth press on it closes it; the count of presses is
// kept for the life of the program, across openings.
#ifndef TAVOLIN_DIALOG_VYXVOTELOGO_H
#define TAVOLIN_DIALOG_VYXVOTELOGO_H

#include <QDialog>

constexpr int VYXLOGO_PRESSES_TO_CLOSE = 10;

class dialog_vyxvotelogo : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_vyxvotelogo(QWidget* parent = nullptr);

    // Presses seen by every logo dialog of this program so far.
    static int PressCount();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

#endif  // TAVOLIN_DIALOG_VYXVOTELOGO_H
