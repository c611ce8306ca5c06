// The image tab: one picture from the printer's storage or a USB stick (a
// PDF's first page at 300 dpi, a chosen TIFF page, any picture Qt reads),
// previewed, printed as one page with a number of copies.
#include <QLabel>
#include <QPixmap>

#include <algorithm>

#include "copies_text.h"
#include "ctavoprinter.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "fileexplorer.h"
#include "message_box.h"
#include "numkeydialog.h"
#include "pdf_page_wait.h"
#include "picture_loader.h"
#include "ui_dialog_main_ukt.h"
#include "vorellineedit.h"

namespace {

constexpr int PRINT_DPI = 300;
// Where the copies pad opens on the screen.
constexpr int COPIES_PAD_X = 150;
constexpr int COPIES_PAD_Y = 70;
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

QImage dialog_main_ukt::LoadImageFile(const QString& path)
{
    const PdfPageReader readPdf = [this](const QString& pdf) {
        return WaitPdfFirstPage(this, pdf, PRINT_DPI, QEventLoop::ExcludeUserInputEvents, "on_BtnLoadImage_clicked");
    };
    return LoadPictureByType(path, readPdf, TIFF_CHOOSE_PAGE, this);
}

void dialog_main_ukt::on_BtnLoadImage_clicked()
{
    QString path;
    {
        fileexplorer explorer(this);
        explorer.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
        explorer.setModal(true);
        explorer.exec();
        path = explorer.get_open_file();
    }
    if (path.isEmpty())
        return;

    const QImage image = LoadImageFile(path);
    if (image.isNull()) {
        RunUnreadablePicture(path);
        return;
    }

    qInfo("image w:%d,h:%d,c:%d,f:%d,size:%d", image.width(), image.height(),
          image.format() == QImage::Format_RGB32 ? 4 : 3, static_cast<int>(image.format()),
          static_cast<int>(image.sizeInBytes()));
    m_bImageLoaded = true;
    m_LoadedImage = image.convertToFormat(QImage::Format_RGB888);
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
    numkeyDialog pad(this);
    pad.setLineEdit(ui->prtCopies);
    pad.move(COPIES_PAD_X, COPIES_PAD_Y);
    pad.exec();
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
    g_PtrCtrl->StartDoc();
    const _ImagePrintHeader_ header = g_PtrCtrl->ImageHeader(m_LoadedImage, m_iCopies);
    qInfo("[APP][INFO]%s: Image Byte Size = %d, RGB Type %d %d", "on_BtnPrint_clicked", static_cast<int>(header.Size),
          static_cast<int>(QImage::Format_RGB888), static_cast<int>(m_LoadedImage.format()));
    g_PtrCtrl->PrintImage(m_LoadedImage, header);
    g_PtrCtrl->EndDoc();
}
