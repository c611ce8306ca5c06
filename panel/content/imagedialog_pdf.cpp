// The image print screen's PDF step: the first page, rendered at once at the
// print resolution in the GUI thread, through the panel's one scratch file;
// a page wider than the print (a letter or A4 page) at the resolution that
// fits it to the print's width.
#include "cpdfloading.h"
#include "ctavoprinter.h"
#include "imagedialog.h"
#include "picture_loader.h"
#include "tavo_path.h"

namespace {

constexpr int PRINT_DPI = 300;

}  // namespace

QImage ImageDialog::ReadPdfPage(const QString& path)
{
    static const CPdfRenderLines kLines = {"PDF Time 1", "PDF Time 2", "PDF Time 3", "PDF Time 4"};
    const int maxWidth = PrintWidthDots(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).InputDpi);
    if (!RenderPdfFirstPage(path, PRINT_DPI, "on_BtnLoadImage_clicked", kLines, nullptr, maxWidth))
        return QImage();
    QImage image;
    image.load(tavo::path(QStringLiteral(PDF_PREVIEW_FILE)));
    return image;
}
