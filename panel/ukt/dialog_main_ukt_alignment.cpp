// The Ukt screen's alignment tab: the mechanism positions that decide where
// the pen starts firing on a label and how the paper moves (print start, the
// two firing offsets, feed per swath, load and cut position), their factory
// defaults, and the two-page alignment pattern.
//
// Nothing here waits for the print server: Save and the pattern print
// disable the pattern button and arm a timer (WaitPrintTimer) that puts the
// auto rotation and the align mode back.
#include <QImage>
#include <QTimer>

#include "cpaneltime.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "message_box.h"
#include "factory_records.h"
#include "numkeydialog.h"
#include "protocol_devsub.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "ui_dialog_main_ukt.h"
#include "ukt_pad_entry.h"

namespace {

constexpr int ALIGN_OFFSET_MAX = 500;     // start, left, right, right cut margin
constexpr int LOAD_POS_MIN = 600;
constexpr int LOAD_POS_MAX = 1000;
constexpr int CUT_POS_MAX = 2000;
constexpr int FEED_MAX = 1500;
constexpr int FEED_FALLBACK = 530;        // a feed out of range is the usual one, not the limit

constexpr qint64 SAVE_WAIT_MS = 5000;
constexpr qint64 PATTERN_WAIT_MS = 9000;

constexpr int GUI_STR_CANNOT_PRINT_ALIGNMENT = 64;
constexpr int PRINTER_STATE_PRINTING = 2;

// Built-in factory positions, used when the factory file cannot be read.
constexpr _factory_setting_file_ kBuiltInFactory = {
    FACTORY_SETTING_VERSION, FACTORY_SETTING_SIZE, 0, 0, 0, 130, 820, 1220, 530};


// The two pattern pages: on gap or black-mark media the label-sized pair.
const char* const kPatternFiles[2][2] = {
    {"/home/root/AlignTestFirst.bmp", "/home/root/AlignTestFirstLabel.bmp"},
    {"/home/root/AlignTestSecond.bmp", "/home/root/AlignTestSecondLabel.bmp"},
};

// Start, left, right and right cut margin: 0 shows as "0"; above 500, or
// negative, is 500; anything else stays as typed.
int ClampAlignOffset(QLineEdit* field)
{
    int value = UktPadValue(field);
    if (value == 0) {
        UktPadShow(field, 0);
    } else if (UktPadAbove(value, ALIGN_OFFSET_MAX)) {
        value = ALIGN_OFFSET_MAX;
        UktPadSettle(field, value, 0, ALIGN_OFFSET_MAX);
    }
    return value;
}

// The settings-store words of sub-command 27, in its order.
void FillPrintPositions(int32_t (&body)[8], const settings_app& s)
{
    body[0] = DevSub_SetPrintPos;
    body[1] = s.m_iLeftFsPos;
    body[2] = s.m_iRightFsPos;
    body[3] = s.m_iStartPrintingPos;
    body[4] = s.m_iRightCutMargin;
    body[5] = s.m_LoadPos_offset;
    body[6] = s.m_iCutPos;
    body[7] = s.m_iFeedAmount;
}

void ShowUnsigned(QLineEdit* field, int value)
{
    field->setText(QString::number(static_cast<uint32_t>(value)));
}

}  // namespace

void dialog_main_ukt::ConnectAlignmentTab()
{
    connect(ui->edtStartPos, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_align_startpos);
    connect(ui->lblRight, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_align_right);
    connect(ui->lblLeft, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_align_left);
    connect(ui->edtFeedAmount, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_align_feedamount);
    connect(ui->edtLoadPos, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_align_loadpos);
    connect(ui->edtCutPos, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_align_cutpos);
}

void dialog_main_ukt::RefreshAlignmentTab()
{
    QLabel* const captions[] = {ui->lblPrintStart, ui->lblLeftOffset,       ui->lblRightOffset,
                                ui->lblFeedLength, ui->lblVerticalBaseline, ui->lblCutPosition};
    for (unsigned int k = 0; k < sizeof captions / sizeof captions[0]; ++k)
        captions[k]->setText(CUILanguage::get_gui_str(GUI_STR_ALIGN_PRINT_START + k));
    ui->btnPrintAlign->setEnabled(true);
    // While a wait of this tab is pending the mirror may hold the pattern's
    // rotation 0: the rotation to restore is the one remembered before it.
    if (m_iAlignWaitsPending == 0)
        m_iSavedAutoRotation = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).AutoRotation;
    // "(2) LEFT Offset" is lblRight and holds RIGHTFSPOS; "(3) RIGHT Offset"
    // is lblLeft and holds LEFTFSPOS.
    ShowUnsigned(ui->lblLeft, g_AppConfig.m_iLeftFsPos);
    ShowUnsigned(ui->lblRight, g_AppConfig.m_iRightFsPos);
    ShowUnsigned(ui->edtStartPos, g_AppConfig.m_iStartPrintingPos);
    ShowUnsigned(ui->edtRightMargin, g_AppConfig.m_iRightCutMargin);
    ShowUnsigned(ui->edtLoadPos, g_AppConfig.m_LoadPos_offset);
    ShowUnsigned(ui->edtCutPos, g_AppConfig.m_iCutPos);
    ShowUnsigned(ui->edtFeedAmount, g_AppConfig.m_iFeedAmount);
}

