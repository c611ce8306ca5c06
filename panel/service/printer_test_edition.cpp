// What the two panel programs do differently in the hub: controls of the
// shared form that a build lacks, the edition pair of the Quillo button and
// the quality print. The older panel build replaces this one file; the
// alignment dialog the hub opens is in printer_test_alignment.cpp.
#include "printer_test.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include "ctavoprinter.h"
#include "message_box.h"
#include "settings_app.h"
#include "tavo_path.h"

// ---- form and editions -----------------------------------------------------------------

void printer_test::AdaptFormToBuild() {}

void printer_test::on_btnVendor_Quillo_clicked()
{
    SetVendor(0, 3);
}

// ---- quality print --------------------------------------------------------------------
// The head picture with the serial number and three test pictures, each cut
// off on continuous media in the alignment print mode; the printer settings
// are put back afterwards.

namespace {

const char kHeadImage[] = "/home/root/test_head.bmp";
const char* const kTestImages[] = {"/home/root/test_image1.jpg", "/home/root/test_image2.jpg",
                                   "/home/root/test_image3.jpg"};
constexpr int SERIAL_FONT_POINTS = 12;

QImage LoadRgb(const char* logical)
{
    return QImage(tavo::path(QString::fromLatin1(logical))).convertToFormat(QImage::Format_RGB888);
}

void ShowMessage(const QString& text)
{
    RunPlainMessage(text);
}

void SetAlign(uint32_t on)
{
    _AlignModeConfig_ config{};
    config.AlignMode = on;
    g_PtrCtrl->SetAlignMode(config);
}

// Sends every picture; false at the first that cannot be loaded.
bool SendQualityPages()
{
    QImage head = LoadRgb(kHeadImage);
    if (head.isNull())
        return false;
    QPainter painter;
    if (painter.begin(&head)) {
        painter.setPen(Qt::black);
        painter.setFont(QFont(QStringLiteral("Times"), SERIAL_FONT_POINTS, QFont::Bold, false));
        painter.drawText(head.rect(), Qt::AlignCenter, g_AppConfig.SerialText());
        painter.end();
    }
    g_PtrCtrl->PrintImageSimple(head);
    for (const char* logical : kTestImages) {
        const QImage picture = LoadRgb(logical);
        if (picture.isNull())
            return false;
        g_PtrCtrl->PrintImageSimple(picture);
    }
    return true;
}

}  // namespace

void printer_test::on_btn_QualityPrint_clicked()
{
    if (g_PtrCtrl == nullptr)
        return;
    _Printer_Settings_ kept{};
    _Printer_Settings_ changed{};
    g_PtrCtrl->EditMirror([&](CTavoMirror& mirror) {
        kept = mirror.m_PrinterSettings;
        mirror.m_PrinterSettings.CutOption = PS_CUT_EVERY_PAGE;
        mirror.m_PrinterSettings.MediaType = 0;   // continuous
        mirror.m_PrinterSettings.AutoRotation = 0;
        changed = mirror.m_PrinterSettings;
    });
    g_PtrCtrl->SetPrinterSettings(&changed);
    SetAlign(1);

    if (SendQualityPages())
        ShowMessage(QStringLiteral("4장 인쇄가 되면 테스트 종료 입니다!"));
    else
        ShowMessage(QStringLiteral("Failed to load image!"));

    // Only the three bytes this print changed go back: a reply that came
    // meanwhile keeps the rest of what it brought.
    _Printer_Settings_ restored{};
    g_PtrCtrl->EditMirror([&](CTavoMirror& mirror) {
        mirror.m_PrinterSettings.CutOption = kept.CutOption;
        mirror.m_PrinterSettings.MediaType = kept.MediaType;
        mirror.m_PrinterSettings.AutoRotation = kept.AutoRotation;
        restored = mirror.m_PrinterSettings;
    });
    g_PtrCtrl->SetPrinterSettings(&restored);
    SetAlign(0);
}
