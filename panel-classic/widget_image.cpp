// Tab 1 of the classic main screen: one picture from the printer's storage
// or a USB stick (a PDF or TIFF page chosen in the page chooser, any picture
// Qt reads), previewed, printed as one document of one page; the print
// server prints the copies from the page header.
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>

#include <algorithm>

#include "copies_text.h"
#include "ctavoprinter.h"
#include "dialog_demo_menu.h"
#include "dialog_labeleditor.h"
#include "image_tab.h"
#include "message_box.h"
#include "picture_file.h"
#include "tavo_path.h"
#include "ui_widget.h"
#include "vorellineedit.h"
#include "widget.h"

namespace {

// RemoveDownImage: every stored-image slot of the print server.
constexpr int ALL_STORED_IMAGES = 255;
constexpr int EDITOR_ACCEPTED = 1;

const char kImageEmpty[] = "Image is empty. Load Image.";

void ShowImageEmpty()
{
    RunPlainMessage(QCoreApplication::translate("Widget", kImageEmpty));
}

}  // namespace

void Widget::InitImageTab()
{
    connect(ui->prtCopies, &vorelLineEdit::clicked, this, &Widget::run_keyboard_lineEdit9);
    m_bImageLoaded = false;
    m_iCopies = COPIES_FIELD_MIN;
    ui->prtCopies->setText(QString::number(m_iCopies));
}

void Widget::ShowLoadedImage()
{
    ui->label_Image->setPixmap(QPixmap::fromImage(m_LoadedImage)
                                   .scaled(ui->label_Image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void Widget::on_BtnLoadImage_clicked()
{
    const QString path = PickPictureFile(this);
    if (path.isEmpty())
        return;
    // A file that gives no picture leaves the previous one, and says so.
    // A page or picture wider than the print is fitted to it: the print
    // server would cut it off.
    PictureNotice notice;
    const int maxWidth = PrintWidthDots(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).InputDpi);
    const QImage image = PictureForPrint(ReadPictureFile(path, this, maxWidth, &notice), path, notice);
    if (image.isNull())
        return;

    m_bImageLoaded = true;
    m_LoadedImage = image;
    m_strImagePath = path;
    qInfo("image w:%d,h:%d,f:%d,size:%d", m_LoadedImage.width(), m_LoadedImage.height(),
          static_cast<int>(m_LoadedImage.format()), static_cast<int>(m_LoadedImage.sizeInBytes()));
    ShowLoadedImage();
}

void Widget::on_BtnDeleteImg_clicked()
{
    m_bImageLoaded = false;
    ui->label_Image->clear();
    g_PtrCtrl->RemoveDownImage(ALL_STORED_IMAGES);
}

void Widget::on_IncCopy_clicked()
{
    StepCopiesField(ui->prtCopies, &m_iCopies, 1);
}

void Widget::on_DecCopy_clicked()
{
    StepCopiesField(ui->prtCopies, &m_iCopies, -1);
}

void Widget::ReadCopiesField()
{
    // The whole number, not its low 16 bits: "0" or "65535" typed on a
    // keyboard would otherwise reach the print server as the copy count.
    const qlonglong entered = WholeNumberOf(ui->prtCopies->text());
    const qlonglong copies = std::clamp<qlonglong>(entered, COPIES_FIELD_MIN, COPIES_FIELD_MAX);
    m_iCopies = static_cast<uint16_t>(copies);
    if (ui->prtCopies->text() != QString::number(copies))
        ui->prtCopies->setText(QString::number(copies));
}

void Widget::run_keyboard_lineEdit9()
{
    RunCopiesPad(this, ui->prtCopies);
    ReadCopiesField();
}

void Widget::on_prtCopies_editingFinished()
{
    ReadCopiesField();
}

void Widget::on_BtnPrint_clicked()
{
    if (!m_bImageLoaded) {
        ShowImageEmpty();
        return;
    }
    PrintTabPicture(m_LoadedImage, m_iCopies);
}

void Widget::on_BtnEditImg_clicked()
{
    if (!m_bImageLoaded) {
        ShowImageEmpty();
        return;
    }
    Dialog_labeleditor editor(this);
    // The editor lives on this stack: closing must not delete it.
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    const unsigned char paperWidth = uint8_t(g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).PaperWidth & 0xFF);
    editor.SetImageProp(m_LoadedImage.copy(), paperWidth);
    editor.exec();
    if (editor.m_iResult != EDITOR_ACCEPTED)
        return;

    m_LoadedImage = editor.GetImage();
    QDir().mkpath(tavo::path(QStringLiteral(EDITOR_SAVE_DIR)));
    const QString name = dialog_demo_menu::EditorSaveName(m_strImagePath);
    qInfo("[APP][INFO]%s: Save Image from Editor : %s", "on_BtnEditImg_clicked", qPrintable(name));
    // As in the demo menu, a failed save is not reported.
    m_LoadedImage.save(tavo::path(name));
    ShowLoadedImage();
}
