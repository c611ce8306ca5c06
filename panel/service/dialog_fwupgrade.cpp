/*
 * Fetches a firmware package over HTTP and hands it to the update script. RequestFwInfo stops the
 * scripted run and GETs fwinfo.txt. replyFinished appends that reply to the info file, reads DATE,
 * VER and FILE from it as INI keys, builds the package URL, and after a short panel delay
 * do_it_main calls startRequest. The package streams into a file chunk by chunk through
 * httpReadyRead while progress goes to the progress dialog. httpDownloadFinished then either runs
 * the update script and reboot, or removes what it has and leaves through FailAndClose; m_pFile
 * and m_pReply belong to the one download in flight and are cleared on every way out.
 */
#include "dialog_fwupgrade.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include "cpaneltime.h"
#include "message_box.h"
#include "process_runner.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "ui_dialog_fwupgrade.h"

const char* const kFwUpgradeArchive = "/tmp/update.tar.gz";
const char* const kFwInfoFile = "/tmp/fwinfo.txt";
const char* const kFwPackageFile = "/tmp/update.zip";
const char* const kFwWifiUpdateScript = "/home/root/wifiupdate.sh";
// Also the text FailAndClose shows when it is given an empty message.
const char* const kFwUpgradeFailed = "<font size = 15> FW Upgrade failed! </font>";

namespace {
// Port of the firmware server in the package URL; RequestFwInfo spells the same 8000 inside its
// info URL string.
constexpr int kFwServerPort = 8000;
}

Dialog_fwupgrade::Dialog_fwupgrade(QWidget* parent) : QDialog(parent), ui(new Ui::Dialog_fwupgrade)
{
    ui->setupUi(this);
    // Made without a parent, so the destructor deletes it by hand.
    m_pProgress = new QProgressDialog;
    m_pProgress->reset();   // stops its own timer, which would show it unasked
    m_pProgress->hide();
    // Single shot and started here, so it can only fire once exec() runs the event loop, after the
    // opener has set m_strScriptFile and m_iMode.
    m_pDoIt = new QTimer(this);
    m_pDoIt->setSingleShot(true);
    connect(m_pDoIt, &QTimer::timeout, this, &Dialog_fwupgrade::do_it);
    m_pDoIt->start(CPanelTime::Ms(500));
}

Dialog_fwupgrade::~Dialog_fwupgrade()
{
    // m_pFile is non-null here only while a download is still open; the managers and timer are
    // freed by Qt as children of this dialog.
    delete m_pFile;
    delete m_pProgress;
    delete ui;
}

QString Dialog_fwupgrade::VersionOf(const QString& line)
{
    // For a line whose characters 16 to 25 are a date and 27 to 29 a version, the result is date,
    // space, version; a line shorter than 16 characters gives just " ", which do_it rejects by its
    // leading space.
    return line.mid(16, 10) + QStringLiteral(" ") + line.mid(27, 3);
}

QString Dialog_fwupgrade::LogCurrentVersion()
{
    // Both log lines and the return value cut the line at the same offsets as VersionOf.
    const QString line = LoadFWVersionFromtxt();
    qInfo().noquote() << " FW Current Date : " + line.mid(16, 10);
    qInfo().noquote() << " FW Current Ver : " + line.mid(27, 3);
    return VersionOf(line);
}

void Dialog_fwupgrade::FailAndClose(const QString& message, const QString& title)
{
    // The screen says "FW Upgrading...." and not to turn the printer off:
    // it goes before the failure is shown, so that the operator sees one
    // state, and the box's OK leads back to the screen that opened it.
    hide();
    RunPlainMessage(message.isEmpty() ? QString::fromLatin1(kFwUpgradeFailed) : message, title);
    // close() runs only after RunPlainMessage returns, so the dialog stays behind the box until
    // the operator has dismissed it.
    close();
}

void Dialog_fwupgrade::RequestFwInfo(const QString& server)
{
    // The download ends in its own update and reboot: the scripted run,
    // which would reboot first, does not start as well.
    m_pDoIt->stop();
    m_strServer = server;
    // The info manager and its finished connection are made once, so a repeat request reuses them
    // and replyFinished is never connected twice.
    if (m_pInfoManager == nullptr) {
        m_pInfoManager = new QNetworkAccessManager(this);
        connect(m_pInfoManager, &QNetworkAccessManager::finished, this, &Dialog_fwupgrade::replyFinished);
    }
    m_pInfoManager->get(QNetworkRequest(
        QUrl(QStringLiteral("http://") + server + QStringLiteral(":8000/FW/fwinfo.txt"))));
}

