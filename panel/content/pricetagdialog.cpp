/*
 * A price tag screen that a scanner drives. Key presses collect in a buffer until Return, and that
 * code picks a section of the data file. The code is then drawn as a QR square and the section's
 * texts fill the labels. The screen is repainted and a queued signal is emitted. Its slot then
 * grabs the tag area from the screen and prints it. Print repeats the grab and print for the tag
 * currently shown.
 */
#include "pricetagdialog.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include <qrcodegen.hpp>

#include <stdexcept>

#include "caption_fit.h"
#include "ctavoprinter.h"
#include "screen_grab.h"
#include "sectioned_file.h"
#include "touch_area.h"
#include "ui_pricetagdialog.h"

namespace {

const QString DATA_FILE = QStringLiteral("pricetagdata.txt");
const QString DEFAULT_SECTION = QStringLiteral("[TEST9]");
constexpr int SECTION_CODES = 8;   // "vorel test image 1" to 8 have sections of their own

// %1 takes the price text, "0.0" at construction, after a 20 pt dollar sign.
const QString PRICE_TEXT = QStringLiteral(
    "<span style='font-size:20pt; font-weight:600;'>$</span>"
    "<span style='font-size:80pt; font-weight:600;'>%1</span>");

// The QR square, whatever size paintQR is asked for.
constexpr int QR_SIDE = 130;

// The tag area (x 10 to 849, y 90 to 509), printed fitted into 1027 x 513.
constexpr QPoint TAG_AT(10, 90);
constexpr QSize TAG_SIZE(840, 420);
constexpr QSize TAG_PRINT_BOX(1027, 513);

}  // namespace

pricetagdialog::pricetagdialog(QWidget* parent) : QDialog(parent), ui(new Ui::pricetagdialog)
{
    Q_INIT_RESOURCE(panel_demo);   // the artwork lives in the panel's static library
    ui->setupUi(this);
    setModal(true);
    // Queued, so the grab runs only after the handler that emitted the signal has returned.
    connect(this, &pricetagdialog::signal_putImage, this, &pricetagdialog::slot_putImage, Qt::QueuedConnection);
    ui->Titlelabel->setStyleSheet(QStringLiteral("QLabel { color : white; }"));
    ui->pricelabel->setStyleSheet(QStringLiteral("QLabel { color : red; }"));
    ui->pricelabel->setText(PRICE_TEXT.arg(QStringLiteral("0.0")));
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

pricetagdialog::~pricetagdialog()
{
    delete ui;
}

QString pricetagdialog::SectionOf(const QString& code)
{
    // "vorel test image 3" gives "[TEST3]". Any other code, for example "vorel test image 9" or an
    // empty one, gives DEFAULT_SECTION.
    for (int i = 1; i <= SECTION_CODES; ++i) {
        if (code == QStringLiteral("vorel test image %1").arg(i))
            return QStringLiteral("[TEST%1]").arg(i);
    }
    return DEFAULT_SECTION;
}

bool pricetagdialog::event(QEvent* e)
{
    // Each key press adds its text to the buffer, and keys with no text add nothing.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return) {
            // The buffer is cleared so that the next scan starts empty.
            m_strCode = m_strKeyBuffer;
            m_strKeyBuffer.clear();
            key_returnPressed(m_strCode);
            // Return is consumed here and never passed on to QDialog.
            return true;
        }
        m_strKeyBuffer += key->text();
    }
    return QDialog::event(e);
}

void pricetagdialog::key_returnPressed(QString code)
{
    QPixmap qr(QR_SIDE, QR_SIDE);
    {
        QPainter painter(&qr);
        paintQR(painter, QSize(QR_SIDE, QR_SIDE), code, QColor("black"), QColor("white"));
    }
    ui->qrLabel->setPixmap(qr);

    // These start empty, and LoadDataFile keeps a value when its key or the section cannot be
    // read. A missing PRICE then shows the dollar sign alone.
    QString title, sub1, sub2, sub3, price;
    LoadDataFile(SectionOf(code), title, sub1, sub2, sub3, price);
    ui->Titlelabel->setText(title);
    ui->label_2->setText(sub1);
    ui->label_3->setText(sub2);
    ui->label->setText(sub3);
    ui->pricelabel->setText(PRICE_TEXT.arg(price));
    FitCaptions(this);

    g_PtrCtrl->RemoveDownImage(255);
    // The grab reads the screen: it must show the new tag first.
    repaint();
    emit signal_putImage();
}

bool pricetagdialog::LoadDataFile(QString section, QString& title, QString& sub1, QString& sub2, QString& sub3,
                                  QString& price)
{
    QMap<QString, QString> entries;
    if (!ReadKeyedSection(DATA_FILE, section,
                          {QStringLiteral("TITLE"), QStringLiteral("SUB1"), QStringLiteral("SUB2"),
                           QStringLiteral("SUB3"), QStringLiteral("PRICE")},
                          entries))
        return false;
    // The caller's current value is the default, so a key the section lacks leaves that field as
    // it was.
    title = entries.value(QStringLiteral("TITLE"), title);
    sub1 = entries.value(QStringLiteral("SUB1"), sub1);
    sub2 = entries.value(QStringLiteral("SUB2"), sub2);
    sub3 = entries.value(QStringLiteral("SUB3"), sub3);
    price = entries.value(QStringLiteral("PRICE"), price);
    return true;
}

void pricetagdialog::paintQR(QPainter& painter, QSize size, const QString& text, QColor dark, QColor light)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    // The light background always fills QR_SIDE square, whatever size is passed.
    painter.drawRect(0, 0, QR_SIDE, QR_SIDE);
    try {
        const qrcodegen::QrCode qr =
            qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::HIGH);
        const int n = qr.getSize();
        // Module size leaves one module of border on each side. For example, a 21 module code in
        // 130 px gives m = 130 / 23 ≈ 5.65.
        const double m = static_cast<double>(qMin(size.width(), size.height())) / (n + 2);
        painter.setBrush(dark);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                if (qr.getModule(x, y))
                    painter.drawRect(QRectF((x + 1) * m, (y + 1) * m, m, m));
            }
        }
    } catch (const std::length_error& e) {
        // A scanner can deliver any text; the tag is still filled and
        // printed, with an empty code square.
        qWarning("[APP][ERROR]%s: no QR code for a text of %d bytes: %s", "paintQR",
                 static_cast<int>(text.toUtf8().size()), e.what());
    }
}

void pricetagdialog::slot_putImage()
{
    // A null grab prints nothing and is only logged.
    const QImage tag = GrabScreenRegion(*this, TAG_AT, TAG_SIZE, TAG_PRINT_BOX, true);
    if (!tag.isNull())
        g_PtrCtrl->PrintImageSimple(tag);
    else
        qWarning("[APP][ERROR]%s: the tag could not be grabbed", "slot_putImage");
    ParkPointer();
    update();
}

void pricetagdialog::on_btPrint_clicked()
{
    g_PtrCtrl->RemoveDownImage(255);
    emit signal_putImage();
}

void pricetagdialog::on_btCancel_clicked()
{
    close();
}

void pricetagdialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The background is drawn at TAG_AT, the same origin as the printed grab, before the child
    // widgets paint over it.
    painter.drawPixmap(TAG_AT, QPixmap(QStringLiteral(":/label_background.png")));
    painter.end();
    QDialog::paintEvent(event);
}
