// The image print screen's own work: slots, loading, selection, the print of
// the selected slots, copies, quality and the printer settings.
#include "imagedialog.h"

#include <QCheckBox>
#include <QImageReader>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "caption_fit.h"
#include "clickablelabel.h"
#include "copies_text.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "image_tab.h"
#include "message_box.h"
#include "numkeydialog.h"
#include "picture_loader.h"
#include "setting_printer.h"
#include "touch_area.h"
#include "ui_imagedialog.h"
#include "vorellineedit.h"
#include "vorelradiobtdialog.h"

namespace {

// The status strip's refresh period.
constexpr int STATUS_PERIOD_MS = 1000;
// Where the copies pad opens on the screen: left of the copies field.
const QPoint kCopiesPadPosition(230, 95);
// Every download slot of the print server.
constexpr int ALL_DOWNLOAD_SLOTS = 255;

const char kBackground[] = ":/resimg/background.png";
const char kFrameStyle[] = "QLabel {background-color : white; border: 1px solid darkgray;}";
// The boxes' indicators are drawn whole inside the form's 24 x 18 boxes.
const char kCheckStyle[] =
    "QCheckBox::indicator { width: 18px; height: 18px; }"
    "QCheckBox::indicator:unchecked { image: url(:/checkbox2.png); }QCheckBox::indicator:checked { image: "
    "url(:/checkbox1.png);}QCheckBox{background-color: rgba(0, 0, 0, 0%);}";

// The quality dialog's items, best first, with the nibble each one stands for.
const char* const kQualityItems[] = {"High", "Medium", "Low", "Draft"};
constexpr uint8_t kQualityNibbles[] = {PS_QUALITY_HIGH, PS_QUALITY_MEDIUM, PS_QUALITY_LOW, PS_QUALITY_DRAFT};

// The dialog item of a quality nibble; anything unknown shows as Draft.
int QualityItem(uint8_t nibble)
{
    for (int i = 0; i < 3; ++i) {
        if (kQualityNibbles[i] == nibble)
            return i;
    }
    return 3;
}

uint8_t QualityByte()
{
    return g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).Quality;
}

void ShowMessage(const QString& text)
{
    RunPlainMessage(text);
}

}  // namespace

ImageDialog::ImageDialog(QWidget* parent) : QDialog(parent), ui(new Ui::ImageDialog)
{
    // The background and the check box pictures live in the panel's static
    // library; the older build opens the screen without the standard main
    // screen, which registers them otherwise.
    Q_INIT_RESOURCE(panel_content);
    Q_INIT_RESOURCE(panel_core);
    ui->setupUi(this);
    update_quality_btn();

    m_SelectMask = 0;
    m_iCopies = COPIES_FIELD_MIN;
    ui->prtCopies->setText(QString::number(m_iCopies));
    m_iImageCount = 0;
    m_iImagePos = 0;
    std::fill(std::begin(m_bLoaded), std::end(m_bLoaded), false);

    // The refresh chain belongs to the screen: it ends when the screen goes.
    auto* statusTimer = new QTimer(this);
    statusTimer->setObjectName(QStringLiteral("statusTimer"));
    statusTimer->setSingleShot(true);
    statusTimer->setInterval(CPanelTime::Ms(STATUS_PERIOD_MS));
    connect(statusTimer, &QTimer::timeout, this, &ImageDialog::slot_StatusCheckTimer);
    statusTimer->start();

    window_style();
    connect(ui->prtCopies, &vorelLineEdit::clicked, this, &ImageDialog::run_keyboard_lineEdit3);
    SetUpPrintButtons();
    ShowPauseCaption();
}

ImageDialog::~ImageDialog()
{
    delete ui;
}

void ImageDialog::window_style()
{
    m_pBackground = std::make_unique<QPixmap>(QString::fromLatin1(kBackground));
    const QString frame = QString::fromLatin1(kFrameStyle);
    ui->label_Image->setStyleSheet(frame);
    for (ClickableLabel* thumb : {ui->label_Img0, ui->label_Img1, ui->label_Img2, ui->label_Img3, ui->label_Img4,
                                  ui->label_Img5, ui->label_Img6, ui->label_Img7})
        thumb->setStyleSheet(frame);
    const QString check = QString::fromLatin1(kCheckStyle);
    for (QCheckBox* box : {ui->checkBox_1, ui->checkBox_2, ui->checkBox_3, ui->checkBox_4, ui->checkBox_5,
                           ui->checkBox_6, ui->checkBox_7, ui->checkBox_8, ui->chkPhotoMode})
        box->setStyleSheet(check);
    // The form's small boxes keep their places; "Print Copies" shows whole.
    WidenHitAreas(this);
    FitCaptions(this);
}

void ImageDialog::paintEvent(QPaintEvent* event)
{
    if (m_pBackground && !m_pBackground->isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, *m_pBackground);
    }
    QDialog::paintEvent(event);
}

void ImageDialog::on_btnClose_clicked()
{
    close();
}

// ---- loading ------------------------------------------------------------------

