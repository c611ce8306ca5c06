#include "dialog_loading.h"
#include "ui_dialog_loading.h"

#include "cpaneltime.h"
#include "process_runner.h"

#include <QDebug>
#include <QProcess>
#include <QTimer>

std::atomic<int> g_iLoadingJobStatus{LOADINGJOB_NONE};

namespace {

struct JobStep {
    const char* CommandLine;   // nullptr: a pause of WaitMs
    int WaitMs;
};

const JobStep kNetworkSettingChanged[] = {
    {"/usr/bin/vorel_net_run.sh start", 30000},
};

// The dongle's driver is reloaded so that it comes back in access point mode.
const JobStep kWifiApRestart[] = {
    {"killall -9 udhcpc", 2000},
    {"killall -9 wpa_supplicant", 2000},
    {"killall -9 hostapd", 2000},
    {"rmmod r8188eu", 30000},
    {"insmod /lib/modules/4.19.0-xilinx-v2019.1/kernel/drivers/staging/rtl8188eu/r8188eu.ko", 30000},
    {"/etc/init.d/networking stop", 30000},
    {"/etc/init.d/networking start", 30000},
    {nullptr, 3000},
    {"hostapd -B /etc/hostapd/hostapd.conf", 30000},
};

// Failures and time-outs only end a step early or late: the job goes on.
template <size_t N>
void RunSteps(const JobStep (&steps)[N])
{
    for (const JobStep& step : steps) {
        if (step.CommandLine == nullptr) {
            QThread::msleep(unsigned(CPanelTime::Ms(step.WaitMs)));
            continue;
        }
        QStringList words = QProcess::splitCommand(QString::fromLatin1(step.CommandLine));
        const QString program = words.takeFirst();
        tavo::runProcess(program, words, CPanelTime::Ms(step.WaitMs));
    }
}

}  // namespace

void LoadingJogThread::run()
{
    qDebug() << "in LoadingJogThread" << QThread::currentThread();
    const int job = g_iLoadingJobStatus.load();
    if (job == LOADINGJOB_NETWORK_SETTING_CHANGED) {
        qDebug("LOADINGJOB_NETWORK_SETTING_CHANGED");
        RunSteps(kNetworkSettingChanged);
    } else if (job == LOADINGJOB_WIFI_AP_RESTART) {
        RunSteps(kWifiApRestart);
    }
    g_iLoadingJobStatus.store(LOADINGJOB_NONE);
}

dialog_loading::dialog_loading(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::dialog_loading)
    , m_pJobThread(new LoadingJogThread)
    , m_iCount(1)
{
    ui->setupUi(this);
    ui->lblloading->setText(QStringLiteral("Configuring...0"));
    QTimer::singleShot(CPanelTime::Ms(1000), this, &dialog_loading::ProcessWaitLoadingJob);
}

dialog_loading::~dialog_loading()
{
    m_pJobThread->wait();
    delete m_pJobThread;
    delete ui;
}

void dialog_loading::setJobID(int id)
{
    g_iLoadingJobStatus.store(id);
    // Started here and not at construction, so that the worker cannot read
    // the job before the opener has chosen it.
    if (!m_pJobThread->isRunning() && !m_pJobThread->isFinished())
        m_pJobThread->start();
}

void dialog_loading::ProcessWaitLoadingJob()
{
    if (g_iLoadingJobStatus.load() == LOADINGJOB_NONE) {
        qDebug("Finihed Loading Job!!..");
        close();
        return;
    }
    ui->lblloading->setText(QStringLiteral("Configuring...%1").arg(m_iCount));
    ++m_iCount;
    QTimer::singleShot(CPanelTime::Ms(1000), this, &dialog_loading::ProcessWaitLoadingJob);
}
