// message_box.h - message boxes a finger can answer.
//
// A message box lays its buttons out at their size hints; a box without a
// style sheet of its own makes them 25 px high, and some forms' style sheets
// ask for less than a finger meets. These helpers make every button of a box
// at least kTouchSize (touch_area.h) each way, whatever its style asks.
#ifndef TAVOLIN_MESSAGE_BOX_H
#define TAVOLIN_MESSAGE_BOX_H

class QMessageBox;
class QString;

// Every button the box holds now grows to at least kTouchSize each way.
void FitButtonsForTouch(QMessageBox& box);

// A plain modal box without parent: `text` and one Ok button; returns once
// it is answered.
void RunPlainMessage(const QString& text);

// The plain box a screen shows when the picture or document the operator
// chose gives no picture: "Cannot read the picture " and the file's name.
void RunUnreadablePicture(const QString& path);

#endif  // TAVOLIN_MESSAGE_BOX_H
