// The Image Editor's picture step of the older build: a PDF page (the page
// chooser when there are several), a TIFF frame, or any other picture,
// through the build's one picture reader.
#include "dialog_demo_menu.h"
#include "picture_file.h"

QImage dialog_demo_menu::LoadEditorPicture(const QString& path)
{
    return ReadPictureFile(path, this);
}
