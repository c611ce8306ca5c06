#include "idcarddialog.h"

#include <QPainter>

#include "caption_fit.h"
#include "ctavoprinter.h"
#include "screen_grab.h"
#include "sectioned_file.h"
#include "touch_area.h"
#include "ui_idcarddialog.h"

namespace {

constexpr int VISITOR_CODES = 9;   // "vorel test image 1" to 9 have files of their own
const QString DEFAULT_VISITOR = QStringLiteral("./idcard/idcard_test10.txt");

// The badge: dialog rows 64 to 563 (one row above the template), printed at
// 1027 x 650.
constexpr QPoint TEMPLATE_AT(49, 65);
constexpr QPoint BADGE_GRAB_AT(49, 64);
constexpr QSize BADGE_GRAB_SIZE(790, 500);
constexpr QSize BADGE_PRINT_SIZE(1027, 650);

}  // namespace

idcarddialog::idcarddialog(QPixmap photo, QString code, QDialog* parent)
    : QDialog(parent), ui(new Ui::idcarddialog), m_Photo(photo), m_strCode(code)
{
    Q_INIT_RESOURCE(panel_demo);   // the artwork lives in the panel's static library
    ui->setupUi(this);
    ui->labelphoto->setPixmap(m_Photo);
    connect(this, &idcarddialog::signal_putImage, this, &idcarddialog::slot_putImage, Qt::QueuedConnection);
    connect(this, &idcarddialog::signal_start_printprocess, this, &idcarddialog::start_printprocess,
            Qt::QueuedConnection);
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

idcarddialog::~idcarddialog()
{
    delete ui;
}

QString idcarddialog::VisitorFile(const QString& code)
{
    for (int i = 1; i <= VISITOR_CODES; ++i) {
        if (code == QStringLiteral("vorel test image %1").arg(i))
            return QStringLiteral("./idcard/idcard_test%1.txt").arg(i);
    }
    return DEFAULT_VISITOR;
}

int idcarddialog::setStartPrinter(int value)
{
    m_iStartValue = value;
    emit signal_start_printprocess();
    return 1;
}

void idcarddialog::start_printprocess()
{
    PrintProcess(m_strCode);
}

void idcarddialog::on_lineEdit_returnPressed()
{
    PrintProcess(ui->lineEdit->text());
}

void idcarddialog::PrintProcess(const QString& code)
{
    Load_Data(VisitorFile(code));
    ui->lineEdit->clear();
    g_PtrCtrl->RemoveDownImage(255);
    // The grab reads the screen: it must show the new badge first.
    repaint();
    emit signal_putImage();
}

bool idcarddialog::ShowVisitorData(QWidget* screen, const QString& path, QLabel* name, QLabel* idno, QLabel* issued,
                                   QLabel* expires)
{
    const QString nameSection = QStringLiteral("[NAME]");
    const QString idnoSection = QStringLiteral("[IDNO]");
    const QString issuedSection = QStringLiteral("[ISSUED]");
    const QString expiresSection = QStringLiteral("[EXPIRES]");
    QMap<QString, QString> sections;
    if (!ReadSectionedFile(path, {nameSection, idnoSection, issuedSection, expiresSection}, nameSection, sections))
        return false;
    name->setText(sections.value(nameSection));
    idno->setText(sections.value(idnoSection));
    issued->setText(sections.value(issuedSection));
    expires->setText(sections.value(expiresSection));
    // Each text ends in a line break: from the top of its label the empty
    // line after it falls outside, where centred it would push the text up.
    for (QLabel* shown : {name, idno, issued, expires})
        shown->setAlignment((shown->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    FitCaptions(screen);
    return true;
}

bool idcarddialog::Load_Data(QString path)
{
    return ShowVisitorData(this, path, ui->labelname, ui->labelidno, ui->labelDate, ui->labelexpires);
}

QImage idcarddialog::GrabBadge() const
{
    return GrabScreenRegion(*this, BADGE_GRAB_AT, BADGE_GRAB_SIZE, BADGE_PRINT_SIZE, true);
}

void idcarddialog::slot_putImage()
{
    DownloadGrabbed(GrabBadge(), "slot_putImage", "badge");
    AwaitScan();
}

void idcarddialog::on_btPrint_clicked()
{
    PrintPendingOrGrabbed(m_iPrintPending == 1, [this] { return GrabBadge(); }, "on_btPrint_clicked", "badge");
    AwaitScan();
}

void idcarddialog::slot_printImage()
{
    on_btPrint_clicked();
}

void idcarddialog::on_btCancel_clicked()
{
    close();
}

void idcarddialog::AwaitScan()
{
    ui->lineEdit->setFocus(Qt::OtherFocusReason);
    ParkPointer();
    update();
}

void idcarddialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawPixmap(TEMPLATE_AT, QPixmap(QStringLiteral(":/idcard.bmp")));
    painter.end();
    QDialog::paintEvent(event);
}
