// The image print screen's PDF step: the first page, rendered at once at the
// print resolution in the GUI thread, through the panel's one scratch file.
#include "cpdfloading.h"
#include "imagedialog.h"
#include "tavo_path.h"

namespace {

constexpr int PRINT_DPI = 300;

}  // namespace

QImage ImageDialog::ReadPdfPage(const QString& path)
{
    static const CPdfRenderLines kLines = {"PDF Time 1", "PDF Time 2", "PDF Time 3", "PDF Time 4"};
    if (!RenderPdfFirstPage(path, PRINT_DPI, "on_BtnLoadImage_clicked", kLines))
        return QImage();
    QImage image;
    image.load(tavo::path(QStringLiteral(PDF_PREVIEW_FILE)));
    return image;
}
