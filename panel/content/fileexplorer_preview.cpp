// The explorer's preview: the chosen file's picture (a PDF's first page at
// 72 dpi, a TIFF's first page) scaled to the preview's width. A picture
// wider than the preview is read at its width (a large photo decoded at a
// fraction of its size), so that a camera's photo shows without holding it
// whole.
#include <QCheckBox>
#include <QLabel>
#include <QPixmap>

#include <algorithm>

#include "fileexplorer.h"
#include "pdf_page_wait.h"
#include "picture_loader.h"
#include "ui_fileexplorer.h"

void fileexplorer::ConnectPreviewSwitch()
{
    connect(ui->chkPreview, &QCheckBox::stateChanged, this, &fileexplorer::PreviewSwitched);
}

void fileexplorer::PreviewSwitched(int state)
{
    const int old = m_iPreviewState;
    m_iPreviewState = state;
    qInfo("[APP][INFO]%s:  ShowPreview = %d", "on_chkPreview_stateChanged", state);
    if (old == Qt::Unchecked && state == Qt::Checked)
        display_thumbnail(m_strSelectedFile);
    else if (old == Qt::Checked && state == Qt::Unchecked)
        ui->label_Image->clear();
}

void fileexplorer::display_thumbnail(QString filename)
{
    const int width = std::max(1, ui->label_Image->width());
    const PdfPageReader readPdf = [this, width](const QString& pdf) {
        return WaitPdfFirstPage(this, pdf, FILEEXPLORER_PREVIEW_DPI, QEventLoop::AllEvents, "display_thumbnail",
                                width);
    };
    const QImage image = LoadPictureByType(filename, readPdf, TIFF_FIRST_PAGE, nullptr, width);
    if (image.isNull()) {
        qInfo("[RIR][INFO]%s: Failed to load image %s", "display_thumbnail", qPrintable(filename));
        return;
    }
    ui->label_Image->setPixmap(QPixmap::fromImage(
        image.scaledToWidth(ui->label_Image->width(), Qt::SmoothTransformation)));
}