void dialog_main_ukt::SendStoredAlignment()
{
    qInfo("[RIR][INFO]%s:  FeedAmount = %d, LoadPos = %d", "on_tabWidget_currentChanged", g_AppConfig.m_iFeedAmount,
          g_AppConfig.m_LoadPos_offset);
    int32_t body[8];
    FillPrintPositions(body, g_AppConfig);
    g_PtrCtrl->DevCmd(body, sizeof body);
}

void dialog_main_ukt::ArmAlignWait(qint64 ms)
{
    ui->btnPrintAlign->setEnabled(false);
    ++m_iAlignWaitsPending;
    QTimer::singleShot(CPanelTime::Ms(ms), this, &dialog_main_ukt::AlignWaitTimerFired);
}

// The wait this tab armed ends as an alignment wait, also after a head
// cleaning asked for meanwhile: its branch would leave align mode on.
void dialog_main_ukt::AlignWaitTimerFired()
{
    --m_iAlignWaitsPending;
    EndAlignWait();
}

// ---- the editors ---------------------------------------------------------------------

void dialog_main_ukt::run_keyboard_align_left()
{
    EditOnPad(ui->lblLeft);
    qInfo("[APP][INFO]%s: Set Left Alignment Value = %d\n", "run_keyboard_align_left", ClampAlignOffset(ui->lblLeft));
}

void dialog_main_ukt::run_keyboard_align_right()
{
    EditOnPad(ui->lblRight);
    qDebug("Set Right Alignment Value = %d\n", ClampAlignOffset(ui->lblRight));
}

void dialog_main_ukt::run_keyboard_align_startpos()
{
    EditOnPad(ui->edtStartPos);
    qInfo("[APP][INFO]%s: Set Start Printing Position = %d\n", "run_keyboard_align_startpos",
          ClampAlignOffset(ui->edtStartPos));
}

void dialog_main_ukt::run_keyboard_align_rightmargin()
{
    EditOnPad(ui->edtRightMargin);
    qDebug("Set Right Cut Margin = %d\n", ClampAlignOffset(ui->edtRightMargin));
}

void dialog_main_ukt::run_keyboard_align_loadpos()
{
    EditOnPad(ui->edtLoadPos);
    int value = UktPadValue(ui->edtLoadPos);
    if (UktPadAbove(value, LOAD_POS_MAX)) {
        value = LOAD_POS_MAX;
        UktPadSettle(ui->edtLoadPos, value, LOAD_POS_MIN, LOAD_POS_MAX);
    } else if (value <= LOAD_POS_MIN) {
        value = LOAD_POS_MIN;
        UktPadSettle(ui->edtLoadPos, value, LOAD_POS_MIN, LOAD_POS_MAX);
        UktPadShow(ui->edtLoadPos, value);
    }
    qDebug("Set Load Pos Offset = %d\n", value);
}

void dialog_main_ukt::run_keyboard_align_cutpos()
{
    EditOnPad(ui->edtCutPos);
    int value = UktPadValue(ui->edtCutPos);
    if (value == 0) {
        UktPadShow(ui->edtCutPos, 0);
    } else if (UktPadAbove(value, CUT_POS_MAX)) {
        value = CUT_POS_MAX;
        UktPadSettle(ui->edtCutPos, value, 0, CUT_POS_MAX);
    }
    qDebug("Set Cut Pos= %d\n", value);
}

void dialog_main_ukt::run_keyboard_align_feedamount()
{
    EditOnPad(ui->edtFeedAmount);
    int value = UktPadValue(ui->edtFeedAmount);
    if (value == 0 || UktPadAbove(value, FEED_MAX)) {
        value = FEED_FALLBACK;
        UktPadSettle(ui->edtFeedAmount, value, 1, FEED_MAX);
        UktPadShow(ui->edtFeedAmount, value);
    }
    qInfo("[RIR][INFO]%s: Set Feed Amount = %d\n", "run_keyboard_align_feedamount", value);
}

