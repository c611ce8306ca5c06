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

#include <functional>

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

// The print button of the screens that print what a scanned code shows: the
// stored picture (PrintStoredImage) when one is pending, else the picture
// `grab` gives, printed as the screen shows it (the print server keeps slot 0
// without printing it). A grab that fails is logged under `caller` as "the
// <what> could not be grabbed".
void PrintPendingOrGrabbed(bool pending, const std::function<QImage()>& grab, const char* caller, const char* what);

// The grabbed picture kept in the print server's slot 0; a null one is logged
// as PrintPendingOrGrabbed logs it.
void DownloadGrabbed(const QImage& picture, const char* caller, const char* what);

#endif  // TAVOLIN_SCREEN_GRAB_H
