/*
 * Builds the service hub. On construction it adapts the shared form to the build, limits the count
 * entry, hooks both entries to an on-screen keyboard and shows the current edition. The handlers
 * write the edition pair to the settings store and open each check screen as a modal frameless
 * child, waiting until it closes. Others save a copy of the settings file, remove the ink data
 * files before asking the print server to reset its ink data, and restart the label editor.
 */
#include "printer_test.h"

#include <QFile>
#include <QIntValidator>

#include "bootingcheck.h"
#include "caption_fit.h"
#include "ctavoprinter.h"
#include "developer_menu.h"
#include "interfacetest.h"
#include "keyboard.h"
#include "lcdtest.h"
#include "message_box.h"
#include "process_runner.h"
#include "protocol_devsub.h"
#include "record_file.h"
#include "save_sn_dialog.h"
#include "sensor_test.h"
#include "settings_app.h"
#include "setqadialog.h"
#include "tavo_path.h"
#include "touch_area.h"
#include "ui_printer_test.h"

namespace {

// The count entry accepts whole numbers from 0 to 999999.
constexpr int TEST_COUNT_MAX = 999999;
const Qt::WindowFlags kSubScreenFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

const char kSettingsFile[] = "/home/root/vorelsettings.ini";
const char kFactorySettingsFile[] = "/opt/vorelsettings_fac.ini";
const char kHwInfoFile[] = "/opt2/prj/HwInfo.bin";
const char kInkDropFile[] = "/opt2/prj/InkDropData.bin";

// The screen lives on this stack frame and exec() blocks until it closes, so every press builds a
// fresh screen and destroys it afterwards.
template <typename Screen>
void RunSubScreen(QWidget* hub)
{
    Screen screen(hub);
    screen.setWindowFlags(kSubScreenFlags);
    screen.setModal(true);
    screen.exec();
}

}  // namespace

