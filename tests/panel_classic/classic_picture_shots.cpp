// Helpers of scripts/screenshot-panel.sh --classic for appUkt's picture path,
// under the TAVOLIN_ROOT the script gives:
//   classic_picture_shots make-pdf LOGICAL PAGES
//       a PDF of PAGES A4 pages, each with a frame and a square that shows
//       which page it is
//   classic_picture_shots image-dialog OUT.png NAME...
//       the image print screen (which no screen of appUkt opens), each NAME
//       loaded from the first USB stick through its Load button and the file
//       explorer (a PDF's second page), slot 1 checked, after a status refresh of a healthy
//       printer; the screen drawn into OUT.png
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <cstring>

#include "content_files.h"
#include "ctavoprinter.h"
#include "imagedialog.h"
#include "screen_check.h"

namespace {

int ShootImageDialog(const QString& out, const QStringList& names)
{
    CTavoPrinter link;   // no write callback: nothing is sent
    g_PtrCtrl = &link;
    link.EditMirror([](CTavoMirror& m) {
        m.m_StatusReply.PrinterState = 1;
        m.m_StatusReply.InkState = 1;
        m.m_StatusReply.PaperState = 1;
        m.m_PrinterSettings.Quality = PS_QUALITY_HIGH;
    });
    ImageDialog screen;
    screen.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    screen.move(0, 0);
    screen.show();
    QPushButton* load = screen.findChild<QPushButton*>(QStringLiteral("BtnLoadImage"));
    // A PDF's chooser: its second page.
    auto second = [](page_select_dialog* chooser) {
        chooser->findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
        chooser->findChild<QPushButton*>(QStringLiteral("pushButton_3"))->click();
    };
    for (const QString& name : names) {
        const bool pdf = name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
        if (!LoadThroughExplorer(load, name, 2, pdf ? std::function<void(page_select_dialog*)>(second) : nullptr)) {
            std::fprintf(stderr, "classic_picture_shots: %s not loaded\n", qPrintable(name));
            return 1;
        }
    }
    screen.findChild<QCheckBox*>(QStringLiteral("checkBox_1"))->setChecked(true);
    // The first status refresh comes a second after construction.
    QRadioButton* paper = screen.findChild<QRadioButton*>(QStringLiteral("radioPaper"));
    paper->setChecked(true);
    if (!WaitUntil([paper] { return !paper->isChecked(); }, 10000))
        return 1;
    const bool fits = ReportScreenFaults(QFileInfo(out).fileName(), {&screen});
    return screen.grab().save(out) && fits ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "make-pdf") == 0)
        return WritePdf(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt()) ? 0 : 1;
    if (argc >= 4 && std::strcmp(argv[1], "image-dialog") == 0) {
        QStringList names;
        for (int i = 3; i < argc; ++i)
            names << QString::fromLocal8Bit(argv[i]);
        return ShootImageDialog(QString::fromLocal8Bit(argv[2]), names);
    }
    std::fprintf(stderr, "usage: classic_picture_shots make-pdf LOGICAL PAGES | image-dialog OUT.png NAME...\n");
    return 2;
}
