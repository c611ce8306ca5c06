// page_stream.h - a page from its pixels to drop codes, a band of rows at a
// time, so that the print data thread can write the first swath while the
// rest of the page is still being converted.
//
// An extended row needs only the image row it copies. The page is cut into
// tasks for the usable cores: bands of image rows (colour transform, or a
// copy, and the preparation for the pass, once per image row, since balance
// and mapping work on a pixel alone; then the row is copied into every
// swath that prints it and shifted there) and chunks of extended rows
// (white rows laid out). A chunk is taken once the bands it copies from are
// done, the bands in the meantime. The diffusion of either pass walks the
// laid-out rows in order on the calling thread, which takes tasks itself
// while the next rows are not there yet, so one core is enough.
//
// The gate sees every extended row in order, before the diffusion writes
// it and after the rows before it are written (see halftone.h).
//
// Work buffers that hold fewer rows than the page (image.heldRows) are a
// ring: a task that lays rows out is taken only once the window lets it
// write all of them, so no row is written over while the print data thread
// still needs the row whose slot it takes.
#ifndef TAVOLIN_PAGE_STREAM_H
#define TAVOLIN_PAGE_STREAM_H

#include <QtGlobal>

#include <vector>

#include "extend_image.h"
#include "halftone.h"

class CPageColour;
class RowWindow;

struct PageStream {
    const quint8 *source = nullptr;     // the page image, RGB888 rows
    int sourceBytesPerLine = 0;
    int width = 0;
    int height = 0;
    const CPageColour *colour = nullptr;    // null or inactive: rows copied with red and blue exchanged
    ExtendGeometry geometry;
    std::vector<int> shifts;            // sideways shift of each extended row, or empty
    HalftoneImage image;                // the extended image (red last) and its drop codes
    HalftoneMode mode;
    const GammaTables *gamma = nullptr;
    bool floatPass = false;
    const qint16 *jitter = nullptr;     // the draft jitter of every extended pixel, or null
    RowGate gate;
    int threads = 1;                    // threads at work, the caller's included
    RowWindow *window = nullptr;        // with image.heldRows: when a row may be laid out
};

void RunPageStream(const PageStream &s);

// The fewest rows the work buffers of a page must hold for the stream to
// lay out every row the print data thread needs before it writes its next
// swath: the rows of swath s are given back once it is written, and swath
// s waits for the rows up to the overlap of swath s + 1 (all rows, for the
// last two). Every row of the page for a page of one swath.
int LeastHeldRows(const ExtendGeometry &g, int height);

#endif  // TAVOLIN_PAGE_STREAM_H