QImage ImageDialog::ReadImageFile(const QString& path, PictureNotice* notice)
{
    // The PDF step is the build's (imagedialog_pdf.cpp). A picture wider than
    // the print is fitted to it here: the print server would cut it off.
    const PdfPageReader readPdf = [this](const QString& pdf) { return ReadPdfPage(pdf); };
    const int maxWidth = PrintWidthDots(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).InputDpi);
    return LoadPictureByType(path, readPdf, TIFF_CHOOSE_PAGE, this, maxWidth, notice);
}

void ImageDialog::on_BtnLoadImage_clicked()
{
    const QString path = PickPictureFile(this);
    if (path.isEmpty())
        return;

    // The slot is chosen before the file is read; with every slot filled the
    // current one is replaced.
    if (m_iImageCount <= IMAGE_SLOT_COUNT - 1)
        m_iImagePos = m_iImageCount;

    PictureNotice notice;
    const QImage image = PictureForPrint(ReadImageFile(path, &notice), path, notice);
    if (image.isNull())
        return;

    if (m_iImageCount <= IMAGE_SLOT_COUNT - 1)
        ++m_iImageCount;
    m_bLoaded[m_iImagePos] = true;

    // A picture wider than the print came fitted to its width; the rest of
    // fitting it to the paper is the print server's work.
    QImage& slot = m_SlotImage[m_iImagePos];
    slot = image;
    qInfo("image[%d] w:%d,h:%d,f:%d,size:%d", m_iImagePos, slot.width(), slot.height(),
          static_cast<int>(slot.format()), static_cast<int>(slot.sizeInBytes()));

    // Preview and thumbnail inside their frames, a tall picture included.
    const QPixmap preview = QPixmap::fromImage(
        slot.scaled(ui->label_Image->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->label_Image->setPixmap(preview);
    QLabel* thumb = findChild<ClickableLabel*>(QStringLiteral("label_Img%1").arg(m_iImagePos));
    thumb->setPixmap(preview.scaled(thumb->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    DownloadSlot(m_iImagePos);
    qInfo("[APP][INFO]%s: image cnt1:%d,pos:%d", "on_BtnLoadImage_clicked", m_iImageCount, m_iImagePos);
}

// ---- selection ----------------------------------------------------------------

void ImageDialog::SelectSlot(int slot)
{
    if (!m_bLoaded[slot])
        return;
    m_iImagePos = slot;
    ui->label_Image->setPixmap(QPixmap::fromImage(
        m_SlotImage[slot].scaled(ui->label_Image->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_SelectMask ^= static_cast<uint8_t>(1u << slot);
    QCheckBox* box = findChild<QCheckBox*>(QStringLiteral("checkBox_%1").arg(slot + 1));
    box->setCheckState((m_SelectMask & (1u << slot)) ? Qt::Checked : Qt::Unchecked);
}

void ImageDialog::CheckSlot(int slot, int state)
{
    // Only a filled slot's box stays checked.
    if (state != 0 && m_iImageCount >= slot + 1) {
        m_SelectMask |= static_cast<uint8_t>(1u << slot);
        return;
    }
    m_SelectMask &= static_cast<uint8_t>(~(1u << slot));
    findChild<QCheckBox*>(QStringLiteral("checkBox_%1").arg(slot + 1))->setCheckState(Qt::Unchecked);
}

void ImageDialog::on_label_Img0_clicked() { SelectSlot(0); }
void ImageDialog::on_label_Img1_clicked() { SelectSlot(1); }
void ImageDialog::on_label_Img2_clicked() { SelectSlot(2); }
void ImageDialog::on_label_Img3_clicked() { SelectSlot(3); }
void ImageDialog::on_label_Img4_clicked() { SelectSlot(4); }
void ImageDialog::on_label_Img5_clicked() { SelectSlot(5); }
void ImageDialog::on_label_Img6_clicked() { SelectSlot(6); }
void ImageDialog::on_label_Img7_clicked() { SelectSlot(7); }

void ImageDialog::on_checkBox_1_stateChanged(int state) { CheckSlot(0, state); }
void ImageDialog::on_checkBox_2_stateChanged(int state) { CheckSlot(1, state); }
void ImageDialog::on_checkBox_3_stateChanged(int state) { CheckSlot(2, state); }
void ImageDialog::on_checkBox_4_stateChanged(int state) { CheckSlot(3, state); }
void ImageDialog::on_checkBox_5_stateChanged(int state) { CheckSlot(4, state); }
void ImageDialog::on_checkBox_6_stateChanged(int state) { CheckSlot(5, state); }
void ImageDialog::on_checkBox_7_stateChanged(int state) { CheckSlot(6, state); }
void ImageDialog::on_checkBox_8_stateChanged(int state) { CheckSlot(7, state); }

// ---- print and clear --------------------------------------------------------------

void ImageDialog::on_BtnPrint_clicked()
{
    if (m_iImageCount == 0) {
        ShowMessage(QStringLiteral("Image is empty. Load Image."));
        return;
    }
    if (m_SelectMask == 0) {
        ShowMessage(QStringLiteral("Select Image."));
        return;
    }
    // One document, one page job per selected slot in slot order; nothing
    // waits for a reply in between.
    g_PtrCtrl->StartDoc();
    for (int slot = 0; slot < IMAGE_SLOT_COUNT; ++slot) {
        if (!(m_SelectMask & (1u << slot)))
            continue;
        const QImage& image = m_SlotImage[slot];
        const _ImagePrintHeader_ header = g_PtrCtrl->ImageHeader(image, m_iCopies);
        qInfo("[APP][INFO]%s: Image Byte Size = %d, RGB Type %d %d select = %X", "on_BtnPrint_clicked",
              static_cast<int>(header.Size), static_cast<int>(QImage::Format_RGB888), static_cast<int>(image.format()),
              m_SelectMask);
        qInfo("[APP][INFO]%s: Image pos = %d width = %d", "on_BtnPrint_clicked", slot, image.width());
        g_PtrCtrl->PrintImage(image, header);
    }
    g_PtrCtrl->EndDoc();
}

void ImageDialog::on_BtnDeleteImg_clicked()
{
    std::fill(std::begin(m_bLoaded), std::end(m_bLoaded), false);
    ui->label_Image->clear();
    for (int slot = 0; slot < IMAGE_SLOT_COUNT; ++slot) {
        findChild<ClickableLabel*>(QStringLiteral("label_Img%1").arg(slot))->clear();
        findChild<QCheckBox*>(QStringLiteral("checkBox_%1").arg(slot + 1))->setCheckState(Qt::Unchecked);
    }
    m_iImageCount = 0;
    m_SelectMask = 0;
    g_PtrCtrl->RemoveDownImage(ALL_DOWNLOAD_SLOTS);
}

// ---- copies -------------------------------------------------------------------------

void ImageDialog::on_IncCopy_clicked()
{
    StepCopiesField(ui->prtCopies, &m_iCopies, 1);
}

void ImageDialog::on_DecCopy_clicked()
{
    StepCopiesField(ui->prtCopies, &m_iCopies, -1);
}

void ImageDialog::ReadCopiesField()
{
    ::ReadCopiesField(ui->prtCopies, &m_iCopies);
}

void ImageDialog::run_keyboard_lineEdit3()
{
    {
        numkeyDialog pad(this);
        pad.setLineEdit(ui->prtCopies);
        pad.move(kCopiesPadPosition);
        pad.exec();
    }
    ui->prtCopies->setFocus();
    ReadCopiesField();
}

void ImageDialog::on_prtCopies_editingFinished()
{
    ReadCopiesField();
}

// ---- quality and settings ---------------------------------------------------------

void ImageDialog::on_btQuality_clicked()
{
    const uint8_t nibble = QualityByte() & PS_QUALITY_MASK;
    vorelRadiobtDialog dialog(this);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    QStringList items;
    for (const char* item : kQualityItems)
        items << QString::fromLatin1(item);
    dialog.setButtonItem(items, items.size());
    dialog.setCheckedItem(QualityItem(nibble));
    qInfo("[RIR][INFO]%s:  Quality is %d", "on_btQuality_clicked", nibble);
    dialog.exec();

    // There is no cancel: closing applies the checked item.
    const int item = dialog.getCheckedItem();
    const uint8_t chosen = (item >= 0 && item < 3) ? kQualityNibbles[item] : PS_QUALITY_DRAFT;
    uint8_t quality = 0;
    g_PtrCtrl->EditMirror([&](CTavoMirror& m) {
        m.m_PrinterSettings.Quality =
            static_cast<uint8_t>((m.m_PrinterSettings.Quality & (PS_QUALITY_UNIDIRECTION | PS_QUALITY_FIXED)) | chosen);
        quality = m.m_PrinterSettings.Quality;
    });
    qInfo("[RIR][INFO]%s:  %d -> %X", "on_btQuality_clicked", item, quality);
    update_quality_btn();
}

void ImageDialog::update_quality_btn()
{
    const uint8_t quality = QualityByte();
    const uint8_t nibble = quality & PS_QUALITY_MASK;
    qInfo("[RIR][INFO]%s:  Quality = %X", "update_quality_btn", nibble);
    static const char* const kCaptions[] = {"Quality:\nHigh", "Quality:\nMedium", "Quality:\nLow", "Quality:\nDraft"};
    ui->btQuality->setText(QString::fromLatin1(kCaptions[QualityItem(nibble)]));
    if (quality & PS_QUALITY_FIXED)
        ui->chkPhotoMode->setCheckState(Qt::Checked);
}

void ImageDialog::on_chkPhotoMode_stateChanged(int state)
{
    g_PtrCtrl->EditMirror([state](CTavoMirror& m) {
        if (state != 0)
            m.m_PrinterSettings.Quality |= PS_QUALITY_FIXED;
        else
            m.m_PrinterSettings.Quality &= static_cast<uint8_t>(~PS_QUALITY_FIXED);
    });
}

void ImageDialog::on_btPaperType_clicked()
{
    {
        setting_printer settings(this);
        settings.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
        settings.setModal(true);
        settings.exec();
    }
    update_quality_btn();
}
