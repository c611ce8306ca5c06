// page_canvas.h - unit conversions and the canvas steps of the page settings.
//
// Every canvas function returns a new RGB888 image; the fill is white, so
// added rows and columns print no ink. A canvas that would hold more than the
// largest page a header may announce (IMAGE_MAX_BYTES) is not made: the
// result is a null image, and the refusal is logged.
#ifndef TAVOLIN_PAGE_CANVAS_H
#define TAVOLIN_PAGE_CANVAS_H

#include <QImage>
#include <QtGlobal>

// Length v in 1/10 mm to dots at dpi: trunc(trunc(v x 10000 / 254) x dpi / 10000),
// saturated to the int's range.
int mm10Topixel(int v, int dpi);
// The same rule under the name the page gap uses (its value is 1/10 mm too).
int mmTopixel(int v, int dpi);

// Whether an RGB888 page of width x height dots holds at most the largest
// page a header may announce (IMAGE_MAX_BYTES); an empty one does. The one
// check of every step that makes a page larger than its header said.
bool IsWithinLargestPage(qint64 width, qint64 height);

// The source with offset white rows added: the source at y = offset
// (placement 0), offset / 2 (placement 1), or 0 (any other placement).
QImage image_change_canvas_height(const QImage &src, int height, int offset, int placement);
// The source with gap white columns added at the left.
QImage image_change_canvas_width(const QImage &src, int gap, int opt);
// Same size; the last margin rows white.
QImage image_add_bottom_margin(const QImage &src, int margin, int unused);
// The source cut to width - margin; src is replaced by the cut image too.
QImage image_add_right_margin(QImage &src, int margin, int unused);

#endif  // TAVOLIN_PAGE_CANVAS_H
