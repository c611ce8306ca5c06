// margin_entry.h - how the older build enters one image margin.
//
// The main screen's margin tab and the printing margins dialog enter a
// margin the same way: the full on-screen keyboard opens on the field at
// 72,150 (880 x 402), modally; afterwards the field's text is read as a whole
// number (text that is not one reads as 0). Margins are 0 to 50 tenths of a
// millimetre: a larger entry is cut to 50, and so is a negative one, which
// the operator cannot have meant as a margin; a cut value is written back
// into the field. Nothing is stored or sent here.
#ifndef TAVOLIN_CLASSIC_MARGIN_ENTRY_H
#define TAVOLIN_CLASSIC_MARGIN_ENTRY_H

class QLineEdit;
class QWidget;

constexpr int MARGIN_MAX = 50;   // 1/10 mm

// The number the field's text gives as a margin: 0..50 as described above.
int MarginValue(const QLineEdit* field);
// Whether the field's text lies outside 0..50 and is cut.
bool MarginCut(const QLineEdit* field);

// Runs the keyboard on `field` (the keyboard's parent is `parent`), brings
// the entry into range, logs it with `logFormat` (one "%d") and returns it.
int EnterMargin(QWidget* parent, QLineEdit* field, const char* logFormat);

#endif  // TAVOLIN_CLASSIC_MARGIN_ENTRY_H
