// media_kind_choice.h - the media type choice of the printer settings (the
// settings dialog and the older build's media tab).
#ifndef TAVOLIN_MEDIA_KIND_CHOICE_H
#define TAVOLIN_MEDIA_KIND_CHOICE_H

class QComboBox;

// The choice's two entries stand for the kinds 0 "Matt" and 1 "Glossy". Any
// other kind the printer holds (the print server's default is 4) gets an
// entry of its own, named as the print server prints it, so that the choice
// never shows blank; picking it keeps the kind.
void ShowMediaKind(QComboBox* combo, int kind);

#endif  // TAVOLIN_MEDIA_KIND_CHOICE_H
