// clickablelabel.h - a label that reports a tap: the thumbnails of the image
// print screen.
#ifndef TAVOLIN_CLICKABLELABEL_H
#define TAVOLIN_CLICKABLELABEL_H

#include <QLabel>

class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    // The flags are taken for the form's sake; the label is always a plain
    // child widget.
    explicit ClickableLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ClickableLabel() override;

signals:
    void clicked();

protected:
    // A press only reports the tap: nothing is selected and the press does
    // not reach the parent.
    void mousePressEvent(QMouseEvent* event) override;
};

#endif  // TAVOLIN_CLICKABLELABEL_H
