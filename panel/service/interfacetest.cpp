/*
 * A dialog that shows the USB storage devices the kernel reports in a non-modal box refreshed
 * every half second, and opens the Wi-Fi dialog modally. The box is held by a guarded pointer,
 * which goes null when Cancel clears it or the box is deleted on close. Each check cycle ends at
 * its next tick once that happens. A close request made while the box is open is held until the
 * next check, which then closes the dialog instead of scheduling another check.
 */
#include "interfacetest.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include "caption_fit.h"
#include "message_box.h"
#include "settingwifi.h"
#include "tavo_path.h"
#include "touch_area.h"
#include "ui_interfacetest.h"

namespace {

const char* const USB_STORAGE_DIR = "/proc/scsi/usb-storage/";
constexpr int USB_CHECK_MS = 500;

// The vendor and product of one kernel report: the text between its first
// and fourth colon without the field names.
QString DeviceLine(const QString& report)
{
    // section(':', 1, 3) keeps the fields after the first colon up to the fourth, with the colons
    // between them; for "a:b:c:d:e" it gives "b:c:d".
    QString line = report.section(QLatin1Char(':'), 1, 3);
    for (const char* word : {"Vendor:", "Product:", "usb-storage", "Serial Number"})
        line.remove(QString::fromLatin1(word), Qt::CaseInsensitive);
    // simplified() trims both ends and folds whitespace runs, including line feeds, into single
    // spaces.
    return line.simplified();
}

}  // namespace

interfaceTest::interfaceTest(QWidget* parent) : QDialog(parent), ui(new Ui::interfaceTestDialog)
{
    ui->setupUi(this);
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

interfaceTest::~interfaceTest()
{
    delete ui;
}

void interfaceTest::on_btUsb_clicked()
{
    // A second press while the box is open leaves it alone: one Cancel
    // button, one check cycle.
    if (!m_pUsbBox.isNull())
        return;
    // The box must exist before popMessageBox, which uses it without a null check; the first check
    // runs USB_CHECK_MS later.
    m_pUsbBox = new QMessageBox(this);
    popMessageBox();
    QTimer::singleShot(USB_CHECK_MS, this, &interfaceTest::UsbCheck);
}

void interfaceTest::popMessageBox()
{
    QPushButton* cancel = m_pUsbBox->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    connect(cancel, &QPushButton::clicked, this, &interfaceTest::onBtnClicked);
    // Deletion on close nulls the guarded pointer, which is what stops UsbCheck's cycle.
    m_pUsbBox->setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal, so the dialog's own buttons, including close, stay usable while the list
    // refreshes.
    m_pUsbBox->setModal(false);
    m_pUsbBox->setStyleSheet(
        QStringLiteral("QLabel{font: 13pt; min-width: 400px;min-height: 140px; border-style: outset;border-width: "
                       "2px;border-color: black;} QPushButton{font: 13pt; width: 60px;height: 30px;}"));
    FitButtonsForTouch(*m_pUsbBox);
    m_pUsbBox->show();
}

void interfaceTest::onBtnClicked()
{
    // Clearing the pointer ends the check cycle at its next tick, even before the box is deleted.
    m_pUsbBox = nullptr;
}

void interfaceTest::UsbCheck()
{
    if (m_pUsbBox.isNull())
        return;
    const QString dir = QString::fromLatin1(USB_STORAGE_DIR);
    // Each regular file in the directory is read as one device report; no files gives the "No
    // File" text.
    const QStringList files = QDir(tavo::path(dir)).entryList(QDir::Files, QDir::Unsorted);
    QString text;
    if (files.isEmpty()) {
        text = QStringLiteral("No File in Usb-storage");
    } else {
        for (int i = 0; i < files.size(); ++i) {
            QFile file(tavo::path(dir + files.at(i)));
            QString report;
            if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                QTextStream in(&file);
                // Only the first 100 characters are read, so the device fields must fall within
                // them.
                report = in.read(100);
            } else {
                qWarning() << "Can't Get File" << files.at(i);
            }
            // An unreadable file still adds an entry: its report is just "\n", which DeviceLine
            // turns into an empty line.
            report += QLatin1Char('\n');
            if (i > 0)
                text += QLatin1Char('\n');
            text += DeviceLine(report);
            file.close();
        }
    }
    m_pUsbBox->setText(text);
    // A close requested while the box was open happens here, after the last refresh, and no new
    // check is scheduled.
    if (m_bCloseRequest)
        close();
    else
        QTimer::singleShot(USB_CHECK_MS, this, &interfaceTest::UsbCheck);
}

void interfaceTest::on_btWifi_clicked()
{
    SettingWifi wifi(this);
    wifi.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    wifi.setModal(true);
    wifi.exec();
}

void interfaceTest::on_pushButton_clicked()
{
    if (m_pUsbBox.isNull())
        close();
    else
        m_bCloseRequest = true;
}