void Dialog_fwupgrade::replyFinished(QNetworkReply* reply)
{
    // Replies are freed with deleteLater, because this slot runs from the reply's own finished
    // signal.
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "ERROR!" << reply->errorString();
        reply->deleteLater();
        FailAndClose(QStringLiteral("Failed to download fw information!"));
        return;
    }
    qInfo().noquote() << reply->header(QNetworkRequest::ContentTypeHeader).toString();
    qInfo().noquote() << reply->header(QNetworkRequest::LastModifiedHeader).toDateTime().toString();
    qInfo().noquote() << reply->header(QNetworkRequest::ContentLengthHeader).toULongLong();
    qInfo().noquote() << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    qInfo().noquote() << reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();

    // The reply is appended, so earlier contents of the file stay ahead of it; the inner block
    // closes the file before QSettings opens the same path.
    const QString infoPath = tavo::path(QString::fromLatin1(kFwInfoFile));
    {
        QFile info(infoPath);
        if (info.open(QIODevice::Append))
            info.write(reply->readAll());
    }
    reply->deleteLater();

    QSettings ini(infoPath, QSettings::IniFormat);
    // A missing key reads as "error"; only DATE and VER are tested, and FILE goes into the package
    // path as read.
    const QString date = ini.value(QStringLiteral("FWINFO/DATE"), QStringLiteral("error")).toString();
    const QString ver = ini.value(QStringLiteral("FWINFO/VER"), QStringLiteral("error")).toString();
    const QString file = ini.value(QStringLiteral("FWINFO/FILE"), QStringLiteral("error")).toString();
    if (date == QLatin1String("error") || ver == QLatin1String("error")) {
        FailAndClose(QStringLiteral("Failed to download fw information! Error fwinfo.txt"));
        return;
    }
    LogCurrentVersion();
    qInfo().noquote() << " Server FW Current Date : " + date;
    qInfo().noquote() << " Server FW Current Ver : " + ver;
    qInfo().noquote() << " Server FW Current Ver : " + file;

    // The URL is built from m_strServer, set by RequestFwInfo, so the package comes from the host
    // that answered the info request.
    m_Url = QUrl();
    m_Url.setScheme(QStringLiteral("http"));
    m_Url.setHost(m_strServer);
    m_Url.setPort(kFwServerPort);
    m_Url.setPath(QStringLiteral("/FW/") + file);
    qInfo().noquote() << " Server FW Location : " + m_Url.toString();
    // The package request starts 500 panel ms later from the event loop, not from inside this
    // reply's slot.
    QTimer::singleShot(CPanelTime::Ms(500), this, &Dialog_fwupgrade::do_it_main);
}

void Dialog_fwupgrade::do_it_main()
{
    qInfo(" START REQUEST ");
    startRequest(m_Url);
}

void Dialog_fwupgrade::startRequest(QUrl url)
{
    qInfo("startRequest");
    const QString packagePath = tavo::path(QString::fromLatin1(kFwPackageFile));
    // An old package is removed first, so the file holds only this download.
    if (QFile::exists(packagePath))
        QFile::remove(packagePath);
    m_pFile = new QFile(packagePath);
    // On a failed open the file object is dropped at once, so m_pFile never points at an unopened
    // file.
    if (!m_pFile->open(QIODevice::WriteOnly)) {
        qWarning("Unable to save the file %s", kFwPackageFile);
        delete m_pFile;
        m_pFile = nullptr;
        FailAndClose();
        return;
    }
    m_pProgress->setWindowTitle(QStringLiteral("FW DOWNLOAD"));
    m_pProgress->setLabelText(QStringLiteral("Downloading %1.").arg(url.toString()));
    qInfo("Created Progress Dialog");
    // A fresh manager per download, parented to this dialog so Qt frees it with the dialog.
    m_pManager = new QNetworkAccessManager(this);
    // A redirect is reported, never followed: the package comes from the
    // firmware server itself or not at all.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_pReply = m_pManager->get(request);
    // m_pReply is set before these connections and signals arrive only from the event loop, so
    // each slot finds it in place.
    connect(m_pReply, &QNetworkReply::readyRead, this, &Dialog_fwupgrade::httpReadyRead);
    connect(m_pReply, &QNetworkReply::downloadProgress, this, &Dialog_fwupgrade::updateDownloadProgress);
    connect(m_pReply, &QNetworkReply::finished, this, &Dialog_fwupgrade::httpDownloadFinished);
}

void Dialog_fwupgrade::httpReadyRead()
{
    // Each chunk is written as it arrives, so the package never sits whole in memory; the null
    // checks drop chunks after the download has been torn down.
    if (m_pFile != nullptr && m_pReply != nullptr)
        m_pFile->write(m_pReply->readAll());
}

void Dialog_fwupgrade::updateDownloadProgress(qint64 bytesRead, qint64 totalBytes)
{
    // Qt reports totalBytes as -1 while the length is unknown; both values reach the progress
    // dialog as int.
    m_pProgress->setMaximum(static_cast<int>(totalBytes));
    m_pProgress->setValue(static_cast<int>(bytesRead));
}

void Dialog_fwupgrade::httpDownloadFinished()
{
    qInfo("httpDownloadFinished");
    // The file is flushed and closed before any branch, so the update script sees the whole
    // package and the failure branch can remove it.
    m_pProgress->hide();
    if (m_pFile != nullptr) {
        m_pFile->flush();
        m_pFile->close();
    }
    QNetworkReply* reply = m_pReply;
    // A failed transfer removes the partial package so it is not left in place.
    if (reply->error() != QNetworkReply::NoError) {
        qWarning("replay error");
        QFile::remove(tavo::path(QString::fromLatin1(kFwPackageFile)));
        delete m_pFile;
        m_pFile = nullptr;
        m_pReply = nullptr;
        reply->deleteLater();
        FailAndClose(QStringLiteral("Download failed: %1.").arg(reply->errorString()), QStringLiteral("HTTP"));
        return;
    }
    // With redirects set to manual, a redirect finishes without an error but carries a target;
    // that case is a failure too.
    if (!reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isNull()) {
        qWarning("Failed to download fw");
        reply->deleteLater();
        m_pReply = nullptr;
        delete m_pFile;
        m_pFile = nullptr;
        m_pManager = nullptr;
        FailAndClose();
        return;
    }
    qInfo("FINISHED FW DOWNLOAD");
    qInfo("Start FW Upgrade : /tmp/update/usb_fs_copy_cmd.sh");
    reply->deleteLater();
    m_pReply = nullptr;
    delete m_pFile;
    m_pFile = nullptr;
    // Update script first, then reboot; the sleep holds the GUI thread while the reboot takes the
    // program down, and close() is reached only if it does not.
    tavo::runProcess(QString::fromLatin1(kFwWifiUpdateScript), QStringList(), -1);
    tavo::runProcess(QStringLiteral("reboot"), QStringList(), -1);
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(120000)));
    close();
}
