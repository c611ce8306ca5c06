// The older image print screen's PDF step: the page chosen in the page
// chooser (when the document has several), rendered with poppler-qt5.
#include "imagedialog.h"
#include "picture_file.h"

QImage ImageDialog::ReadPdfPage(const QString& path)
{
    return ReadPdfPicture(path, this);
}
