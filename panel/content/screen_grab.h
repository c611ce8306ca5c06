// screen_grab.h - the demo screens print what the screen shows.
//
// A demo composes its label or badge as widgets over a template picture; to
// print it, it grabs a fixed rectangle of the composed screen, scales it to
// the print size and hands it to the printer link as RGB888. The grab reads
// the display (the desktop window of the primary screen), not the widget
// tree, so it sees exactly what was painted, other windows included. After a
// print the pointer is parked in the screen's corner, away from the buttons.
#ifndef TAVOLIN_SCREEN_GRAB_H
#define TAVOLIN_SCREEN_GRAB_H

#include <QImage>
#include <QPoint>
#include <QSize>

class QWidget;

// The `size` rectangle at `offset` from the top left corner of `window`'s
// client area, as the primary screen shows it, scaled to `target` with smooth
// filtering (keeping the aspect ratio within `target` when `keepAspect`) and
// converted to RGB888. A null image when nothing could be grabbed.
QImage GrabScreenRegion(const QWidget& window, QPoint offset, QSize size, QSize target, bool keepAspect);

// The print server's stored-image print request for slot 0 with the printer
// settings of the link's mirror (one copy). The print server only logs it.
void PrintStoredImage();

// Moves the mouse pointer to screen position (1, 1).
void ParkPointer();

#endif  // TAVOLIN_SCREEN_GRAB_H
