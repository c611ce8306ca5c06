#include "save_sn_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <unistd.h>

#include "caption_fit.h"
#include "ctavoprinter.h"
#include "ctrl_mtd.h"
#include "factory_flash_record.h"
#include "message_box.h"
#include "protocol_devsub.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "touch_area.h"
#include "ui_save_sn_dialog.h"

namespace {

constexpr unsigned FACTORY_FLASH_BLOCK = 0x10000;
// No longer written by anything; an old copy of the serial must not linger.
const char kOldSerialFile[] = "/home/root/sn.dat";

const char kMessageStyle[] =
    "QMessageBox{background-color: white;} QLabel{min-width: 600px;height: 150px;} "
    "QPushButton{width: 100px;height: 50px;}";
const char kSaveQuestion[] = "<font size = 15> Do you want to save S/N? </font>";
const char kSaveFailed[] = "<font size = 15> Failed to save S/N! </font>";

// The serial of the copy's text "sn:<serial>\n": after its first three
// bytes, up to the line feed. A text that is not of that form (erased flash)
// presets nothing.
QString StoredSerial()
{
    const QByteArray text = g_AppConfig.SerialText().toLatin1();
    if (!text.startsWith("sn:"))
        return QString();
    QByteArray serial = text.mid(3);
    const int end = serial.indexOf('\n');
    if (end >= 0)
        serial.truncate(end);
    return QString::fromUtf8(serial);
}

void ShowFailed()
{
    StyledBox how;
    how.style = kMessageStyle;
    RunStyledMessage(QString::fromLatin1(kSaveFailed), how);
}

}  // namespace

save_sn_dialog::save_sn_dialog(QWidget* parent) : QDialog(parent), ui(new Ui::save_sn_dialog)
{
    ui->setupUi(this);
    AdaptFormToBuild();
    ui->checkBox->setChecked(g_AppConfig.m_FactoryFlash.bm_adc == 1);
    if (auto* driverIc = findChild<QCheckBox*>(QStringLiteral("chkDriverICType"))) {
        driverIc->setChecked(g_AppConfig.m_FactoryFlash.driver_ic == 1);
        connect(driverIc, &QCheckBox::clicked, this, &save_sn_dialog::on_chkDriverICType_clicked);
    }
    ui->lineEdit->setText(StoredSerial());
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

save_sn_dialog::~save_sn_dialog()
{
    delete ui;
}

bool save_sn_dialog::WriteRecord()
{
    QFile::remove(tavo::path(QString::fromLatin1(kOldSerialFile)));
    sync();

    // The record carries what the check boxes show: a copy read from erased
    // flash holds 0xFF flags, which an unchecked box must not write back.
    g_AppConfig.m_FactoryFlash.bm_adc = ui->checkBox->isChecked() ? 1 : 0;
    if (auto* driverIc = findChild<QCheckBox*>(QStringLiteral("chkDriverICType")))
        g_AppConfig.m_FactoryFlash.driver_ic = driverIc->isChecked() ? 1 : 0;

    ctrl_mtd flash;
    flash.MtdOpen(2);
    QByteArray record = MakeFactoryFlashRecord(ui->lineEdit->text(), g_AppConfig.m_FactoryFlash);
    // A partition that cannot be opened, asked for its geometry or read is
    // not touched at all.
    if (flash.Descriptor() < 0 || flash.Geometry().size == 0 || !KeepStoredBytes(flash, record)) {
        qWarning("[APP][ERROR]%s: %s can not be used", "WriteRecord", FACTORY_FLASH_DEVICE);
        flash.MtdClose();
        ShowFailed();
        return false;
    }
    // The record's block holds nothing else: it is erased whole.
    const bool erased = flash.MtdErase(FACTORY_FLASH_OFFSET, FACTORY_FLASH_BLOCK) == 1;
    const bool written =
        erased && flash.MtdWrite(FACTORY_FLASH_OFFSET, static_cast<unsigned>(record.size()), record.constData()) ==
                      record.size();
    flash.MtdClose();
    if (!written) {
        qWarning("[APP][ERROR]%s: the factory record was not %s", "WriteRecord", erased ? "written" : "erased");
        ShowFailed();
        return false;
    }
    return true;
}

void save_sn_dialog::on_pushButton_2_clicked()
{
    if (!WriteRecord() || !SaveButtonReloads() || g_PtrCtrl == nullptr)
        return;
    g_PtrCtrl->DevSub(DevSub_ReloadSettings);
}

void save_sn_dialog::on_lineEdit_returnPressed()
{
    QMessageBox box;
    StyledBox how;
    how.style = kMessageStyle;
    how.buttons = QMessageBox::NoButton;
    SetUpStyledBox(box, QString::fromLatin1(kSaveQuestion), how);
    QPushButton* save = box.addButton(QStringLiteral("Save"), QMessageBox::ActionRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);
    box.setGeometry(212, 250, 600, 150);
    box.exec();
    if (box.clickedButton() == save)
        WriteRecord();
}

void save_sn_dialog::on_checkBox_clicked(bool checked)
{
    g_AppConfig.m_FactoryFlash.bm_adc = checked ? 1 : 0;
}

void save_sn_dialog::on_chkDriverICType_clicked(bool checked)
{
    g_AppConfig.m_FactoryFlash.driver_ic = checked ? 1 : 0;
}

void save_sn_dialog::on_pushButton_3_clicked()
{
    ui->lineEdit->setText(QString());
    ui->lineEdit->setFocus();
}

void save_sn_dialog::on_pushButton_clicked()
{
    close();
}
