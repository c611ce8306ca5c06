// The image print screen's status strip: every second the three indicators
// from the last status reply, a request for the pen's TSR value and
// temperature, and the values of the previous reply with the lowest ink level.
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

#include "ctavoprinter.h"
#include "imagedialog.h"
#include "protocol_devsub.h"
#include "ui_imagedialog.h"

namespace {

constexpr uint8_t PRINTER_STATE_READY = 1;
constexpr uint8_t PRINTER_STATE_PRINTING = 2;
constexpr uint8_t INK_STATE_NORMAL = 1;
constexpr uint8_t PAPER_STATE_NORMAL = 1;
constexpr uint8_t PAPER_STATE_NORMAL_2 = 2;

}  // namespace

int ImageDialog::imgdlg_check_printer_status()
{
    const _GetStatus2Body_ status = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
    ui->radioError->setChecked(status.PrinterState != PRINTER_STATE_READY &&
                               status.PrinterState != PRINTER_STATE_PRINTING);
    ui->radioInk->setChecked(status.InkState != INK_STATE_NORMAL);
    ui->radioPaper->setChecked(status.PaperState != PAPER_STATE_NORMAL && status.PaperState != PAPER_STATE_NORMAL_2);
    return 0;
}

void ImageDialog::gettsrtemp()
{
    const uint32_t body[4] = {DevSub_GetTsrTemp, 0, 0, 0};
    g_PtrCtrl->DevCmd(body, sizeof body);
}

void ImageDialog::slot_StatusCheckTimer()
{
    imgdlg_check_printer_status();
    gettsrtemp();
    // The reply to this request comes later: the line shows the previous one.
    const uint32_t tsr = static_cast<uint32_t>(g_PtrCtrl->Mirror(&CTavoMirror::m_iPenTsr));
    const uint32_t temp = static_cast<uint32_t>(g_PtrCtrl->Mirror(&CTavoMirror::m_iPenTemp));
    const _GetStatus2Body_ status = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
    const uint32_t ink = *std::min_element(std::begin(status.InkPercent), std::end(status.InkPercent));
    ui->lblCheckInfo->setText(QStringLiteral("TSR:%1\r\nTEMP:%2\r\n").arg(tsr).arg(temp) +
                              QStringLiteral("INK:%1").arg(ink));
    findChild<QTimer*>(QStringLiteral("statusTimer"))->start();
}
