// dialog_fwupgrade.h - the full-screen "FW Upgrading...." dialog. It runs a
// firmware update script (from a USB stick, opened by the system menu), saves
// the new firmware version and reboots; or, from the reply to a firmware
// information request, fetches a package from the LAN firmware server over
// HTTP and hands it to the fixed update script.
//
// Every path that does not end in a reboot closes the dialog after a message:
// the screen has no button, so a dialog left up would hold the panel until
// the power is cut. The message shows once the upgrading screen is gone.
#ifndef TAVOLIN_DIALOG_FWUPGRADE_H
#define TAVOLIN_DIALOG_FWUPGRADE_H

#include <QDialog>
#include <QString>
#include <QUrl>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressDialog;
class QTimer;
namespace Ui {
class Dialog_fwupgrade;
}

// What do_it does with the script.
constexpr int FWUPGRADE_MODE_RUN = 1;
constexpr int FWUPGRADE_MODE_LOG_ONLY = 2;
constexpr int FWUPGRADE_MODE_STICK_SCRIPT = 3;

// Logical paths of the download path and of the stick check.
extern const char* const kFwUpgradeArchive;   // "/tmp/update.tar.gz"
extern const char* const kFwInfoFile;         // "/tmp/fwinfo.txt"
extern const char* const kFwPackageFile;      // "/tmp/update.zip"
extern const char* const kFwWifiUpdateScript; // "/home/root/wifiupdate.sh"
extern const char* const kFwUpgradeFailed;    // the message of a path without one

class Dialog_fwupgrade : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_fwupgrade(QWidget* parent = nullptr);
    ~Dialog_fwupgrade() override;

    // GETs "http://<server>:8000/FW/fwinfo.txt" into replyFinished; the
    // package then comes from the same server. Nothing in the panel calls it.
    // The scripted run (do_it) no longer starts once this is asked.
    void RequestFwInfo(const QString& server);

    // The version text saved in the store for a version line: date (10
    // characters from 16) + " " + version (3 characters from 27).
    static QString VersionOf(const QString& line);

    // Set by the opener between construction and exec().
    QString m_strScriptFile;                 // full path of the update script; empty
    int m_iMode = FWUPGRADE_MODE_RUN;
    // The LAN firmware server of the HTTP path.
    QString m_strServer = QStringLiteral("127.0.0.1");

public slots:
    void do_it();
    void do_it_main();
    void replyFinished(QNetworkReply* reply);
    void httpReadyRead();
    void httpDownloadFinished();
    void updateDownloadProgress(qint64 bytesRead, qint64 totalBytes);
    void startRequest(QUrl url);

private:
    // Logs the firmware version now installed; returns the saved form.
    QString LogCurrentVersion();
    // The failure box of the scripted run: the general failure, then `why`.
    static QString FailureText(const QString& why);
    // Why the script failed, from its result (tavo::runProcess) and output.
    static QString ScriptFailure(int result, const QByteArray& output);
    // Takes the upgrading screen down, shows `message` (the general failure
    // when it is empty) in a box titled `title`, and closes once it is read.
    void FailAndClose(const QString& message = QString(), const QString& title = QString());

    Ui::Dialog_fwupgrade* ui;
    QUrl m_Url;
    QNetworkAccessManager* m_pManager = nullptr;
    QNetworkAccessManager* m_pInfoManager = nullptr;
    QNetworkReply* m_pReply = nullptr;
    QProgressDialog* m_pProgress = nullptr;
    QFile* m_pFile = nullptr;
    QTimer* m_pDoIt = nullptr;       // do_it, once, after construction
};

#endif  // TAVOLIN_DIALOG_FWUPGRADE_H
