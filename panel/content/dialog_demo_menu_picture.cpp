// The Image Editor's picture step of this build: one page of a TIFF (the
// page chooser when there are several), any other file as a picture. A PDF
// is no picture here and ends the flow; the older build renders its pages
// and replaces this file.
#include "dialog_demo_menu.h"

#include "picture_loader.h"

QImage dialog_demo_menu::LoadEditorPicture(const QString& path)
{
    return LoadPictureByType(path, PdfPageReader(), TIFF_CHOOSE_PAGE, this);
}
