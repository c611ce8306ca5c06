// The Image Editor's picture step of this build: one page of a TIFF (the
// page chooser when there are several), any other file as a picture. A PDF
// is no picture here and ends the flow; the older build renders its pages
// and replaces this file.
#include "dialog_demo_menu.h"

#include "tavo_path.h"
#include "tiff_page.h"

QImage dialog_demo_menu::LoadEditorPicture(const QString& path)
{
    const QString type = path.section(QLatin1Char('.'), -1).toUpper();
    if (type == QLatin1String("TIF") || type == QLatin1String("TIFF"))
        return ReadTiffPage(path, TIFF_CHOOSE_PAGE, this);
    QImage picture;
    picture.load(tavo::path(path));
    return picture;
}
