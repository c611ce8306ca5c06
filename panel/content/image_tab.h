// image_tab.h - what the screens that load a picture for printing share: the
// file picked in the file explorer (the image tabs of the Ukt and the classic
// main screens, the image print screen, the demo menu's Image Editor), and
// the image tabs' copies pad and print of their one picture.
#ifndef TAVOLIN_IMAGE_TAB_H
#define TAVOLIN_IMAGE_TAB_H

#include <QImage>
#include <QString>

#include <cstdint>

class QLineEdit;
class QWidget;

// The file explorer, opened modally over `parent`; the logical path of the
// file chosen, empty when none was.
QString PickPictureFile(QWidget* parent);

// The numeric pad over the copies `field`, at the tabs' place on the screen;
// the caller reads the field after it.
void RunCopiesPad(QWidget* parent, QLineEdit* field);

// One document of one page: `picture` (RGB888) with `copies` in its header.
void PrintTabPicture(const QImage& picture, uint16_t copies);

#endif  // TAVOLIN_IMAGE_TAB_H
