#include "dialog_labeleditor.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>

#include "caption_fit.h"
#include "ctavoprinter.h"
#include "numkeydialog.h"
#include "settings_app.h"
#include "touch_area.h"
#include "ui_dialog_labeleditor.h"
#include "vorellineedit.h"

namespace {

// 25.4 as the fields' conversion holds it: in single precision, so that
// 50 mm at 600 dpi come to 1181 dots.
constexpr float MM_PER_INCH = 25.4f;
// Continuous media have no label length: the canvas is 100 mm long.
constexpr int64_t CONTINUOUS_LENGTH_MM = 100;
// The width and length steps never make a canvas thinner than this.
constexpr int MIN_STEP_WIDTH_DOTS = 10;
constexpr int MIN_STEP_LENGTH_DOTS = 20;
// The smallest frame side of the gap, margin, turn and scale steps.
constexpr int MIN_FRAME_PIXELS = 10;
// The largest canvas or scaled picture the editor makes. A label of the
// widest paper, 300 mm long at 600 dpi, needs 128 MiB; a pad entry can ask
// for terabytes, which a 64-bit allocator may hand out lazily and the fill
// would then touch.
constexpr int64_t MAX_IMAGE_BYTES = int64_t(512) << 20;

int ClampToInt(int64_t v)
{
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v)));
}

// d dots of a canvas side of `side` dots on a preview side of `pixels`.
int MapToPreview(int d, int pixels, int side)
{
    return ClampToInt(int64_t(d) * pixels / side);
}

}  // namespace

Dialog_labeleditor::Dialog_labeleditor(QWidget* parent) : QDialog(parent), ui(new Ui::Dialog_labeleditor)
{
    // The turn button's arrow is in a static library's resources.
    Q_INIT_RESOURCE(panel_demo);
    ui->setupUi(this);
    m_iResult = 0;
    m_iRotation = 0;
    const bool highRes = g_PtrCtrl != nullptr && g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).InputDpi != 0;
    m_iDpi = highRes ? 600 : 300;

    connect(ui->Edit_Width, &vorelLineEdit::clicked, this, &Dialog_labeleditor::run_keyboard_EditWidth);
    connect(ui->Edit_Height, &vorelLineEdit::clicked, this, &Dialog_labeleditor::run_keyboard_EditHeight);
    connect(ui->Edit_Gap, &vorelLineEdit::clicked, this, &Dialog_labeleditor::run_keyboard_EditGap);
    connect(ui->Edit_LeftGap, &vorelLineEdit::clicked, this, &Dialog_labeleditor::run_keyboard_EditLeftGap);
    connect(ui->Edit_RigthGap, &vorelLineEdit::clicked, this, &Dialog_labeleditor::run_keyboard_EditRightGap);
    connect(ui->Edit_Top, &vorelLineEdit::clicked, this, &Dialog_labeleditor::run_keyboard_EditTop);
    connect(ui->Edit_Right, &vorelLineEdit::clicked, this, &Dialog_labeleditor::run_keyboard_EditRight);
    connect(ui->Edit_Left, &vorelLineEdit::clicked, this, &Dialog_labeleditor::run_keyboard_EditLeft);
    connect(ui->Edit_Bottom, &vorelLineEdit::clicked, this, &Dialog_labeleditor::run_keyboard_EditBottom);
    connect(ui->Edit_Scale, &vorelLineEdit::clicked, this, &Dialog_labeleditor::run_keyboard_Scale);
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

Dialog_labeleditor::~Dialog_labeleditor()
{
    delete ui;
}

// ---- conversions ------------------------------------------------------------

