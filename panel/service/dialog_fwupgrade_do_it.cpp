// The firmware dialog's own run: the script, the version save and the reboot.
// It blocks the GUI thread until the reboot takes the program down.
#include "dialog_fwupgrade.h"

#include <QDebug>
#include <QFile>
#include <QThread>

#include "cpaneltime.h"
#include "process_runner.h"
#include "settings_app.h"
#include "tavo_path.h"

void Dialog_fwupgrade::do_it()
{
    if (m_iMode == FWUPGRADE_MODE_LOG_ONLY) {
        qInfo("[RIR][INFO]%s: Start FW Upgrade(New) ! tvfw file ", "do_it");
        FailAndClose();
        return;
    }
    if (m_iMode != FWUPGRADE_MODE_RUN && m_iMode != FWUPGRADE_MODE_STICK_SCRIPT) {
        qWarning("[RIR][ERROR]%s: unknown upgrade mode %d", "do_it", m_iMode);
        FailAndClose();
        return;
    }
    // The stick's script unpacks into the archive; it stays open (created
    // empty when missing) while the script runs.
    QFile archive(tavo::path(QString::fromLatin1(kFwUpgradeArchive)));
    if (m_iMode == FWUPGRADE_MODE_STICK_SCRIPT) {
        qInfo("[RIR][INFO]%s: Start FW OLD Script File run", "do_it");
        if (!archive.open(QIODevice::ReadWrite)) {
            qWarning("[RIR][ERROR]%s: FILECMD : file can not open = %s", "do_it", kFwUpgradeArchive);
            FailAndClose();
            return;
        }
    }
    qInfo().noquote() << "Start FW Upgrade : " + m_strScriptFile;
    // A script that fails is not detected: the new version line decides.
    if (!m_strScriptFile.isEmpty())
        tavo::runProcess(m_strScriptFile, QStringList(), -1);

    g_AppConfig.m_strFWVersion = LogCurrentVersion();
    qInfo().noquote() << "[APP] FW Update and save information. " + g_AppConfig.m_strFWVersion;
    g_AppConfig.FWInfo_save();

    tavo::runProcess(QStringLiteral("reboot"), QStringList(), -1);
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(120000)));
}
