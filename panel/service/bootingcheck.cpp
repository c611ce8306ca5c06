#include "bootingcheck.h"

#include <QFile>
#include <QTextStream>

#include <sys/utsname.h>

#include "process_runner.h"
#include "tavo_path.h"
#include "ui_bootingcheck.h"

namespace {

const char kModulesFile[] = "/proc/modules";
// The build stamp names the preemption model, then the build date.
const char kPreempt[] = "PREEMPT ";
// A stand-in ps that never ends must not hold the screen for good.
constexpr int PS_TIMEOUT_MS = 5000;

}  // namespace

std::function<bool(QString*)> BootingCheck::s_Uname = &BootingCheck::SystemUname;

bool BootingCheck::SystemUname(QString* version)
{
    struct utsname name {};
    if (uname(&name) != 0)
        return false;
    *version = QString::fromLocal8Bit(name.version);
    return true;
}

BootingCheck::BootingCheck(QWidget* parent) : QDialog(parent), ui(new Ui::BootingCheckDialog)
{
    ui->setupUi(this);
    CheckModule();
    CheckProcess();
    CheckFirmVer();
}

BootingCheck::~BootingCheck()
{
    delete ui;
}

void BootingCheck::on_pushButton_clicked()
{
    close();
}

void BootingCheck::CheckModule()
{
    QFile file(tavo::path(QString::fromLatin1(kModulesFile)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    bool printer = false;
    bool mechdrive = false;
    bool hp = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty())
            continue;
        // The first field is the module's whole name: "mechdrive_x" is
        // another module.
        const QString module = line.section(QLatin1Char(' '), 0, 0);
        printer = printer || module == QLatin1String("printer_dev");
        mechdrive = mechdrive || module == QLatin1String("mechdrive");
        hp = hp || module == QLatin1String("hp_inkjet");
    }
    file.close();
    const auto result = [](const char* name, bool found) {
        return QString::fromLatin1(name) + (found ? QStringLiteral(" : OK") : QStringLiteral(" : Fail"));
    };
    ui->PrinetrModLabel->setText(result("printer_dev", printer));
    ui->EncModLabel->setText(result("mechdrive", mechdrive));
    ui->HpModLabel->setText(result("hp_inkjet", hp));
}

void BootingCheck::CheckProcess()
{
    // ps runs through the process runner; the lines are searched here in
    // place of a shell pipe through grep.
    QByteArray output;
    const int status = tavo::runProcess(QStringLiteral("ps"), {QStringLiteral("-e")}, PS_TIMEOUT_MS, &output);
    bool running = false;
    if (status >= 0) {
        for (const QByteArray& line : output.split('\n'))
            running = running || line.contains("printcored");
    }
    ui->TcpServerProcLabel->setText(running ? QStringLiteral("Server : OK") : QStringLiteral("Server : Fail"));
}

void BootingCheck::CheckFirmVer()
{
    QString version;
    if (!s_Uname || !s_Uname(&version)) {
        ui->VersionLabel->setText(QString());
        return;
    }
    const int at = version.indexOf(QLatin1String(kPreempt));
    const QString date = at < 0 ? QString() : version.mid(at + int(sizeof kPreempt) - 1);
    ui->VersionLabel->setText(date.isEmpty() ? QString() : QStringLiteral("Version : %1\t").arg(date));
}
