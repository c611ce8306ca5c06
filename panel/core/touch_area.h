// touch_area.h - hit areas a finger meets, on forms whose places are fixed.
//
// The panel is a 1024 x 600 touch screen worked with a finger. A control
// smaller than kTouchSize x kTouchSize keeps its place and size on its form;
// its touch area is its rectangle grown to kTouchSize each way about its
// centre (inside its parent), and a press that lands on the parent within
// that area, beside the control, reaches the control as a press on it.
// Presses that another child takes never get there.
//
// The touch area is also kept in the control's property "touchArea" (a QRect
// in the parent's coordinates), which the screen tests read.
//
// The rows of a combo box's drop-down list are pressed too: each is made at
// least kTouchSize high.
#ifndef TAVOLIN_TOUCH_AREA_H
#define TAVOLIN_TOUCH_AREA_H

class QWidget;

// The least hit area of a control, each way, in pixels.
constexpr int kTouchSize = 40;

// Gives `control` its touch area when it is smaller than kTouchSize either
// way, and a combo box drop-down rows at least kTouchSize high.
void WidenHitArea(QWidget* control);

// WidenHitArea for every control under `form` that an operator presses:
// buttons, check and radio boxes, combo boxes and the fields that open a pad
// when tapped.
void WidenHitAreas(QWidget* form);

#endif  // TAVOLIN_TOUCH_AREA_H
