// demo_screen_shots: draws the pharmacy label demo and the price tag demo
// after the scanner has typed "vorel test image 3", and the ID card dialog
// after a code, on the display, and saves each whole screen as a PNG in
// OUT_DIR. The demo data are read from the working directory; the printer
// link has no peer, so the grabbed prints go nowhere.
//
//   demo_screen_shots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QFileInfo>

#include <cstdio>

#include "ctavoprinter.h"
#include "idcarddialog.h"
#include "pharmacydialog.h"
#include "pricetagdialog.h"
#include "screen_check.h"

namespace {

void Settle()
{
    for (int i = 0; i < 30; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

bool Save(const QString& file)
{
    Settle();
    const bool fits = ReportScreenFaults(QFileInfo(file).fileName());
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file, "PNG");
    std::fprintf(stderr, "demo_screen_shots: %s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    return saved && fits;
}

bool Show(QDialog& dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    dialog.move(0, 0);
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowExposed(&dialog);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: demo_screen_shots OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    CTavoPrinter link;
    g_PtrCtrl = &link;
    link.EditMirror([](CTavoMirror& m) { m.m_StatusReply.PrinterState = 1; });
    bool ok = true;
    {
        PharmacyDialog d;
        ok &= Show(d);
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        QTest::keyClicks(edit, QStringLiteral("vorel test image 3"));
        QTest::keyClick(edit, Qt::Key_Return);
        ok &= Save(out.filePath("panel-demo-pharmacy.png"));
    }
    {
        pricetagdialog d;
        ok &= Show(d);
        QTest::keyClicks(&d, QStringLiteral("vorel test image 3"));
        QTest::keyClick(&d, Qt::Key_Return);
        ok &= Save(out.filePath("panel-demo-pricetag.png"));
    }
    {
        QPixmap photo(240, 320);
        photo.fill(QColor(0xc8, 0xd4, 0xe2));
        {
            QPainter p(&photo);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x5a, 0x6e, 0x8c));
            p.drawEllipse(QPointF(120, 120), 55, 65);
            p.drawEllipse(QRectF(30, 200, 180, 200));
        }
        idcarddialog d(photo, QStringLiteral("vorel test image 5"));
        ok &= Show(d);
        d.setStartPrinter(1);
        ok &= Save(out.filePath("panel-demo-idcard.png"));
    }
    g_PtrCtrl = nullptr;
    return ok ? 0 : 1;
}
