/*
 * Lets the operator read, edit and save the printer's paper and print position values, and print
 * alignment patterns. On opening it asks the printer for its position info and polls for the reply
 * every 10 ms until a panel-scaled budget runs out, then shows the values or the defaults. While
 * open, the printer is held at cut every page, continuous media, no auto rotation and align mode
 * on; the old three settings are kept and RestorePrinter puts them back once, from done() or the
 * destructor. Fields are edited on a modal keyboard with range checks, and buttons stay locked for
 * a while after each command.
 */
#include "dialog_headalignment.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include "caption_fit.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "factory_records.h"
#include "keyboard.h"
#include "message_box.h"
#include "panel_editions.h"
#include "protocol_devsub.h"
#include "range_notice.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "touch_area.h"
#include "ui_dialog_headalignment.h"

namespace {

// The reply check runs every 10 ms; the whole wait is a panel wait.
constexpr int REPLY_CHECK_MS = 10;
// Budget the poll counts down by 10 per failed check; if CPanelTime::Ms(2000) gives 2000, that is
// 200 checks before the defaults are shown.
constexpr int REPLY_WAIT_MS = 2000;
// How long Save and Default lock their buttons; pattern prints lock theirs for PRINT_LOCK_MS.
constexpr int SAVE_LOCK_MS = 5000;
constexpr int PRINT_LOCK_MS = 9000;

// What the printer uses when nothing better is known.
constexpr int DEFAULT_LEFT = 0;
// Used when the position reply never comes and when the factory record cannot be read.
constexpr int DEFAULT_RIGHT = 0;
constexpr int DEFAULT_START = 130;
constexpr int DEFAULT_LOAD = 820;
constexpr int DEFAULT_CUT = 1220;
constexpr int DEFAULT_FEED = 530;

// Entry ranges; the feed amount falls back to its default, not its limit.
constexpr int OFFSET_MAX = 250;
// The load position is the only field with a lower bound; every other field is checked with
// NO_LOWER.
constexpr int LOAD_MIN = 600;
constexpr int LOAD_MAX = 1000;
constexpr int CUT_MAX = 2000;
constexpr int FEED_MAX = 1500;
// Marker for no lower check; the range notice then shows 0 as the lowest value.
constexpr int NO_LOWER = -1;


// Logical paths, mapped through tavo::path when loaded; the Label pair is printed when the printer
// had label stock before the dialog opened.
const char kPatternFirst[] = "/home/root/AlignTestFirst.bmp";
const char kPatternSecond[] = "/home/root/AlignTestSecond.bmp";
const char kPatternFirstLabel[] = "/home/root/AlignTestFirstLabel.bmp";
const char kPatternSecondLabel[] = "/home/root/AlignTestSecondLabel.bmp";
const char kPattern10inch[] = "/home/root/test_10inch.png";

// Normal leaves room for the 10 inch button beside the pattern button; Wide fills that room when
// the button is hidden.
const QRect kPatternButtonNormal(10, 80, 171, 71);
const QRect kPatternButtonWide(10, 80, 341, 71);

void ShowMessage(const char* text)
{
    RunStyledMessage(QString::fromUtf8(text));
}

void SetAlignMode(uint32_t on)
{
    // Zero-initialised, so AlignMode is the only field that carries a value.
    _AlignModeConfig_ config{};
    config.AlignMode = on;
    g_PtrCtrl->SetAlignMode(config);
}

QImage LoadPattern(const char* logical)
{
    const QImage image(tavo::path(QString::fromLatin1(logical)));
    // A null image is returned as it is and every caller checks isNull before sending, so a
    // missing file prints nothing.
    if (image.isNull()) {
        qWarning("[APP][WARN]%s: can not load %s, not sent", "LoadPattern", logical);
        return image;
    }
    // RGB888 gives every page the same pixel layout for the header that SendPattern fills.
    return image.convertToFormat(QImage::Format_RGB888);
}

// One plain page: printed as it is, cut after it.
void SendPattern(const QImage& image)
{
    _ImagePrintHeader_ header{};
    header.HeaderSize = IMAGE_HEADER_SIZE;
    header.Width = static_cast<uint32_t>(image.width());
    header.Height = static_cast<uint32_t>(image.height());
    // Size is the row byte count from ImageRowBytes times the height, so any padding ImageRowBytes
    // adds per row is counted in.
    header.Size = static_cast<uint32_t>(ImageRowBytes(header.Width) * header.Height);
    header.CopyCount = 1;
    header.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    header.PrintQuality = 1;
    header.CutPos = 0;
    header.CutMode = 1;
    header.CutPages = 1;
    g_PtrCtrl->PrintImage(image, header);
}

}  // namespace

