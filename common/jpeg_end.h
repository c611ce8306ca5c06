// jpeg_end.h - whether a JPEG file holds all of its picture.
//
// A JPEG that was cut short (an interrupted copy or download) still decodes:
// libjpeg only warns and fills the rows it never got with grey, so a reader
// that looks only at the decoded picture takes it for a whole one. A whole
// JPEG ends its last scan with the end-of-image marker (FF D9); the file is
// walked marker by marker to it, stepping over every segment by its length
// (an EXIF thumbnail's own end marker lies inside one) and through each
// scan's coded data. Bytes after the end marker (data some cameras append,
// the video of a motion photo) do not count.
#ifndef TAVOLIN_JPEG_END_H
#define TAVOLIN_JPEG_END_H

class QString;

enum JpegEnd {
    JPEG_NOT_JPEG,    // no start-of-image marker: not a JPEG file (or none at all)
    JPEG_WHOLE,       // the end-of-image marker follows a scan
    JPEG_CUT_SHORT,   // the file ends before it
};

// Reads the file at the file-system path `file` in blocks; the picture is not
// decoded.
JpegEnd CheckJpegEnd(const QString& file);

#endif  // TAVOLIN_JPEG_END_H
