// The image tab: one picture from the printer's storage or a USB stick (a
// PDF's first page at 300 dpi, a chosen TIFF page, any picture Qt reads),
// previewed, printed as one page with a number of copies.
#include <QLabel>
#include <QPixmap>

#include "copies_text.h"
#include "ctavoprinter.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "image_tab.h"
#include "message_box.h"
#include "pdf_page_wait.h"
#include "picture_loader.h"
#include "ui_dialog_main_ukt.h"
#include "vorellineedit.h"

namespace {

constexpr int PRINT_DPI = 300;
// gui_str_table: "No Image Loaded".
constexpr unsigned GUI_STR_NO_IMAGE_LOADED = 63;
// RemoveDownImage: every stored-image slot of the print server.
constexpr int ALL_STORED_IMAGES = 255;


}  // namespace

void dialog_main_ukt::InitImageTab()
{
    connect(ui->prtCopies, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_lineEdit9);
    m_bImageLoaded = false;
    m_iCopies = COPIES_FIELD_MIN;
    ui->prtCopies->setText(QString::number(m_iCopies));
}

QImage dialog_main_ukt::LoadImageFile(const QString& path, PictureNotice* notice)
{
    // A page or picture wider than the print is fitted to it: the print
    // server would cut it off.
    const int maxWidth = PrintWidthDots(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).InputDpi);
    const PdfPageReader readPdf = [this, maxWidth](const QString& pdf) {
        return WaitPdfFirstPage(this, pdf, PRINT_DPI, QEventLoop::ExcludeUserInputEvents, "on_BtnLoadImage_clicked",
                                maxWidth);
    };
    return LoadPictureByType(path, readPdf, TIFF_CHOOSE_PAGE, this, maxWidth, notice);
}

void dialog_main_ukt::on_BtnLoadImage_clicked()
{
    const QString path = PickPictureFile(this);
    if (path.isEmpty())
        return;
    PictureNotice notice;
    const QImage image = PictureForPrint(LoadImageFile(path, &notice), path, notice);
    if (image.isNull())
        return;

    m_bImageLoaded = true;
    m_LoadedImage = image;
    m_strImagePath = path;
    qInfo("image w:%d,h:%d,f:%d,size:%d", m_LoadedImage.width(), m_LoadedImage.height(),
          static_cast<int>(m_LoadedImage.format()), static_cast<int>(m_LoadedImage.sizeInBytes()));
    ui->label_Image->setPixmap(QPixmap::fromImage(m_LoadedImage)
                                   .scaled(ui->label_Image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void dialog_main_ukt::on_BtnDeleteImg_clicked()
{
    m_bImageLoaded = false;
    ui->label_Image->clear();
    g_PtrCtrl->RemoveDownImage(ALL_STORED_IMAGES);
}

void dialog_main_ukt::on_IncCopy_clicked()
{
    StepCopiesField(ui->prtCopies, &m_iCopies, 1);
}

void dialog_main_ukt::on_DecCopy_clicked()
{
    StepCopiesField(ui->prtCopies, &m_iCopies, -1);
}

void dialog_main_ukt::ReadCopiesField()
{
    ::ReadCopiesField(ui->prtCopies, &m_iCopies);
}

void dialog_main_ukt::run_keyboard_lineEdit9()
{
    RunCopiesPad(this, ui->prtCopies);
    ReadCopiesField();
}

void dialog_main_ukt::on_prtCopies_editingFinished()
{
    ReadCopiesField();
}

void dialog_main_ukt::on_BtnPrint_clicked()
{
    if (!m_bImageLoaded) {
        StyledBox how;
        how.informative = false;
        RunStyledMessage(LargeBoxText(CUILanguage::get_gui_str(GUI_STR_NO_IMAGE_LOADED)), how);
        return;
    }
    PrintTabPicture(m_LoadedImage, m_iCopies);
}