dialog_headalignment::dialog_headalignment(QWidget* parent) : QDialog(parent), ui(new Ui::dialog_headalignment)
{
    // The picture lives in the panel's static library: its resource is
    // registered by hand.
    Q_INIT_RESOURCE(panel_service_align);
    ui->setupUi(this);

    // The position request goes out before the poll starts, and the budget is set before the first
    // check is queued.
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->DevCmd_GetPositionInfo();
    ReplyWaitTimerInit(CPanelTime::Ms(REPLY_WAIT_MS));
    QTimer::singleShot(REPLY_CHECK_MS, this, &dialog_headalignment::ReplyWaitTimer);

    // Each field opens the keyboard on click; the handler it reaches sets that field's range.
    connect(ui->lblLeft, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lblLeftOffset);
    connect(ui->lblRight, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit2);
    connect(ui->edtStartPos, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit3);
    connect(ui->edtLoadPos, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit5);
    connect(ui->edtCutPos, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit6);
    connect(ui->edtFeedAmount, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit7);

    // In this edition the captions are Korean and the feed field and 10 inch button are hidden;
    // SetbUseFactorySave shows them again.
    if (g_AppConfig.m_iVendor == EDITION_QAL_VOTE) {
        ui->lblTitle->setText(QStringLiteral("용지 정렬 설정"));
        ui->lblStartPosition->setText(QStringLiteral("인쇄 시작 위치:\n(10 -> 약 1mm)"));
        ui->label_2->setText(QStringLiteral("왼쪽 인쇄 위치 조정:"));
        ui->label->setText(QStringLiteral("오른쪽 인쇄 위치 조정"));
        ui->lblVerticalAlign->setText(QStringLiteral("이송량:"));
        ui->lblStartPosition_3->setText(QStringLiteral("용지 선단 위치 설정:"));
        ui->lblStartPosition_4->setText(QStringLiteral("용지 커팅 위치 설정:"));
        ui->btnPatternPrint->setText(QStringLiteral("정렬 패턴 인쇄"));
        ui->btnPatternPrint10inch->setText(QStringLiteral("10인치\n패턴인쇄"));
        ui->btnDefault->setText(QStringLiteral("기본값"));
        ui->btnSave->setText(QStringLiteral("저장"));
        ui->Close->setText(QStringLiteral("닫기"));
        ui->btnPatternPrint10inch->hide();
        ui->lblVerticalAlign->hide();
        ui->edtFeedAmount->hide();
        ui->btnPatternPrint->setGeometry(kPatternButtonWide);
    }

    // Without a printer controller nothing is forced, and RestorePrinter also returns early, so
    // there is nothing to undo.
    if (g_PtrCtrl == nullptr)
        return;
    _Printer_Settings_ forced{};
    // The originals are saved and the forced values set in one mirror edit, and the copy taken
    // there is what SetPrinterSettings sends, so mirror and printer get the same settings.
    g_PtrCtrl->EditMirror([&](CTavoMirror& mirror) {
        _Printer_Settings_& s = mirror.m_PrinterSettings;
        m_SavedCutOption = s.CutOption;
        m_SavedMediaType = s.MediaType;
        m_SavedAutoRotation = s.AutoRotation;
        s.CutOption = PS_CUT_EVERY_PAGE;
        s.MediaType = PS_MEDIA_CONTINUOUS;
        s.AutoRotation = 0;
        forced = s;
    });
    qInfo("[APP][INFO]%s: Save MediaType = %d", "dialog_headalignment", m_SavedMediaType);
    g_PtrCtrl->SetPrinterSettings(&forced);
    // Align mode goes on after the forced settings are sent; RestorePrinter turns it off after
    // sending the saved ones.
    SetAlignMode(1);
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

dialog_headalignment::~dialog_headalignment()
{
    // A dialog that is destroyed without having been closed leaves the
    // printer as it found it all the same.
    RestorePrinter();
    delete ui;
}

void dialog_headalignment::SetbUseFactorySave(bool bUse)
{
    // Makes updatevalues send the factory save request in place of the print position request, and
    // undoes the edition's hidden controls and wide button.
    m_bUseFactorySave = bUse;
    qInfo("[APP][INFO]%s: Resize for Factory Settings...", "SetbUseFactorySave");
    ui->btnPatternPrint10inch->show();
    ui->lblVerticalAlign->show();
    ui->edtFeedAmount->show();
    ui->btnPatternPrint->setGeometry(kPatternButtonNormal);
}

void dialog_headalignment::ReplyWaitTimerInit(int iTimeout)
{
    // Budget in ms for ReplyWaitTimer, counted down by REPLY_CHECK_MS per failed check.
    m_iReplyWait = iTimeout;
}

void dialog_headalignment::ReplyWaitTimer()
{
    // The link clears the pending mark after it has written the mirror:
    // a non-zero result means the mark is clear and the values are in.
    if (g_PtrCtrl != nullptr && g_PtrCtrl->WaitCommandReply(REQ_FLAG_POSITION_INFO, REPLY_CHECK_MS) != 0) {
        qInfo("[APP][INFO]%s: Recevied GetPosition Info (%d)", "ReplyWaitTimer", m_iReplyWait);
        const _DevSub_PositionInfo_ info = g_PtrCtrl->Mirror(&CTavoMirror::m_PositionInfo);
        ShowValues(info.LeftPos, info.RightPos, info.StartPrintingPos, info.LoadPos, info.CutPos, info.FeedAmount);
        return;
    }
    // Starting at 2000 the budget goes 1990, 1980, and so on down to 0, where the test below
    // fails, so the defaults follow the 200th failed check; with no controller every check fails
    // the same way.
    m_iReplyWait -= REPLY_CHECK_MS;
    if (m_iReplyWait >= 1) {
        QTimer::singleShot(REPLY_CHECK_MS, this, &dialog_headalignment::ReplyWaitTimer);
        return;
    }
    // The defaults go into the mirror as well, so later readers of m_PositionInfo see the same
    // values as the fields.
    ShowMessage("<font size = 15>Can not receive position info from printer! </font>");
    if (g_PtrCtrl != nullptr) {
        g_PtrCtrl->EditMirror([](CTavoMirror& mirror) {
            _DevSub_PositionInfo_& p = mirror.m_PositionInfo;
            p.LeftPos = DEFAULT_LEFT;
            p.RightPos = DEFAULT_RIGHT;
            p.StartPrintingPos = DEFAULT_START;
            p.LoadPos = DEFAULT_LOAD;
            p.CutPos = DEFAULT_CUT;
            p.FeedAmount = DEFAULT_FEED;
        });
    }
    ShowValues(DEFAULT_LEFT, DEFAULT_RIGHT, DEFAULT_START, DEFAULT_LOAD, DEFAULT_CUT, DEFAULT_FEED);
}

void dialog_headalignment::WaitPrintTimer()
{
    // All three buttons come back on, whichever ones DisableUntilTimer turned off.
    ui->btnPatternPrint->setEnabled(true);
    ui->btnSave->setEnabled(true);
    ui->btnPatternPrint10inch->setEnabled(true);
}

void dialog_headalignment::ShowValues(int left, int right, int start, int load, int cut, int feed)
{
    ui->lblLeft->setText(QString::number(left));
    ui->lblRight->setText(QString::number(right));
    ui->edtStartPos->setText(QString::number(start));
    ui->edtLoadPos->setText(QString::number(load));
    ui->edtCutPos->setText(QString::number(cut));
    ui->edtFeedAmount->setText(QString::number(feed));
}

int dialog_headalignment::EnterValue(QLineEdit* field, int lower, int upper, int replacement)
{
    // The keyboard runs modally at a fixed rectangle and writes straight into field; the range
    // check below runs after it closes.
    Keyboard keyboard(this);
    keyboard.setLineEdit(field);
    keyboard.setGeometry(72, 150, 880, 402);
    keyboard.setModal(true);
    keyboard.exec();
    field->setFocus();
    // Only the low 16 bits count, unsigned: a negative entry is above the
    // range, not below it.
    const QString typed = field->text();
    // Examples: -5 becomes 65531 and 70000 becomes 4464, both above 250 and so replaced; text that
    // is not a number reads as 0, which passes where there is no lower bound.
    const unsigned entered = static_cast<uint16_t>(typed.toInt());
    const int lowest = lower == NO_LOWER ? 0 : lower;
    // Above the range the field gets the replacement, which is the upper limit for every field but
    // the feed amount, where it is 530; for the load field, 500 becomes 600 and 800 is kept.
    if (entered > static_cast<unsigned>(upper)) {
        field->setText(QString::number(replacement));
        TellValueClamped(this, typed, lowest, upper, replacement);
    } else if (lower != NO_LOWER && entered < static_cast<unsigned>(lower)) {
        field->setText(QString::number(lower));
        TellValueClamped(this, typed, lowest, upper, lower);
    }
    // Read back from the field, so a replaced value is what the caller logs.
    return field->text().toInt();
}

void dialog_headalignment::run_keyboard_lblLeftOffset()
{
    const int value = EnterValue(ui->lblLeft, NO_LOWER, OFFSET_MAX, OFFSET_MAX);
    qInfo("[APP][INFO]%s: Set Left Alignment Value = %d\n", "run_keyboard_lblLeftOffset", value);
}

void dialog_headalignment::run_keyboard_lineEdit2()
{
    const int value = EnterValue(ui->lblRight, NO_LOWER, OFFSET_MAX, OFFSET_MAX);
    qInfo("Set Right Alignment Value = %d\n", value);
}

void dialog_headalignment::run_keyboard_lineEdit3()
{
    // The start position shares the offsets' range, 0 to 250.
    const int value = EnterValue(ui->edtStartPos, NO_LOWER, OFFSET_MAX, OFFSET_MAX);
    qInfo("[APP][INFO]%s: Set Start Printing Position = %d\n", "run_keyboard_lineEdit3", value);
}

void dialog_headalignment::run_keyboard_lineEdit5()
{
    const int value = EnterValue(ui->edtLoadPos, LOAD_MIN, LOAD_MAX, LOAD_MAX);
    qInfo("Set Load Pos Offset = %d\n", value);
}

void dialog_headalignment::run_keyboard_lineEdit6()
{
    const int value = EnterValue(ui->edtCutPos, NO_LOWER, CUT_MAX, CUT_MAX);
    qInfo("Set Cut Pos= %d\n", value);
}

void dialog_headalignment::run_keyboard_lineEdit7()
{
    const int value = EnterValue(ui->edtFeedAmount, NO_LOWER, FEED_MAX, DEFAULT_FEED);
    qInfo("[RIR][INFO]%s: Set Feed Amount = %d\n", "run_keyboard_lineEdit7", value);
}

void dialog_headalignment::updatevalues()
{
    qInfo("[APP][INFO]%s: Save Align Settings Start", "updatevalues");
    // All six values are read before the update, so the lambda works on plain ints.
    const int left = ui->lblLeft->text().toInt();
    const int right = ui->lblRight->text().toInt();
    const int start = ui->edtStartPos->text().toInt();
    const int load = ui->edtLoadPos->text().toInt();
    const int cut = ui->edtCutPos->text().toInt();
    const int feed = ui->edtFeedAmount->text().toInt();
    // Reloaded first: the print server rewrites the settings files too.
    g_AppConfig.Settings_update([&](settings_app& s) {
        s.m_iLeftFsPos = left;
        s.m_iRightFsPos = right;
        s.m_iStartPrintingPos = start;
        s.m_LoadPos_offset = load;
        s.m_iCutPos = cut;
        s.m_iFeedAmount = feed;
    });
    if (g_PtrCtrl == nullptr)
        return;
    // The factory save is seven int32s (sub-command, then left, right, start, load, cut and feed,
    // taken from the fields); the print position request is eight, with a 0 between start and
    // load, taken from g_AppConfig after the update; sizeof sends each whole array, 28 and 32
    // bytes.
    if (m_bUseFactorySave) {
        const int32_t request[7] = {static_cast<int32_t>(DevSub_SaveFactoryPositionInfo),
                                    ui->lblLeft->text().toInt(),
                                    ui->lblRight->text().toInt(),
                                    ui->edtStartPos->text().toInt(),
                                    ui->edtLoadPos->text().toInt(),
                                    ui->edtCutPos->text().toInt(),
                                    ui->edtFeedAmount->text().toInt()};
        g_PtrCtrl->DevCmd(request, sizeof request);
    } else {
        const int32_t request[8] = {static_cast<int32_t>(DevSub_SetPrintPos),
                                    g_AppConfig.m_iLeftFsPos,
                                    g_AppConfig.m_iRightFsPos,
                                    g_AppConfig.m_iStartPrintingPos,
                                    0,
                                    g_AppConfig.m_LoadPos_offset,
                                    g_AppConfig.m_iCutPos,
                                    g_AppConfig.m_iFeedAmount};
        g_PtrCtrl->DevCmd(request, sizeof request);
    }
}

void dialog_headalignment::DisableUntilTimer(bool patternPrint, bool patternPrint10inch, bool save, int ms)
{
    if (patternPrint)
        ui->btnPatternPrint->setEnabled(false);
    if (patternPrint10inch)
        ui->btnPatternPrint10inch->setEnabled(false);
    if (save)
        ui->btnSave->setEnabled(false);
    // Each call queues its own single shot, and the first one to fire re-enables all three
    // buttons.
    QTimer::singleShot(CPanelTime::Ms(ms), this, &dialog_headalignment::WaitPrintTimer);
}

void dialog_headalignment::on_btnSave_clicked()
{
    updatevalues();
    // The 10 inch button stays usable after Save.
    DisableUntilTimer(true, false, true, SAVE_LOCK_MS);
}

void dialog_headalignment::on_btnDefault_clicked()
{
    _factory_setting_file_ record{};
    // A non-zero result from ReadFactoryInfo means there is no record, and the hard defaults fill
    // it in.
    if (ReadFactoryInfo(&record) != 0) {
        qWarning("[RIR][WARN]%s: Can not read Factory Info File!! Set Default!", "on_btnDefault_clicked");
        record.iLeftPos = DEFAULT_LEFT;
        record.iRightPos = DEFAULT_RIGHT;
        record.iStartPrintingPos = DEFAULT_START;
        record.iLoadPos = DEFAULT_LOAD;
        record.iCutPos = DEFAULT_CUT;
        record.iFeedAmount = DEFAULT_FEED;
    }
    ShowValues(record.iLeftPos, record.iRightPos, record.iStartPrintingPos, record.iLoadPos, record.iCutPos,
               record.iFeedAmount);
    // Default is also saved at once, through the same path as Save, and it locks all three
    // buttons.
    updatevalues();
    DisableUntilTimer(true, true, true, SAVE_LOCK_MS);
}

bool dialog_headalignment::PrinterCanPrint()
{
    // Only states 1 and 2 let a pattern print; callers check g_PtrCtrl first, since this
    // dereferences it.
    const uint8_t state = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState;
    if (state == 1 || state == 2)
        return true;
    ShowMessage("<font size = 15> Printer can not print alignment page. Check Printer!. </font>");
    return false;
}

void dialog_headalignment::on_btnPatternPrint_clicked()
{
    if (g_PtrCtrl == nullptr || !PrinterCanPrint())
        return;
    // Only the pattern button is locked; the two pages go in order, first then second, and a page
    // whose file will not load is skipped.
    DisableUntilTimer(true, false, false, PRINT_LOCK_MS);
    // The dialog has switched the printer to continuous media; label stock,
    // as the printer had it before, gets the patterns that fit on a label.
    const bool label = m_SavedMediaType != PS_MEDIA_CONTINUOUS;
    for (const char* file : {label ? kPatternFirstLabel : kPatternFirst, label ? kPatternSecondLabel : kPatternSecond}) {
        const QImage page = LoadPattern(file);
        if (!page.isNull())
            SendPattern(page);
    }
}

void dialog_headalignment::on_btnPatternPrint10inch_clicked()
{
    if (g_PtrCtrl == nullptr || !PrinterCanPrint())
        return;
    DisableUntilTimer(true, true, false, PRINT_LOCK_MS);
    QImage page = LoadPattern(kPattern10inch);
    if (page.isNull())
        return;
    QPainter painter;
    // If the painter cannot start on the image, the page is sent without the serial text.
    if (painter.begin(&page)) {
        painter.setPen(Qt::red);
        painter.setFont(QFont(QStringLiteral("Times"), 12, QFont::Bold));
        // The serial text is drawn bold, in red, at the centre of the page.
        painter.drawText(page.rect(), Qt::AlignCenter, g_AppConfig.SerialText());
        painter.end();
    }
    SendPattern(page);
}

void dialog_headalignment::on_Close_clicked()
{
    close();
}

void dialog_headalignment::done(int result)
{
    // close(), accept() and reject() all end in done(), so every way out restores the printer
    // before the dialog goes.
    RestorePrinter();
    QDialog::done(result);
}

void dialog_headalignment::RestorePrinter()
{
    // m_bRestored makes this run once, so a destructor after done() sends nothing.
    if (m_bRestored || g_PtrCtrl == nullptr)
        return;
    m_bRestored = true;
    _Printer_Settings_ restored{};
    // Only the three saved fields go back; the rest of the settings stay as the mirror holds them
    // now.
    g_PtrCtrl->EditMirror([&](CTavoMirror& mirror) {
        _Printer_Settings_& s = mirror.m_PrinterSettings;
        s.AutoRotation = m_SavedAutoRotation;
        s.CutOption = m_SavedCutOption;
        qInfo("[APP][INFO]%s: Recover MediaType = %d->%d", "on_Close_clicked", s.MediaType, m_SavedMediaType);
        s.MediaType = m_SavedMediaType;
        restored = s;
    });
    g_PtrCtrl->SetPrinterSettings(&restored);
    SetAlignMode(0);
}
