// margin_entry.h - entry of one print margin (1/10 mm) on the full on-screen
// keyboard, as appUkt's margin fields take it.
#ifndef TAVOLIN_MARGIN_ENTRY_H
#define TAVOLIN_MARGIN_ENTRY_H

class QLineEdit;
class QWidget;

// The largest margin, in 1/10 mm.
constexpr int MARGIN_MAX = 50;

// Opens the keyboard on `owner` for `field` at 72, 150 (880 x 402), waits for
// it, then re-activates the field. The entry counts as an unsigned 16-bit
// number (text that is no number is 0; a negative one lies above the range):
// above MARGIN_MAX gives MARGIN_MAX, written back into the field. Returns the
// value; nothing is stored or sent.
int EnterMargin(QWidget* owner, QLineEdit* field);

#endif  // TAVOLIN_MARGIN_ENTRY_H
