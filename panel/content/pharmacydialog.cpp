#include "pharmacydialog.h"

#include <QDate>
#include <QPainter>
#include <QPixmap>

#include "caption_fit.h"
#include "ctavoprinter.h"
#include "screen_grab.h"
#include "sectioned_file.h"
#include "settings_app.h"
#include "touch_area.h"
#include "ui_pharmacydialog.h"

namespace {

const QString DEFAULT_MEDICINE = QStringLiteral("./medicine/Lisinopril 10mg.jpg");

// Scanned codes and the medicine pictures they pick.
const struct {
    const char* Code;
    const char* Picture;
} MEDICINES[] = {
    {"vorel test image 1", "./medicine/Hydralazine 25mg.jpg"},
    {"vorel test image 2", "./medicine/Lisinopril 10mg.jpg"},
    {"vorel test image 3", "./medicine/Metoprolol Tartrate 25mg.jpg"},
    {"vorel test image 4", "./medicine/Corvanta Cap.jpg"},
    {"vorel test image 5", "./medicine/Duralix Cap.jpg"},
    {"vorel test image 6", "./medicine/Halbrook Acetaminophen Tab 300mg.jpg"},
    {"vorel test image 7", "./medicine/Pravenor Tab.jpg"},
};

const QString EFFECTS = QStringLiteral("[EFFECTS]");

// The label area: dialog rows 64 to 393 (one row above the artwork), printed
// at 1076 x 380.
constexpr QPoint LABEL_GRAB_AT(0, 64);
constexpr QSize LABEL_GRAB_SIZE(1024, 330);
constexpr QSize LABEL_PRINT_SIZE(1076, 380);
constexpr int ARTWORK_Y = 65;
constexpr int REFILL_AFTER_MONTHS = 1;

const char* const STATUS_OK_STYLE = "QLabel { color : blue; }";
const char* const STATUS_ERROR_STYLE = "QLabel { color : red; }";

}  // namespace

