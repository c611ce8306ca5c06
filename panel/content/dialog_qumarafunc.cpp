#include "dialog_qumarafunc.h"

#include <QDebug>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "caption_fit.h"
#include "cconfignetwork.h"
#include "keyboard.h"
#include "message_box.h"
#include "settings_app.h"
#include "touch_area.h"
#include "ui_dialog_qumarafunc.h"
#include "vorellineedit.h"

namespace {

// The on-screen keyboard's place over the screen.
const QRect kKeyboardGeometry(72, 150, 880, 402);

}  // namespace

QString dialog_qumarafunc::AddressPattern()
{
    const QString octet = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    // Separators are a literal dot: "1a2b3c4" is no address.
    const QString dot = QStringLiteral("\\.");
    return QStringLiteral("^") + octet + dot + octet + dot + octet + dot + octet + QStringLiteral("$");
}

dialog_qumarafunc::dialog_qumarafunc(QWidget* parent)
    : QDialog(parent), ui(new Ui::dialog_qumarafunc), m_pValidator(nullptr)
{
    ui->setupUi(this);

    m_pValidator = new QRegularExpressionValidator(QRegularExpression(AddressPattern()), this);
    ui->edtIP->setValidator(m_pValidator);
    ui->edtSubnet->setValidator(m_pValidator);
    ui->edtGateway->setValidator(m_pValidator);

    ui->edtIP->setText(g_AppConfig.m_strHostIp);
    ui->edtSubnet->setText(g_AppConfig.m_strHostSubnet);
    ui->edtGateway->setText(g_AppConfig.m_strHostGateway);

    connect(ui->edtIP, &vorelLineEdit::clicked, this, &dialog_qumarafunc::run_keyboard_lineEdit1);
    connect(ui->edtSubnet, &vorelLineEdit::clicked, this, &dialog_qumarafunc::run_keyboard_lineEdit2);
    connect(ui->edtGateway, &vorelLineEdit::clicked, this, &dialog_qumarafunc::run_keyboard_lineEdit3);
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

dialog_qumarafunc::~dialog_qumarafunc()
{
    delete ui;
}

bool dialog_qumarafunc::IsAddress(const QString& text) const
{
    QString checked = text;
    int pos = 0;
    return IsAvailableIP(text.toUtf8().constData()) &&
           m_pValidator->validate(checked, pos) == QValidator::Acceptable;
}

// The keyboard sets its text past the field's validator; the print server
// reports the host address to hosts (command 105), so an entry that is no
// address is refused as the network pages refuse theirs.
void dialog_qumarafunc::RunKeyboard(QLineEdit* field)
{
    const QString before = field->text();
    Keyboard keyboard(this);
    keyboard.setLineEdit(field);
    keyboard.setGeometry(kKeyboardGeometry);
    keyboard.exec();
    if (field->text() != before && !IsAddress(field->text())) {
        qDebug().noquote() << "[APP][ERROR] not an address: " + field->text();
        RunPlainMessage(QStringLiteral("Value is Invalied!"));
        field->setText(before);
    }
    field->activateWindow();
}

void dialog_qumarafunc::run_keyboard_lineEdit1()
{
    RunKeyboard(ui->edtIP);
}

void dialog_qumarafunc::run_keyboard_lineEdit2()
{
    RunKeyboard(ui->edtSubnet);
}

void dialog_qumarafunc::run_keyboard_lineEdit3()
{
    RunKeyboard(ui->edtGateway);
}

void dialog_qumarafunc::on_btnSend_clicked()
{
    const QString ip = ui->edtIP->text();
    const QString subnet = ui->edtSubnet->text();
    const QString gateway = ui->edtGateway->text();
    qDebug().noquote() << "[APP] IP: " + ip;
    qDebug().noquote() << "[APP] Subnet: " + subnet;
    qDebug().noquote() << "[APP] Gateway: " + gateway;
    // The print server saves keys of its own into the same files (the label
    // length of a calibration, the host texts of command 106): reload first.
    g_AppConfig.Settings_update([&](settings_app& s) {
        s.m_strHostIp = ip;
        s.m_strHostSubnet = subnet;
        s.m_strHostGateway = gateway;
    });
}

void dialog_qumarafunc::on_btnClose_clicked()
{
    close();
}
