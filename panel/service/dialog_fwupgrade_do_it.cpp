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
    // The stored version names the firmware that runs after the reboot: it
    // changes only when the script has installed one, and the printer is
    // rebooted only then. A failed update says why and goes back.
    if (m_strScriptFile.isEmpty()) {
        FailAndClose(FailureText(QStringLiteral("No update script was given.")));
        return;
    }
    QByteArray output;
    const int result = tavo::runProcess(m_strScriptFile, QStringList(), -1, &output);
    if (result != 0) {
        const QString why = ScriptFailure(result, output);
        qWarning().noquote() << "[RIR][ERROR]do_it: FW Upgrade failed: " + why;
        FailAndClose(FailureText(why));
        return;
    }
    // Both halves, the date and the version, or the update did not leave a
    // version line.
    const QString version = LogCurrentVersion();
    if (version.startsWith(QLatin1Char(' ')) || version.endsWith(QLatin1Char(' '))) {
        const QString why = QStringLiteral("The update script left no firmware version.");
        qWarning().noquote() << "[RIR][ERROR]do_it: FW Upgrade failed: " + why;
        FailAndClose(FailureText(why));
        return;
    }

    g_AppConfig.m_strFWVersion = version;
    qInfo().noquote() << "[APP] FW Update and save information. " + g_AppConfig.m_strFWVersion;
    g_AppConfig.FWInfo_save();

    const int reboot = tavo::runProcess(QStringLiteral("reboot"), QStringList(), -1);
    if (reboot != 0) {
        // The new firmware is in place; it runs from the next start.
        FailAndClose(QStringLiteral("<font size = 15> FW %1 installed. </font><br>The reboot failed (%2): "
                                    "turn the printer off and on.")
                         .arg(version.toHtmlEscaped())
                         .arg(reboot));
        return;
    }
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(120000)));
}

QString Dialog_fwupgrade::FailureText(const QString& why)
{
    return QString::fromLatin1(kFwUpgradeFailed) + QStringLiteral("<br>") + why.toHtmlEscaped();
}

QString Dialog_fwupgrade::ScriptFailure(int result, const QByteArray& output)
{
    QString why;
    switch (result) {
    case tavo::RUN_FAILED_TO_START:
        why = QStringLiteral("The update script could not be started.");
        break;
    case tavo::RUN_CRASHED:
        why = QStringLiteral("The update script crashed.");
        break;
    default:
        why = QStringLiteral("The update script failed (exit code %1).").arg(result);
        break;
    }
    // The script's last line of output usually names what was missing.
    const QList<QByteArray> lines = output.trimmed().split('\n');
    const QString last = QString::fromLocal8Bit(lines.last()).trimmed();
    if (!last.isEmpty())
        why += QLatin1Char(' ') + last;
    return why;
}
