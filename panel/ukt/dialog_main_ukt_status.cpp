// The Ukt screen's status strip and operator buttons.

#include <algorithm>
#include <cmath>
#include <utility>

#include "caption_fit.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "picture_captions.h"
#include "message_box.h"
#include "ui_dialog_main_ukt.h"

namespace {

// Printer states from the status reply that this file tests. Printing disables the paper buttons,
// and error replaces the state word with the error text.
constexpr int PRINTER_STATE_PRINTING = 2;
constexpr int PRINTER_STATE_ERROR = 4;
constexpr int INK_STATE_NORMAL = 1;
// The error bit that pauses the job, but only when the previous reply's state was printing.
constexpr uint32_t ERROR_INK_EMPTY = 0x400;

// Longer error texts are cut to their first 50 characters and "...".
constexpr int ERROR_TEXT_MAX = 53;
// A 54-character error becomes its first 50 characters and "...", 53 in all, so a cut text stays
// at the limit.
constexpr int ERROR_TEXT_KEEP = 50;

// Below these levels (percent) the ink word warns.
constexpr float INK_LEVEL_EMPTY = 1.0f;
// Checked against the lowest of the three colours. A level of 0 is no ink, 14 is low ink, and 15
// shows only the black percentage.
constexpr float INK_LEVEL_LOW = 15.0f;

// The feed-and-cut button pairs the larger amount with the cut mode. The plain feed button pairs
// the smaller amount with the feed mode.
constexpr int FEED_AMOUNT = 1000;
constexpr int FEED_AND_CUT_AMOUNT = 5000;
constexpr int FEED_MODE_FEED = 0;
constexpr int FEED_MODE_CUT = 1;
// The install-ink button chooses between these by m_bUncapOnInstallInk: set sends 0, clear sends
// 1.
constexpr int CARTRIDGE_UNCAP = 0;
constexpr int CARTRIDGE_CAP = 1;

// Style sheets and rich-text templates for the ink word and percentage. QString::arg fills each
// %1.
const char kRedText[] = "* {color: rgb(239, 41, 41);}";
const char kBlackText[] = "* {color: rgb(0, 0, 0);}";
const char kRedWord[] = "<font color:red>%1</font>";
const char kRedPercent[] = "<font color:red> %1% </font>";
const char kBlackPercent[] = "<font color:black> %1% </font>";

// The text before QPushButton::pressed gives the normal picture, and the text after it gives the
// pressed one. Paused shows play pictures; running shows pause pictures.
const char kPausedStyle[] =
    "background:transparent; background-image: url(:/img_ukt/PLAY_S.png)\n}\nQPushButton::pressed  {\n"
    "    background:transparent; background-image: url(:/img_ukt/PLAY.png)";
const char kRunningStyle[] =
    "background:transparent; background-image: url(:/resimg/PAUSE.png)\n}\nQPushButton::pressed  {\n"
    "    background:transparent; background-image: url(:/resimg/PAUSE_S.png)";

const char kMessageText[] = "<font size = 15>%1 </font>";

// An ink word of the text table in the label's rich text: the table's line
// breaks ("ENCRE\nFAIBLE") would run together there.
QString InkWord(GuiStrId id)
{
    return CUILanguage::get_gui_str(id).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

}  // namespace

// Does nothing without a screen instance or a body. The reply is handed to TakeStatusReply first,
// and the error text and lost copies then come from m_StatusBody, not from body.
void dialog_main_ukt::update_printer_status(const _GetStatus2Body_* body)
{
    if (g_ukt_me == nullptr || body == nullptr)
        return;
    TakeStatusReply(*body);
    const int state = body->PrinterState;

    ui->lbl_PaperStatus->setText(CUILanguage::get_gui_str(GUI_STR_MEDIA) + QLatin1Char(' ') +
                                 CUILanguage::get_paper_sts_str(body->PaperState));

    if (state == PRINTER_STATE_ERROR) {
        QString error = CUILanguage::get_error_code_str(m_StatusBody.ErrorBits);
        if (error.size() > ERROR_TEXT_MAX)
            error = error.left(ERROR_TEXT_KEEP) + QStringLiteral("...");
        // The lost copies are what the operator must clear: never cut off.
        if (m_StatusBody.ErrorBits & STATUS_ERR_COPIES_LOST)
            error += QLatin1Char(' ') + CUILanguage::get_caption_str(CAPTION_COPIES_LOST).arg(m_StatusBody.LostCopies);
        ui->lbl_PrinterStatus->setText(CUILanguage::get_gui_str(GUI_STR_PRINTER) + QLatin1Char(' ') + error);
        // The pen ran dry during a print: hold the job so that the rest of
        // it is not printed without ink. Once only: the next reply's previous
        // state is the error.
        if (goldprintersts == PRINTER_STATE_PRINTING && (m_StatusBody.ErrorBits & ERROR_INK_EMPTY) != 0) {
            qInfo("[RIR][INFO]%s: PRINTING -> INK EMPTY -> PAUSING!!", "update_printer_status");
            // on_btnPause_clicked toggles the pause, so calling it while already paused would
            // resume the job instead.
            if (g_PtrCtrl->PausedFlag == 0)
                on_btnPause_clicked();
        }
    } else {
        ui->lbl_PrinterStatus->setText(CUILanguage::get_gui_str(GUI_STR_PRINTER) + QLatin1Char(' ') +
                                       CUILanguage::get_printer_sts_str(static_cast<unsigned int>(state)));
    }

    // Runs after both texts are set, so each caption is fitted to its final text.
    FitCaption(ui->lbl_PaperStatus);
    FitCaption(ui->lbl_PrinterStatus);

    const bool printing = state == PRINTER_STATE_PRINTING;
    // Only the printing state disables these buttons. An error or any other state leaves them
    // enabled.
    for (QPushButton* button : {ui->btnFeed, ui->btnCutPaper, ui->btFeed_Cut, ui->btnPaperAlign, ui->btnEjectPaper})
        button->setEnabled(!printing);

    // Stored only after the error branch has read it. Storing it earlier would hide the
    // printing-to-error change that triggers the pause.
    goldprintersts = state;
    ShowInkLevel(*body);
}

// Each call restyles the three bars and rewrites both ink labels. If the ink state is not normal,
// the level stays 0 and top stays 1.00, which shows as no ink.
void dialog_main_ukt::ShowInkLevel(const _GetStatus2Body_& body)
{
    // All three bars show the lowest colour: the pen is changed as a whole.
    float level = 0.0f;
    float top = 1.0f;
    if (body.InkState == INK_STATE_NORMAL) {
        level = std::min({static_cast<float>(body.InkPercent[0]), static_cast<float>(body.InkPercent[1]),
                          static_cast<float>(body.InkPercent[2])});
        const float fraction = level / 100.0f;
        // For example, percentages 80, 40 and 60 give a level of 40, a fraction of 0.4 and a top
        // of 0.60. A level above 100 gives a top of 0.
        top = fraction > 1.0f ? 0.0f : 1.0f - fraction;
    }
    const QString topText = QString::number(static_cast<double>(top), 'f', 2);
    const std::pair<QLabel*, const char*> bars[] = {{ui->lblC, "cyan"}, {ui->lblM, "magenta"}, {ui->lblY, "yellow"}};
    for (const auto& bar : bars) {
        bar.first->setStyleSheet(InkBarStyle(topText, bar.second));
        bar.first->setText(QString());
    }

    // Rounded up before display, so any fractional level shows the next whole percentage.
    const qint64 percent = static_cast<qint64>(std::ceil(level));
    if (level < INK_LEVEL_EMPTY) {
        ui->lblInk_sts->setStyleSheet(QString::fromLatin1(kRedText));
        ui->lblInk->setStyleSheet(QString::fromLatin1(kRedText));
        ui->lblInk_sts->setText(QString::fromLatin1(kRedWord).arg(InkWord(GUI_STR_NO_INK)));
        ui->lblInk->setText(QString::fromLatin1(kRedPercent).arg(percent));
    } else if (level < INK_LEVEL_LOW) {
        ui->lblInk_sts->setStyleSheet(QString::fromLatin1(kRedText));
        ui->lblInk_sts->setText(QString::fromLatin1(kRedWord).arg(InkWord(GUI_STR_LOW_INK)));
        ui->lblInk->setText(QString::fromLatin1(kBlackPercent).arg(percent));
    } else {
        ui->lblInk->setStyleSheet(QString::fromLatin1(kBlackText));
        ui->lblInk->setText(QString::fromLatin1(kBlackPercent).arg(percent));
        ui->lblInk_sts->setText(QString());
    }
}

// ---- operator buttons ----------------------------------------------------------------
// None asks for confirmation; the print server refuses what it cannot do.

void dialog_main_ukt::on_btnCheckPrinter_clicked()
{
    g_PtrCtrl->RecoverStatus();
}

void dialog_main_ukt::on_btnFeed_clicked()
{
    g_PtrCtrl->FeedPaper(FEED_AMOUNT, FEED_MODE_FEED);
}

void dialog_main_ukt::on_btnEjectPaper_clicked()
{
    g_PtrCtrl->EjectPaper();
}

void dialog_main_ukt::on_btnCutPaper_clicked()
{
    g_PtrCtrl->CutPaper();
}

void dialog_main_ukt::on_btnInstallInk_clicked()
{
    g_PtrCtrl->CartridgeChange(m_bUncapOnInstallInk ? CARTRIDGE_UNCAP : CARTRIDGE_CAP);
}

void dialog_main_ukt::on_btnPaperAlign_clicked()
{
    g_PtrCtrl->AlignPaper();
}

void dialog_main_ukt::on_btnStopPrinting_clicked()
{
    g_PtrCtrl->StopPrinting();
}

void dialog_main_ukt::on_btFeed_Cut_clicked()
{
    g_PtrCtrl->FeedPaper(FEED_AND_CUT_AMOUNT, FEED_MODE_CUT);
}

void dialog_main_ukt::on_btnPause_clicked()
{
    // Asks for the opposite of the current PausedFlag. The style and caption then follow the flag
    // as read after the call.
    g_PtrCtrl->DoPausePrinting(g_PtrCtrl->PausedFlag != 0 ? 0 : 1);
    ui->btnPause->setStyleSheet(QString::fromLatin1(g_PtrCtrl->PausedFlag != 0 ? kPausedStyle : kRunningStyle));
    ShowPauseCaption();
}

void dialog_main_ukt::ShowPauseCaption()
{
    // Without g_PtrCtrl the caption shows the pause word.
    const bool paused = g_PtrCtrl != nullptr && g_PtrCtrl->PausedFlag != 0;
    SetPictureCaption(ui->btnPause, paused ? CAPTION_RESUME : CAPTION_PAUSE, PICTURE_WORD_BELOW_SYMBOL);
}

void dialog_main_ukt::on_btnHeadCleaning_clicked()
{
    const int state = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState;
    // Cleaning is asked for only from the ready or printing state of the link's last status reply.
    // The wait mode is set before the request.
    if (state == PRINTER_STATE_READY || state == PRINTER_STATE_PRINTING) {
        m_iWaitMode = UKT_WAIT_HEAD_CLEANING;
        g_PtrCtrl->HeadCleaning();
        return;
    }
    // Any other state leaves the wait mode unchanged and shows the message instead.
    RunStyledMessage(QString::fromLatin1(kMessageText).arg(CUILanguage::get_gui_str(GUI_STR_MSG_FIRST)));
}
