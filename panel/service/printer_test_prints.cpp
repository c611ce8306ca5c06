// Head cleaning, the start of a document, the ballot print and the nozzle
// pattern of the factory test hub.
#include "printer_test.h"

#include <QImage>
#include <QThread>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "protocol_devsub.h"
#include "tavo_path.h"

namespace {

const char* const kBallotImages[] = {"/home/root/download/ballot_image.jpg",
                                     "/home/root/download/ballot_image2.jpg"};
// The print server ends the document after the pictures have reached it.
constexpr int BALLOT_END_WAIT_MS = 20000;
constexpr int32_t NOZZLE_PATTERN_TYPE = 1;

}  // namespace

void printer_test::on_btnHeadCleaning_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->HeadCleaning();
}

void printer_test::on_btnStartDoc_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->StartDoc();
    qInfo("[APP][INFO]%s: Print StartDoc Send...!", "on_btnStartDoc_clicked");
}

void printer_test::on_btnPrint_clicked()
{
    for (const char* logical : kBallotImages) {
        const QImage picture = QImage(tavo::path(QString::fromLatin1(logical))).convertToFormat(QImage::Format_RGB888);
        // An empty page would be refused by the print server and leave the
        // document without its page; the picture is named instead.
        if (picture.isNull()) {
            qWarning("[APP][WARN]%s: can not load %s, not sent", "on_btnPrint_clicked", logical);
            continue;
        }
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->PrintImageSimple(picture);
    }
    qInfo("[APP][INFO]%s: Image send finished!", "on_btnPrint_clicked");
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(BALLOT_END_WAIT_MS)));
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->EndDoc();
    qInfo("[APP][INFO]%s: End Doc!", "on_btnPrint_clicked");
}

void printer_test::on_btnNozzleTest_clicked()
{
    SendDevSub(DevSub_NozzlePatternPrint, NOZZLE_PATTERN_TYPE);
}