int Dialog_labeleditor::FieldDots(float mm, int dpi)
{
    const float dots = mm / MM_PER_INCH * static_cast<float>(dpi);
    // A float beyond int is undefined to convert: a pad can type 1e30.
    if (!std::isfinite(dots))
        return dots > 0 ? INT_MAX : (dots < 0 ? INT_MIN : 0);
    if (dots >= 2147483520.0f)
        return INT_MAX;
    if (dots <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(dots);
}

int Dialog_labeleditor::WholeMmDots(int64_t mm, int dpi)
{
    if (mm <= 0)
        return 0;
    return ClampToInt(int64_t(dpi) * ((10000 * mm) / 254) / 1000);
}

int64_t Dialog_labeleditor::StoredLabelMm()
{
    // 274 x a large LABELLEN does not fit an int.
    return (int64_t(274) * g_AppConfig.m_iLabelLen) / 10000;
}

int64_t Dialog_labeleditor::OpeningLengthMm()
{
    const int64_t stored = StoredLabelMm();
    return g_AppConfig.m_iPaperType != 0 && stored > 0 ? stored : CONTINUOUS_LENGTH_MM;
}

int Dialog_labeleditor::OpeningLengthDots() const
{
    return WholeMmDots(OpeningLengthMm(), m_iDpi);
}

float Dialog_labeleditor::FieldMm(const QLineEdit* field) const
{
    bool ok = false;
    const float mm = field->text().toFloat(&ok);
    return ok ? mm : 0.0f;
}

// ---- canvas -----------------------------------------------------------------

void Dialog_labeleditor::NewCanvas(int width, int length)
{
    width = std::max(width, 0);
    length = std::max(length, 0);
    if (width == 0 || length == 0) {
        // A side of 0 is a canvas of nothing, not a failure.
        m_pCanvas = QImage();
        return;
    }
    QImage canvas;
    if (int64_t(width) * length * 3 <= MAX_IMAGE_BYTES)
        canvas = QImage(width, length, QImage::Format_RGB888);
    if (canvas.isNull()) {
        qWarning("[APP][ERROR]%s: no canvas of %d x %d dots, the last one stays", "NewCanvas", width, length);
        return;
    }
    m_pCanvas = canvas;
}

void Dialog_labeleditor::copyImage(int left, int right, int top, int bottom)
{
    if (m_pCanvas.isNull())
        return;
    const int64_t W = m_pCanvas.width();
    const int64_t H = m_pCanvas.height();
    // Negative offsets (the pad has "-") would write before the canvas.
    auto limit = [](int offset, int64_t side) { return std::min<int64_t>(std::max(offset, 0), side); };
    const int64_t l = limit(left, W);
    const int64_t r = limit(right, W);
    const int64_t t = limit(top, H);
    const int64_t b = limit(bottom, H);

    m_pCanvas.fill(Qt::white);
    if (m_Image.isNull())
        return;
    const int64_t endRow = std::min<int64_t>(t + m_Image.height(), H - b);
    const int64_t endCol = std::min<int64_t>(l + m_Image.width(), W - r);
    if (endRow <= t || endCol <= l)
        return;

    // Stored red, green and blue, whatever the alpha: non-premultiplied
    // pixels keep their colour under a transparent alpha.
    const QImage source = m_Image.convertToFormat(m_Image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                            : QImage::Format_RGB32);
    for (int64_t row = t; row < endRow; ++row) {
        const QRgb* from = reinterpret_cast<const QRgb*>(source.constScanLine(int(row - t)));
        uchar* to = m_pCanvas.scanLine(int(row)) + 3 * l;
        for (int64_t col = l; col < endCol; ++col) {
            const QRgb px = from[col - l];
            *to++ = uchar(qRed(px));
            *to++ = uchar(qGreen(px));
            *to++ = uchar(qBlue(px));
        }
    }
}

void Dialog_labeleditor::ComposeFromFields()
{
    const float gap = FieldMm(ui->Edit_Gap);
    // Half the gap lies above the picture; nothing is added below.
    const int top = FieldDots(gap * 0.5f + FieldMm(ui->Edit_Top), m_iDpi);
    const int left = FieldDots(FieldMm(ui->Edit_LeftGap) + FieldMm(ui->Edit_Left), m_iDpi);
    const int right = FieldDots(FieldMm(ui->Edit_RigthGap) + FieldMm(ui->Edit_Right), m_iDpi);
    const int bottom = FieldDots(FieldMm(ui->Edit_Bottom), m_iDpi);
    copyImage(left, right, top, bottom);
}

QImage Dialog_labeleditor::GetImage() const
{
    return m_pCanvas.copy();
}

// ---- preview ----------------------------------------------------------------

void Dialog_labeleditor::ShowPreview()
{
    if (m_pCanvas.isNull()) {
        ui->label->setPixmap(QPixmap());
        return;
    }
    ui->label->setPixmap(
        QPixmap::fromImage(m_pCanvas.scaled(ui->label->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void Dialog_labeleditor::ShowPreviewWithFrame(FrameMinimum minimum)
{
    const int W = m_pCanvas.width();
    const int H = m_pCanvas.height();
    if (m_pCanvas.isNull() || W == 0 || H == 0) {
        // No side to map the frame onto.
        ShowPreview();
        return;
    }
    QImage preview = m_pCanvas.scaled(ui->label->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const int pw = preview.width();
    const int ph = preview.height();

    const float width = FieldMm(ui->Edit_Width);
    const float length = FieldMm(ui->Edit_Height);
    const float gap = FieldMm(ui->Edit_Gap);
    const float leftGap = FieldMm(ui->Edit_LeftGap);
    const float rightGap = FieldMm(ui->Edit_RigthGap);
    const int left = MapToPreview(FieldDots(leftGap, m_iDpi), pw, W);
    const int top = MapToPreview(FieldDots(gap * 0.5f, m_iDpi), ph, H);
    int frameWidth = MapToPreview(FieldDots(width - leftGap - rightGap, m_iDpi), pw, W);
    int frameHeight = MapToPreview(FieldDots(length - gap, m_iDpi), ph, H);
    if (minimum == FRAME_AT_LEAST_10) {
        frameWidth = std::max(frameWidth, MIN_FRAME_PIXELS);
        frameHeight = std::max(frameHeight, MIN_FRAME_PIXELS);
    }

    {
        QPainter painter(&preview);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        // The outline covers the pixels from (left, top) to (left + width - 1,
        // top + height - 1): a 1-pixel pen strokes a QRect one pixel past
        // its right and bottom edges, so the rectangle is one smaller.
        painter.drawRect(QRect(QPoint(left, top), QPoint(ClampToInt(int64_t(left) + frameWidth - 2),
                                                         ClampToInt(int64_t(top) + frameHeight - 2))));
    }
    ui->label->setPixmap(QPixmap::fromImage(preview));
}

// ---- opening and Default --------------------------------------------------------

void Dialog_labeleditor::FillFields(const QString& width, const QString& length)
{
    ui->Edit_Width->setText(width);
    ui->Edit_Height->setText(length);
    for (QLineEdit* field : {ui->Edit_Gap, ui->Edit_LeftGap, ui->Edit_RigthGap, ui->Edit_Top, ui->Edit_Right,
                             ui->Edit_Left, ui->Edit_Bottom})
        field->setText(QStringLiteral("0"));
    ui->Edit_Scale->setText(QStringLiteral("100"));
}

void Dialog_labeleditor::SetImageProp(QImage image, unsigned char width)
{
    NewCanvas(WholeMmDots(width, m_iDpi), OpeningLengthDots());
    m_Image = image;
    m_pOrgImage = image.copy();
    copyImage(0, 0, 0, 0);
    FillFields(QString::number(width), OpeningLengthText(StoredLabelMm()));
    ShowPreview();
}

void Dialog_labeleditor::setdefaultsetting()
{
    // The width the image editor opened with: the low byte of the media
    // information's first word (0 before the first media reply).
    const unsigned char paperWidth =
        g_PtrCtrl != nullptr ? uint8_t(g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).PaperWidth & 0xFF) : 0;
    NewCanvas(WholeMmDots(paperWidth, m_iDpi), OpeningLengthDots());
    m_Image = m_pOrgImage;
    // The unturned source is back: a later scale must not turn it unseen.
    m_iRotation = 0;
    copyImage(0, 0, 0, 0);
    const int64_t stored = StoredLabelMm();
    FillFields(QString::number(paperWidth), QString::number(stored != 0 ? stored : OpeningLengthMm()));
    ShowPreview();
}

void Dialog_labeleditor::on_btnDefault_clicked()
{
    setdefaultsetting();
}

// ---- steps ------------------------------------------------------------------

void Dialog_labeleditor::RunPad(QLineEdit* field)
{
    numkeyDialog pad(this);
    pad.setLineEdit(field);
    pad.exec();
}

void Dialog_labeleditor::run_keyboard_EditWidth()
{
    RunPad(ui->Edit_Width);
    NewCanvas(std::max(FieldDots(FieldMm(ui->Edit_Width), m_iDpi), MIN_STEP_WIDTH_DOTS),
              std::max(FieldDots(FieldMm(ui->Edit_Height), m_iDpi), MIN_STEP_WIDTH_DOTS));
    ComposeFromFields();
    ShowPreviewWithFrame(FRAME_AS_COMPUTED);
}

void Dialog_labeleditor::run_keyboard_EditHeight()
{
    RunPad(ui->Edit_Height);
    NewCanvas(std::max(FieldDots(FieldMm(ui->Edit_Width), m_iDpi), MIN_STEP_LENGTH_DOTS),
              std::max(FieldDots(FieldMm(ui->Edit_Height), m_iDpi), MIN_STEP_LENGTH_DOTS));
    ComposeFromFields();
    ShowPreviewWithFrame(FRAME_AS_COMPUTED);
}

void Dialog_labeleditor::RunOffsetStep(QLineEdit* field)
{
    RunPad(field);
    ComposeFromFields();
    ShowPreviewWithFrame(FRAME_AT_LEAST_10);
}

void Dialog_labeleditor::run_keyboard_EditGap()
{
    RunOffsetStep(ui->Edit_Gap);
}

void Dialog_labeleditor::run_keyboard_EditLeftGap()
{
    RunOffsetStep(ui->Edit_LeftGap);
}

void Dialog_labeleditor::run_keyboard_EditRightGap()
{
    RunOffsetStep(ui->Edit_RigthGap);
}

void Dialog_labeleditor::run_keyboard_EditTop()
{
    RunOffsetStep(ui->Edit_Top);
}

void Dialog_labeleditor::run_keyboard_EditLeft()
{
    RunOffsetStep(ui->Edit_Left);
}

void Dialog_labeleditor::run_keyboard_EditRight()
{
    RunOffsetStep(ui->Edit_Right);
}

void Dialog_labeleditor::run_keyboard_EditBottom()
{
    RunOffsetStep(ui->Edit_Bottom);
}

void Dialog_labeleditor::run_keyboard_Scale()
{
    RunPad(ui->Edit_Scale);
    bool ok = false;
    const int scale = ui->Edit_Scale->text().toInt(&ok, 10);
    const int s = ok ? scale : 0;
    if (s == 100 || s == 0) {
        m_Image = m_pOrgImage;
    } else {
        const int64_t width = int64_t(m_pOrgImage.width()) * s / 100;
        const int64_t height = m_pOrgImage.width() > 0 ? int64_t(m_pOrgImage.height()) * width / m_pOrgImage.width() : 0;
        // A picture too large to make is no picture, as one of width 0.
        m_Image = width > 0 && height <= MAX_IMAGE_BYTES / 4 / width
                      ? m_pOrgImage.scaledToWidth(int(width), Qt::SmoothTransformation)
                      : QImage();
    }
    if (m_iRotation > 0 && !m_Image.isNull())
        m_Image = m_Image.transformed(QTransform().rotate(m_iRotation));
    ComposeFromFields();
    ShowPreviewWithFrame(FRAME_AT_LEAST_10);
}

void Dialog_labeleditor::on_btRotate_clicked()
{
    // The current picture turns, so a scale already applied stays.
    if (!m_Image.isNull())
        m_Image = m_Image.transformed(QTransform().rotate(90));
    m_iRotation = (m_iRotation + 90) % 360;
    ComposeFromFields();
    ShowPreviewWithFrame(FRAME_AT_LEAST_10);
}

void Dialog_labeleditor::on_btnOK_clicked()
{
    m_iResult = 1;
    close();
}

void Dialog_labeleditor::on_btnCancel_clicked()
{
    m_iResult = 0;
    close();
}
