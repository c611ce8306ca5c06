// caption_fit.h - captions that show whole in the room their form gives them.
//
// A label's or button's text, or a combo box item, that does not fit its
// widget at the form's font is wrapped when the label is high enough for
// more lines, and otherwise shown in the largest smaller font that fits, down
// to kMinimumCaptionPoints. A caption that fits again (a shorter text) gets
// the form's font back. Rich text keeps its own sizes and is left as it is.
#ifndef TAVOLIN_CAPTION_FIT_H
#define TAVOLIN_CAPTION_FIT_H

class QWidget;

// The smallest font a fitted caption is shown in, in points.
constexpr int kMinimumCaptionPoints = 7;

// Fits the caption of one label, push button, check box, radio button or
// combo box; call it again after the text changes.
void FitCaption(QWidget* w);

// FitCaption for every label, button and combo box under `form`.
void FitCaptions(QWidget* form);

#endif  // TAVOLIN_CAPTION_FIT_H
