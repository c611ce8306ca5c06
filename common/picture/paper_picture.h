// paper_picture.h - a picture file as it is to lie on the paper.
//
// The printer takes RGB888 pixels and has no white ink: what a picture
// leaves transparent must stay bare paper, and a photo must stand as the
// camera said it stood (picture_reader.h reads it so). Both ends that send
// pictures (pagesend and the panels' picture screens) read and flatten
// their pictures here, so that the host and the panel print a file alike.
#ifndef TAVOLIN_PAPER_PICTURE_H
#define TAVOLIN_PAPER_PICTURE_H

#include <QImage>
#include <QString>

// `picture` in RGB888, each pixel laid over white paper by its alpha: a
// fully transparent pixel is white, a half-transparent one half its colour.
// A picture without alpha is only converted. A null picture stays null.
QImage PictureOnPaper(const QImage& picture);

#endif  // TAVOLIN_PAPER_PICTURE_H
