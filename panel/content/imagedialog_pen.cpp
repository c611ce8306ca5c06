// The image print screen's pen line: each status tick asks for the pen's TSR
// value and temperature and shows those of the previous reply with the lowest
// ink level.
#include <QLabel>

#include <algorithm>

#include "ctavoprinter.h"
#include "imagedialog.h"
#include "protocol_devsub.h"
#include "ui_imagedialog.h"

void ImageDialog::gettsrtemp()
{
    const uint32_t body[4] = {DevSub_GetTsrTemp, 0, 0, 0};
    g_PtrCtrl->DevCmd(body, sizeof body);
}

void ImageDialog::ShowPenValues()
{
    gettsrtemp();
    // The reply to this request comes later: the line shows the previous one.
    // Until a first reply has come there are no values to show (the mirror's
    // zeros are not the pen's).
    QString pen = QStringLiteral("TSR:--\r\nTEMP:--\r\n");
    if (g_PtrCtrl->ReplyCount(DevSub_GetTsrTemp) != 0) {
        const uint32_t tsr = static_cast<uint32_t>(g_PtrCtrl->Mirror(&CTavoMirror::m_iPenTsr));
        const uint32_t temp = static_cast<uint32_t>(g_PtrCtrl->Mirror(&CTavoMirror::m_iPenTemp));
        pen = QStringLiteral("TSR:%1\r\nTEMP:%2\r\n").arg(tsr).arg(temp);
    }
    const _GetStatus2Body_ status = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
    const uint32_t ink = *std::min_element(std::begin(status.InkPercent), std::end(status.InkPercent));
    ui->lblCheckInfo->setText(pen + QStringLiteral("INK:%1").arg(ink));
}