// ---- the buttons ---------------------------------------------------------------------

void dialog_main_ukt::on_btnSaveAlign_clicked()
{
    qInfo("[APP][INFO]%s: Save Align Settings Start", "on_btnSaveAlign_clicked");
    const int left = UktPadValue(ui->lblLeft);
    const int right = UktPadValue(ui->lblRight);
    const int start = UktPadValue(ui->edtStartPos);
    const int rightMargin = UktPadValue(ui->edtRightMargin);
    const int load = UktPadValue(ui->edtLoadPos);
    const int cut = UktPadValue(ui->edtCutPos);
    const int feed = UktPadValue(ui->edtFeedAmount);
    // Reloaded first, so that keys the print server wrote since the tab
    // change (the label length after a calibration) are kept.
    int32_t body[8];
    g_AppConfig.Settings_update([&](settings_app& s) {
        s.m_iLeftFsPos = left;
        s.m_iRightFsPos = right;
        s.m_iStartPrintingPos = start;
        s.m_iRightCutMargin = rightMargin;
        s.m_LoadPos_offset = load;
        s.m_iCutPos = cut;
        s.m_iFeedAmount = feed;
        FillPrintPositions(body, s);
    });
    g_PtrCtrl->DevCmd(body, sizeof body);
    ArmAlignWait(SAVE_WAIT_MS);
}

void dialog_main_ukt::on_btnDefaultAlign_clicked()
{
    _factory_setting_file_ record{};
    if (ReadFactoryInfo(&record) != 0) {
        record = kBuiltInFactory;
        qWarning("[RIR][WARN]%s: Can not read Factory Info File!! Set Default!", "on_btnDefaultAlign_clicked");
    }
    UktPadShow(ui->lblLeft, record.iLeftPos);
    UktPadShow(ui->lblRight, record.iRightPos);
    UktPadShow(ui->edtStartPos, record.iStartPrintingPos);
    UktPadShow(ui->edtLoadPos, record.iLoadPos);
    UktPadShow(ui->edtCutPos, record.iCutPos);
    UktPadShow(ui->edtFeedAmount, record.iFeedAmount);
}

void dialog_main_ukt::on_btnPrintAlign_clicked()
{
    const int state = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState;
    if (state != PRINTER_STATE_READY && state != PRINTER_STATE_PRINTING) {
        StyledBox how;
        how.parent = this;
        RunStyledMessage(LargeBoxText(CUILanguage::get_gui_str(GUI_STR_CANNOT_PRINT_ALIGNMENT)), how);
        return;
    }

    // The pattern is printed as drawn: no rotation, and in align mode, where
    // the server leaves out its edition's quality flag.
    const bool waitPending = m_iAlignWaitsPending > 0;
    g_PtrCtrl->EditMirror([this, waitPending](CTavoMirror& mirror) {
        if (!waitPending)
            m_iSavedAutoRotation = mirror.m_PrinterSettings.AutoRotation;
        mirror.m_PrinterSettings.AutoRotation = 0;
    });
    const _Printer_Settings_ settings = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    g_PtrCtrl->SetPrinterSettings(&settings);
    _AlignModeConfig_ on{};
    on.AlignMode = 1;
    g_PtrCtrl->SetAlignMode(on);

    ArmAlignWait(PATTERN_WAIT_MS);

    for (const auto& files : kPatternFiles) {
        const _Printer_Settings_ now = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
        const char* name = files[now.MediaType != 0 ? 1 : 0];
        const QImage loaded(tavo::path(QString::fromLatin1(name)));
        if (loaded.isNull()) {
            // An empty page would reach the server as a 0 x 0 job.
            qWarning("[APP][WARN]%s: cannot load %s, page skipped", "on_btnPrintAlign_clicked", name);
            continue;
        }
        const QImage page = loaded.convertToFormat(QImage::Format_RGB888);
        _ImagePrintHeader_ header{};
        header.HeaderSize = IMAGE_HEADER_SIZE;
        header.Width = static_cast<uint32_t>(page.width());
        header.Height = static_cast<uint32_t>(page.height());
        header.Size = static_cast<uint32_t>(page.bytesPerLine()) * static_cast<uint32_t>(page.height());
        header.CopyCount = 1;
        header.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
        header.PrintQuality = 1;
        header.CutPos = 0;
        header.CutMode = now.CutOption;
        header.CutPages = 1;
        header.PaperKinds = 0;
        header.MediaType = 0;
        header.PageGap = 0;
        header.ScaleMode = 0;
        header.DataAddr = 0;
        g_PtrCtrl->PrintImage(page, header);
    }
}
