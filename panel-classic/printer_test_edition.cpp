// The hub as the older panel build has it: no factory copy, no print command
// tests and no nozzle pattern (their controls leave the shared form), the
// tablet edition on the Quillo button, the older alignment dialog, and a
// quality print of the four test pictures as they are.
#include "printer_test.h"

#include <QImage>

#include "ctavoprinter.h"
#include "message_box.h"
#include "tavo_path.h"
#include "ui_printer_test.h"

// ---- form and editions -----------------------------------------------------------------

void printer_test::AdaptFormToBuild()
{
    // Deleted before any slot can reach them; the group takes PreHeat and
    // Print with it.
    delete ui->btSaveFactory;
    ui->btSaveFactory = nullptr;
    delete ui->groupBox_6;
    ui->groupBox_6 = nullptr;
    ui->btnStartDoc = nullptr;
    ui->btnPrint = nullptr;
    delete ui->btnNozzleTest;
    ui->btnNozzleTest = nullptr;
    ui->btn_TestEditorStart->setGeometry(610, 400, 181, 61);
    ui->btnVendor_Quillo->setText(tr("VENDOR\nTablet"));
}

void printer_test::on_btnVendor_Quillo_clicked()
{
    SetVendor(1, 0);
}

// ---- quality print --------------------------------------------------------------------
// The four test pictures, each as one page with the printer's current
// settings: no settings are changed, no alignment mode is switched and
// nothing is drawn on them.

namespace {

const char* const kQualityImages[] = {"/home/root/test_head.bmp", "/home/root/test_image1.jpg",
                                      "/home/root/test_image2.jpg", "/home/root/test_image3.jpg"};

void ShowMessage(const QString& text)
{
    RunPlainMessage(text);
}

}  // namespace

void printer_test::on_btn_QualityPrint_clicked()
{
    for (const char* logical : kQualityImages) {
        const QImage picture(tavo::path(QString::fromLatin1(logical)));
        if (picture.isNull()) {
            // The pages already sent stay sent.
            qWarning("[APP][WARN]%s: can not load %s", "on_btn_QualityPrint_clicked", logical);
            ShowMessage(QStringLiteral("Failed to load image!"));
            return;
        }
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->PrintImageSimple(picture.convertToFormat(QImage::Format_RGB888));
    }
    ShowMessage(QStringLiteral("4장 인쇄가 되면 테스트 종료 입니다!"));
}
