/*
 * Compares the code typed on the on-screen keyboard with three fixed codes when OK is pressed, and
 * records the access it grants in two globals. The keyboard slot copies the line edit's text into
 * m_strPassword, which OK then reads.
 */
#include "cdialog_password.h"

#include "keyboard.h"
#include "ui_cdialog_password.h"

bool g_devmenu_show = false;
int g_iServiceMenu_show = SERVICE_MENU_NONE;

namespace {
const char kDeveloperCode[] = "7391";
const char kSensorCode[] = "58204";
const char kQaCode[] = "0416";
}  // namespace

CDialog_password::CDialog_password(QWidget* parent) : QDialog(parent), ui(new Ui::CDialog_password)
{
    ui->setupUi(this);
    m_strPassword.clear();
    // A tap on the code field opens the keyboard.
    connect(ui->edt_pwd, &vorelLineEdit::clicked, this, &CDialog_password::run_keyboard_lineEdit3);
}

CDialog_password::~CDialog_password()
{
    delete ui;
}

void CDialog_password::run_keyboard_lineEdit3()
{
    Keyboard keyboard(this);
    keyboard.setLineEdit(ui->edt_pwd);
    keyboard.setGeometry(72, 150, 880, 402);
    keyboard.exec();
    ui->edt_pwd->activateWindow();
    // OK compares this copy, not the field itself.
    m_strPassword = ui->edt_pwd->text();
}

void CDialog_password::on_btnOk_clicked()
{
    // Each match sets both globals, so a developer code clears an earlier service choice and a
    // service code clears developer access.
    if (m_strPassword == QLatin1String(kDeveloperCode)) {
        g_devmenu_show = true;
        g_iServiceMenu_show = SERVICE_MENU_NONE;
    } else if (m_strPassword == QLatin1String(kSensorCode)) {
        g_devmenu_show = false;
        g_iServiceMenu_show = SERVICE_MENU_SENSOR;
    } else if (m_strPassword == QLatin1String(kQaCode)) {
        g_devmenu_show = false;
        g_iServiceMenu_show = SERVICE_MENU_QA;
    }
    close();
}

void CDialog_password::on_btnCancel_clicked()
{
    close();
}