printer_test::printer_test(QWidget* parent) : QDialog(parent), ui(new Ui::printer_test)
{
    Q_INIT_RESOURCE(panel_service);
    ui->setupUi(this);
    AdaptFormToBuild();
    ui->btn_TestEditorStart->hide();

    // The validator is parented to the hub, which owns and deletes it.
    ui->lineEdit->setValidator(new QIntValidator(0, TEST_COUNT_MAX, this));
    connect(ui->lineEdit, &vorelLineEdit::clicked, this, &printer_test::run_keyboard_lineEdit);

    // The count view stays hidden and disabled until setTestMenuDisable(true) swaps it in for the
    // entry.
    ui->labelCntView->hide();
    ui->labelCntView->setEnabled(false);
    m_iTestCount = 0;

    connect(ui->fhumoveamount, &vorelLineEdit::clicked, this, &printer_test::run_keyboard_lineEdit2);
    update_vendor();
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

printer_test::~printer_test()
{
    delete ui;
}

// With lock true the count entry is hidden and disabled, the count view is shown and enabled, and
// the four endurance test buttons are disabled; false reverses each of these.
void printer_test::setTestMenuDisable(bool lock)
{
    ui->lineEdit->setEnabled(!lock);
    ui->lineEdit->setVisible(!lock);
    ui->labelCntView->setEnabled(lock);
    ui->labelCntView->setVisible(lock);
    ui->btPruTest->setEnabled(!lock);
    ui->btFhuTest->setEnabled(!lock);
    ui->btServiceTest->setEnabled(!lock);
    ui->btCutTest->setEnabled(!lock);
}

void printer_test::run_keyboard_lineEdit()
{
    // The keyboard runs modally on the stack and writes into the entry it is given; the validator
    // still bounds what is typed.
    Keyboard keyboard(this);
    keyboard.setLineEdit(ui->lineEdit);
    keyboard.exec();
}

void printer_test::run_keyboard_lineEdit2()
{
    Keyboard keyboard(this);
    keyboard.setLineEdit(ui->fhumoveamount);
    keyboard.exec();
}

// ---- edition label ----------------------------------------------------------------

void printer_test::update_vendor()
{
    // Only VENDOR is shown; VENDORFUNCTION picks variants inside an edition.
    QString text;
    // Vendor 3, and any value not listed, shows "Unknown".
    switch (g_AppConfig.m_iVendor) {
    case 0: text = QStringLiteral("Tavolin"); break;
    case 1: text = QStringLiteral("Tavolin Quillo Tablet"); break;
    case 2: text = QStringLiteral("Tavolin <Orvenda>"); break;
    case 4: text = QStringLiteral("Tavolin <Pellix>"); break;
    case 5: text = QStringLiteral("Tavolin <Qalvera vote>"); break;
    case 6: text = QStringLiteral("Tavolin <qumara>"); break;
    default: text = QStringLiteral("Unknown"); break;
    }
    ui->lbl_current_vendor->setText(text);
}

// ---- editions ---------------------------------------------------------------------
// The Quillo button's pair differs between the builds (printer_test_edition.cpp).

void printer_test::SetVendor(int vendor, int vendorFunction)
{
    // The new edition takes effect at the next start of the panel and of the
    // print server; nothing else changes now.
    g_AppConfig.Settings_update([vendor, vendorFunction](settings_app& store) {
        store.m_iVendor = vendor;
        store.m_iVendorFunction = vendorFunction;
    });
    update_vendor();
}

void printer_test::on_btnVendor_Tavolin_clicked()
{
    SetVendor(0, 0);
}

void printer_test::on_btnVendor_QUMARA_clicked()
{
    // Vendor 0 with function 1: the edition label still shows vendor 0's name, since only the
    // vendor is displayed.
    SetVendor(0, 1);
}

void printer_test::on_btnVendor_BRIS_clicked()
{
    SetVendor(0, 2);
}

void printer_test::on_btnVendor_ORVN_clicked()
{
    SetVendor(2, 0);
}

void printer_test::on_btnVendor_PELLIX_clicked()
{
    SetVendor(4, 0);
}

void printer_test::on_btnVendor_QALVOTE_clicked()
{
    SetVendor(5, 0);
}

// ---- sub-screens ----------------------------------------------------------------

void printer_test::on_btBasicCheck_clicked()
{
    RunSubScreen<BootingCheck>(this);
}

void printer_test::on_btDisplay_clicked()
{
    RunSubScreen<LcdTest>(this);
}

void printer_test::on_btInterface_clicked()
{
    RunSubScreen<interfaceTest>(this);
}

void printer_test::on_btSensor_clicked()
{
    RunSubScreen<sensor_test>(this);
}

void printer_test::on_btQa_clicked()
{
    RunSubScreen<setQaDialog>(this);
}

void printer_test::on_btSetSn_clicked()
{
    RunSubScreen<save_sn_dialog>(this);
}

void printer_test::on_btTestAppStart_clicked()
{
    RunSubScreen<developer_menu>(this);
}

// ---- factory copy, ink data, label editor ----------------------------------------

// The copy replaces the older one only once it is whole on storage: a
// failed copy leaves the older one, and says so.
void printer_test::on_btSaveFactory_clicked()
{
    const QString factory = QString::fromLatin1(kFactorySettingsFile);
    // The check only logs; the copy is made whether or not an older one exists.
    if (QFile::exists(tavo::path(factory)))
        qInfo("exists factory setting file");
    QFile settings(tavo::path(QString::fromLatin1(kSettingsFile)));
    bool saved = settings.open(QIODevice::ReadOnly);
    QByteArray contents;
    if (saved) {
        contents = settings.readAll();
        // A read error after a successful open also counts as not saved, so a partial read never
        // replaces the older copy.
        saved = settings.error() == QFileDevice::NoError;
    }
    // replaceFile is only attempted after a clean read, because of the short-circuit.
    saved = saved && tavo::replaceFile(factory, contents);
    if (saved)
        return;
    qWarning("[APP][ERROR]%s: the factory copy of %s was not saved", "on_btSaveFactory_clicked", kSettingsFile);
    RunStyledMessage(LargeBoxText(QStringLiteral("Factory Setting was not saved")));
}

void printer_test::on_btnInkDropDataInit_clicked()
{
    // Both files are removed before the reset request is sent; a file that is already missing is
    // ignored.
    QFile::remove(tavo::path(QString::fromLatin1(kHwInfoFile)));
    QFile::remove(tavo::path(QString::fromLatin1(kInkDropFile)));
    SendDevSub(DevSub_InkDropDataInit);
}

void printer_test::on_btn_TestEditorStart_clicked()
{
    // Both wait for the program to end: the panel stays blocked while the
    // editor runs.
    tavo::runProcess(QStringLiteral("killall"), {QStringLiteral("-9"), QStringLiteral("Plotwise")});
    tavo::runProcess(QStringLiteral("./Plotwise"));
}

void printer_test::on_btDisable_clicked()
{
    close();
}

void printer_test::on_pushButton_clicked()
{
    close();
}
