// message_box.h - message boxes a finger can answer.
//
// A message box lays its buttons out at their size hints; a box without a
// style sheet of its own makes them 25 px high, and some forms' style sheets
// ask for less than a finger meets. These helpers make every button of a box
// at least kTouchSize (touch_area.h) each way, whatever its style asks.
#ifndef TAVOLIN_MESSAGE_BOX_H
#define TAVOLIN_MESSAGE_BOX_H

#include <QMessageBox>

class QString;
class QWidget;

// The screens' boxes: a text at least 600 px wide, 100 x 70 px buttons; the
// service screens' smaller boxes: 100 x 50 px buttons.
extern const char kMessageBoxStyle[];
extern const char kSmallMessageBoxStyle[];

// How a styled box is built: its style sheet, its standard buttons, whether
// the text is the box's informative text (the usual) or its main text, and
// its parent.
struct StyledBox {
    const char* style = kMessageBoxStyle;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    bool informative = true;
    QWidget* parent = nullptr;
};

// Sets `how`'s style, text and buttons on `box` (its parent is the box's own).
void SetUpStyledBox(QMessageBox& box, const QString& text, const StyledBox& how = StyledBox());

// `text` in the large type of the screens' boxes.
QString LargeBoxText(const QString& text);

// A modal box so built; returns once it is answered, with exec()'s answer.
int RunStyledMessage(const QString& text, const StyledBox& how = StyledBox());

// Every button the box holds now grows to at least kTouchSize each way.
void FitButtonsForTouch(QMessageBox& box);

// A plain modal box without parent: `text` and one Ok button, and `title`
// as its window title where one is given; returns once it is answered.
void RunPlainMessage(const QString& text, const QString& title = QString());

// The plain box a screen shows when the picture or document the operator
// chose gives no picture: "Cannot read the picture " and the file's name,
// and below it `reason` where one is known (a picture too large to print).
void RunUnreadablePicture(const QString& path, const QString& reason = QString());

#endif  // TAVOLIN_MESSAGE_BOX_H