PharmacyDialog::PharmacyDialog(QWidget* parent) : QDialog(parent), ui(new Ui::PharmacyDialog)
{
    Q_INIT_RESOURCE(panel_demo);   // the artwork lives in the panel's static library
    ui->setupUi(this);
    connect(this, &PharmacyDialog::signal_putImage, this, &PharmacyDialog::slot_putImage, Qt::QueuedConnection);

    ui->strStatus->setStyleSheet(QString::fromLatin1(STATUS_OK_STYLE));
    ui->strStatus->setText(QStringLiteral("Printer Status : OK"));
    const QDate today = QDate::currentDate();
    const QString format = QStringLiteral("MM/dd/yy");
    // Each record fills a month's supply (30 once a day, 60 twice, 120 four
    // times): the refill falls due a month after the fill. The artwork's
    // field takes the year in full.
    ui->dateLabel->setText(today.addMonths(REFILL_AFTER_MONTHS).toString(QStringLiteral("MM/dd/yyyy")));
    ui->labelWritten->setText(today.toString(format));
    ui->labelFilled->setText(today.toString(format));
    ui->labelUsed->setText(today.addYears(1).toString(format));
    ui->labelCantRefill->setText(today.addYears(1).addMonths(1).toString(format));
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

PharmacyDialog::~PharmacyDialog()
{
    delete ui;
}

QString PharmacyDialog::MedicinePicture(const QString& code)
{
    for (const auto& medicine : MEDICINES) {
        if (code == QLatin1String(medicine.Code))
            return QString::fromLatin1(medicine.Picture);
    }
    return DEFAULT_MEDICINE;
}

void PharmacyDialog::on_lineEdit_returnPressed()
{
    const QString picture = MedicinePicture(ui->lineEdit->text());
    ui->imglabel->setImageFile(picture);
    select_medicine(picture);
    ui->lineEdit->clear();
    g_PtrCtrl->RemoveDownImage(255);
    // The grab reads the screen: it must show the new label before the queued
    // slot runs.
    repaint();
    emit signal_putImage();
}

void PharmacyDialog::select_medicine(QString strFileName)
{
    const QString fileName = strFileName.mid(strFileName.lastIndexOf(QLatin1Char('/')) + 1);
    const QString baseName = fileName.section(QLatin1Char('.'), 0, 0);
    const QString extension = strFileName.mid(strFileName.lastIndexOf(QLatin1Char('.')) + 1);
    // Every occurrence is replaced, as the records on the printer were named
    // for: "jpg pack.jpg" reads "txt pack.txt".
    QString textPath = strFileName;
    textPath.replace(extension, QStringLiteral("txt"));
    Load_Effect_Warning(textPath);
    ui->namelabel->setText(baseName);
}

bool PharmacyDialog::Load_Effect_Warning(QString path)
{
    static const QStringList headers = {EFFECTS,
                                        QStringLiteral("[WARNINGS]"),
                                        QStringLiteral("[TAKE]"),
                                        QStringLiteral("[DESCRIPTION]"),
                                        QStringLiteral("[NAME]"),
                                        QStringLiteral("[MFG]"),
                                        QStringLiteral("[REFILLS]"),
                                        QStringLiteral("[QTYFILLTED]")};
    QMap<QString, QString> sections;
    if (!ReadSectionedFile(path, headers, EFFECTS, sections))
        return false;
    ui->labelWarning->setText(sections.value(QStringLiteral("[WARNINGS]")));
    ui->label->setText(sections.value(QStringLiteral("[TAKE]")));
    ui->labelDescrip->setText(sections.value(QStringLiteral("[DESCRIPTION]")));
    ui->labelPatient->setText(sections.value(QStringLiteral("[NAME]")));
    ui->labelMfg->setText(sections.value(QStringLiteral("[MFG]")));
    ui->labelRefills->setText(sections.value(QStringLiteral("[REFILLS]")));
    ui->label_2->setText(sections.value(QStringLiteral("[QTYFILLTED]")));
    // Each text ends in a line break: from the top of its label the empty
    // line after it falls outside, where centred it would push the text up
    // past the label's top.
    for (QLabel* shown : {ui->labelWarning, ui->label, ui->labelDescrip, ui->labelPatient, ui->labelMfg,
                          ui->labelRefills, ui->label_2})
        shown->setAlignment((shown->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    FitCaptions(this);
    return true;
}

QImage PharmacyDialog::GrabLabel() const
{
    return GrabScreenRegion(*this, LABEL_GRAB_AT, LABEL_GRAB_SIZE, LABEL_PRINT_SIZE, false);
}

void PharmacyDialog::slot_putImage()
{
    DownloadGrabbed(GrabLabel(), "slot_putImage", "label");
    if (!checkPrintStatus())
        ShowStatusError();
    AwaitScan();
}

void PharmacyDialog::on_btPrint_clicked()
{
    // The label is printed as the screen shows it, as the price tags are.
    PrintPendingOrGrabbed(m_iPrintPending == 1, [this] { return GrabLabel(); }, "on_btPrint_clicked", "label");
    if (!checkPrintStatus())
        ShowStatusError();
    AwaitScan();
}

void PharmacyDialog::on_btCancel_clicked()
{
    close();
}

bool PharmacyDialog::checkPrintStatus()
{
    const uint8_t state = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState;
    return state == 1 || state == 2;
}

void PharmacyDialog::ShowStatusError()
{
    ui->strStatus->setStyleSheet(QString::fromLatin1(STATUS_ERROR_STYLE));
    ui->strStatus->setText(QStringLiteral("Printer Status : Error"));
    FitCaption(ui->strStatus);
}

void PharmacyDialog::AwaitScan()
{
    ui->lineEdit->setFocus(Qt::OtherFocusReason);
    ParkPointer();
    update();
}

void PharmacyDialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QString artwork = g_AppConfig.m_iVendor == 2 ? QStringLiteral(":/LABEL SAMPLE back_orvn.png")
                                                        : QStringLiteral(":/LABEL SAMPLE back.png");
    painter.drawPixmap(0, ARTWORK_Y, QPixmap(artwork));
    painter.end();
    QDialog::paintEvent(event);
}
