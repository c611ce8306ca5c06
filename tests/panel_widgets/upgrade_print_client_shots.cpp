// upgrade_print_client_shots: draws the firmware upgrade dialog, its failure
// box, and the WebSocket print client after an image came from a scripted peer (port
// 8080), and saves each whole screen as a PNG in OUT_DIR. Needs TAVOLIN_ROOT:
// the upgrade dialog's run only records "reboot" there. No printer link
// exists, so the image is shown and not printed.
//
//   upgrade_print_client_shots OUT_DIR
#include <QApplication>
#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QFileInfo>

#include <cstdio>
#include <functional>

#include "dialog_fwupgrade.h"
#include "scripted_ws_peer.h"
#include "tavo_path.h"
#include "websocketdialog.h"
#include "screen_check.h"

namespace {

// Saves the whole screen once the last changes are painted, after the screen check.
bool Grab(const QString& file)
{
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const bool fits = ReportScreenFaults(QFileInfo(file).fileName());
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file, "PNG");
    std::fprintf(stderr, "upgrade_print_client_shots: %s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    return saved && fits;
}

bool Shot(QWidget& w, const QString& file, const std::function<bool()>& ready = [] { return true; })
{
    w.show();
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > 20000) {
            std::fprintf(stderr, "upgrade_print_client_shots: %s never got ready\n", qPrintable(file));
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const bool saved = Grab(file);
    w.hide();
    return saved;
}

QByteArray LabelJpeg()
{
    QImage image(600, 400, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 6));
    p.drawRect(20, 20, 560, 360);
    p.fillRect(60, 60, 200, 200, QColor(220, 60, 50));
    p.fillRect(300, 60, 240, 90, QColor(40, 140, 210));
    p.setFont(QFont(QStringLiteral("Sans"), 40, QFont::Bold));
    p.drawText(QRect(280, 180, 300, 180), Qt::AlignCenter, QStringLiteral("Label 42"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

QByteArray Message(int num, int total, const QByteArray& bytes)
{
    QJsonObject o;
    o["imageNum"] = num;
    o["imageTotalNum"] = total;
    o["printId"] = "order-42";
    o["imageName"] = "label.jpg";
    o["image"] = QString::fromLatin1(bytes.toBase64());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || tavo::root().isEmpty()) {
        std::fprintf(stderr, "usage: TAVOLIN_ROOT=DIR upgrade_print_client_shots OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    {
        // As the operator sees it while the run goes. Its run, half a second
        // after construction, is held back: on a busy machine it would come
        // before the grab and end in the failure box below.
        Dialog_fwupgrade d(nullptr);
        d.m_iMode = FWUPGRADE_MODE_STICK_SCRIPT;
        for (QTimer* t : d.findChildren<QTimer*>())
            t->stop();
        ok &= Shot(d, out.filePath("panel-dialog-fwupgrade.png"));
    }
    {
        // A run that fails (a folder stands where the archive is opened): the
        // failure box over the screen the dialog came from, shot and answered.
        QWidget backdrop;
        backdrop.setStyleSheet(QStringLiteral("background-color: rgb(70, 78, 90);"));
        backdrop.setGeometry(0, 0, 1024, 600);
        backdrop.show();
        QDir().mkpath(tavo::path(QString::fromLatin1(kFwUpgradeArchive)));
        Dialog_fwupgrade d(nullptr);
        d.m_iMode = FWUPGRADE_MODE_STICK_SCRIPT;
        const QString file = out.filePath("panel-dialog-fwupgrade-failed.png");
        bool answered = false;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || answered)
                return;
            answered = true;
            ok &= Grab(file);
            box->button(QMessageBox::Ok)->click();
        });
        answer.start();
        d.exec();
        QDir().rmdir(tavo::path(QString::fromLatin1(kFwUpgradeArchive)));
        ok &= answered;
    }
    {
        CScriptedWsPeer peer;
        if (!peer.Listen()) {
            std::fprintf(stderr, "upgrade_print_client_shots: port 8080 is taken\n");
            return 1;
        }
        WebSocketDialog d(nullptr);
        const QByteArray jpeg = LabelJpeg();
        const int half = jpeg.size() / 2;
        peer.Send(CScriptedWsPeer::Frame(0x1, Message(1, 2, jpeg.left(half))));
        peer.Send(CScriptedWsPeer::Frame(0x1, Message(2, 2, jpeg.mid(half))));
        auto* info = d.findChild<QTextEdit*>(QStringLiteral("infoWindow"));
        ok &= Shot(d, out.filePath("panel-dialog-websocket.png"),
                   [&] { return info->toPlainText().contains(QStringLiteral("image rcv end")); });
    }
    return ok ? 0 : 1;
}
