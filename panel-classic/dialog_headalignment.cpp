/*
 * Edits six print-position values that are sent live to the print server and also stored in the
 * settings. Each field tap runs EnterValue, which clamps the entry to its row of kRanges, records
 * it in m_iCurrent and sends all six through updatevalues. Default does the same with kDefaults,
 * while Save writes the field texts to g_AppConfig without sending. Pattern Print turns auto
 * rotation off and starts m_PrintLock; the timeout, done or the destructor restores
 * m_SavedAutoRotation, so an active timer is the only sign that a rotation is still owed.
 */
#include "dialog_headalignment.h"

#include <QImage>

#include <algorithm>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "keyboard.h"
#include "message_box.h"
#include "panel_editions.h"
#include "protocol_devsub.h"
#include "range_notice.h"
#include "settings_app.h"
#include "ui_dialog_headalignment.h"

namespace {

// Inclusive bounds, used with std::clamp in EnterValue.
struct Range {
    int lower;
    int upper;
};

// Entry ranges, in the order of AlignValue.
const Range kRanges[ALIGN_VALUE_COUNT] = {{0, 250}, {0, 250}, {0, 250}, {0, 250}, {600, 1000}, {0, 2000}};
// What Default puts into the fields.
const int kDefaults[ALIGN_VALUE_COUNT] = {0, 0, 130, 0, 820, 1220};

// Only the ALIGN_LEFT and ALIGN_START formats take a %s, which is filled with the kEntryFunctions
// name. EnterValue picks the qInfo argument list by index, so a format edited here must keep the
// argument pattern of its index.
const char* const kEntryLogs[ALIGN_VALUE_COUNT] = {
    "[APP][INFO]%s: Set Left Alignment Value = %d\n",
    "Set Right Alignment Value = %d\n",
    "[APP][INFO]%s: Set Start Printing Position = %d\n",
    "Set Right Cut Margin = %d\n",
    "Set Load Pos Offset = %d\n",
    "Set Cut Pos= %d\n",
};
const char* const kEntryFunctions[ALIGN_VALUE_COUNT] = {"run_keyboard_lineEdit1", "run_keyboard_lineEdit2",
                                                        "run_keyboard_lineEdit3", "run_keyboard_lineEdit4",
                                                        "run_keyboard_lineEdit5", "run_keyboard_lineEdit6"};

// Font markup for RunStyledMessage, shown when the printer state is neither ready nor printing.
const char kCannotPrint[] = "<font size = 15> Printer can not print alignment page. Check Printer!. </font>";
// Qt resource paths, sent one page each in this order; they depend on the resources registered in
// the constructor.
const char* const kPatternPages[] = {":/img/AlignTest2.bmp", ":/img/AlignTest3.bmp"};

const QRect kKeyboardGeometry(72, 150, 880, 402);

// PrinterState values from the status mirror under which Pattern Print may send pages.
constexpr uint8_t STATE_READY = 1;
constexpr uint8_t STATE_PRINTING = 2;

// Writes the rotation into the mirrored printer settings and sends the whole settings block, so
// the mirror and the printer hold the same value. Nothing happens without a printer control.
void SendRotation(uint8_t rotation)
{
    if (g_PtrCtrl == nullptr)
        return;
    _Printer_Settings_ settings{};
    // The copy is taken inside the edit, so the block sent is the one just changed.
    g_PtrCtrl->EditMirror([&](CTavoMirror& m) {
        m.m_PrinterSettings.AutoRotation = rotation;
        settings = m.m_PrinterSettings;
    });
    g_PtrCtrl->SetPrinterSettings(&settings);
}

// One pattern page as it is, cut as the printer is set to cut.
void SendPatternPage(const QImage& picture, uint8_t cutMode)
{
    // Zero-initialised, so fields not set below go out as 0.
    _ImagePrintHeader_ header{};
    header.HeaderSize = IMAGE_HEADER_SIZE;
    header.Width = static_cast<uint32_t>(picture.width());
    header.Height = static_cast<uint32_t>(picture.height());
    // Size is the row width in bytes from ImageRowBytes times the number of rows.
    header.Size = static_cast<uint32_t>(ImageRowBytes(header.Width) * header.Height);
    header.CopyCount = 1;
    header.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    header.PrintQuality = 1;
    header.CutPos = 0;
    header.CutMode = cutMode;
    header.CutPages = 1;
    header.PaperKinds = 0;
    header.MediaType = 0;
    header.PageGap = 0;
    header.ScaleMode = 0;
    g_PtrCtrl->PrintImage(picture, header);
}

}  // namespace

dialog_headalignment::dialog_headalignment(QWidget* parent)
    : QDialog(parent), ui(new Ui::dialog_headalignment), m_PrintLock(this)
{
    // The pictures live in the panel's static library: registered by hand.
    Q_INIT_RESOURCE(panel_service_align);
    Q_INIT_RESOURCE(classic_align_patterns);
    ui->setupUi(this);

    m_PrintLock.setObjectName(QStringLiteral("printLock"));
    m_PrintLock.setSingleShot(true);
    m_PrintLock.setTimerType(Qt::PreciseTimer);   // a lock never ends early
    connect(&m_PrintLock, &QTimer::timeout, this, &dialog_headalignment::WaitPrintTimer);

    // Index order matches AlignValue, so stored[i] belongs to Field(i) and to word i+1 of the
    // DevSub_SetPrintPos request.
    const int stored[ALIGN_VALUE_COUNT] = {g_AppConfig.m_iLeftFsPos,        g_AppConfig.m_iRightFsPos,
                                           g_AppConfig.m_iStartPrintingPos, g_AppConfig.m_iRightCutMargin,
                                           g_AppConfig.m_LoadPos_offset,    g_AppConfig.m_iCutPos};
    for (int i = 0; i < ALIGN_VALUE_COUNT; ++i) {
        m_iSaved[i] = stored[i];
        m_iCurrent[i] = stored[i];
        Field(i)->setText(QString::number(stored[i]));
    }

    connect(ui->lblLeft, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit1);
    connect(ui->lblRight, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit2);
    connect(ui->edtStartPos, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit3);
    connect(ui->edtRightMargin, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit4);
    connect(ui->edtLoadPos, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit5);
    connect(ui->edtCutPos, &vorelLineEdit::clicked, this, &dialog_headalignment::run_keyboard_lineEdit6);

    if (g_AppConfig.m_iVendor == EDITION_QAL_VOTE)
        ApplyKoreanCaptions();

    // Without a printer control the saved rotation stays 0; SendRotation does nothing in that case
    // anyway.
    if (g_PtrCtrl != nullptr)
        m_SavedAutoRotation = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).AutoRotation;
}

dialog_headalignment::~dialog_headalignment()
{
    // Destroyed without having been closed: the rotation goes back all the same.
    if (m_PrintLock.isActive()) {
        // Stopped first so no timeout fires during destruction. done already stops the timer, so
        // this branch runs only for a dialog destroyed while its lock still runs.
        m_PrintLock.stop();
        SendRotation(m_SavedAutoRotation);
    }
    delete ui;
}

void dialog_headalignment::ApplyKoreanCaptions()
{
    ui->lblTitle->setText(QStringLiteral("용지 정렬 설정"));
    ui->btnPatternPrint->setText(QStringLiteral("정렬 패턴 인쇄"));
    ui->btnDefault->setText(QStringLiteral("기본값"));
    ui->btnSave->setText(QStringLiteral("저장"));
    ui->Close->setText(QStringLiteral("닫기"));
    ui->lblStartPosition->setText(
        QStringLiteral("<html><head/><body><p>인쇄 시작 위치 : <br/>(단위 10 -&gt; 약 1 mm)</p></body></html>"));
    ui->lblStartPosition_2->setText(QStringLiteral("오른쪽 여백 : "));
    ui->label->setText(QStringLiteral("왼쪽 인쇄 위치 조정 :"));
    ui->label_2->setText(QStringLiteral("오른쪽 인쇄 위치 조정 :"));
    ui->lblStartPosition_3->setText(QStringLiteral("용지 선단 위치 설정 : "));
    ui->lblStartPosition_4->setText(QStringLiteral("용지 커팅 위치 조정 : "));
}

// Maps an AlignValue to its field. There is no bounds check, so value must lie in
// 0..ALIGN_VALUE_COUNT-1.
QLineEdit* dialog_headalignment::Field(int value) const
{
    QLineEdit* const fields[ALIGN_VALUE_COUNT] = {ui->lblLeft,        ui->lblRight,   ui->edtStartPos,
                                                  ui->edtRightMargin, ui->edtLoadPos, ui->edtCutPos};
    return fields[value];
}

void dialog_headalignment::EnterValue(int value)
{
    QLineEdit* field = Field(value);
    {
        // Scoped so the keyboard is destroyed before the field is re-activated and read.
        Keyboard keyboard(this);
        keyboard.setLineEdit(field);
        keyboard.setGeometry(kKeyboardGeometry);
        keyboard.setModal(true);
        keyboard.exec();
    }
    field->activateWindow();

    // Only the low 16 bits count, unsigned: a negative entry lies above the
    // range; text that is no number is 0.
    const QString typed = field->text();
    // Example: "-5" becomes 65531 and is clamped to 250 for the left value; "abc" becomes 0, which
    // the load position (600..1000) raises to 600 with a notice.
    const int entered = static_cast<uint16_t>(typed.toInt());
    const int clamped = std::clamp(entered, kRanges[value].lower, kRanges[value].upper);
    // Only a changed value is written back and reported; an in-range entry keeps its text as
    // typed.
    if (clamped != entered) {
        field->setText(QString::number(clamped));
        TellValueClamped(this, typed, kRanges[value].lower, kRanges[value].upper, clamped);
    }

    if (value == ALIGN_LEFT || value == ALIGN_START)
        qInfo(kEntryLogs[value], kEntryFunctions[value], clamped);
    else
        qInfo(kEntryLogs[value], clamped);

    // m_iCurrent receives the clamped value, which is the one that gets sent.
    m_iCurrent[value] = clamped;
    updatevalues();

    // Holds Pattern Print for ALIGN_LOAD_LOCK_MS, or longer if a longer lock is already running.
    if (value == ALIGN_LOAD)
        LockPatternPrint(ALIGN_LOAD_LOCK_MS);
}

void dialog_headalignment::run_keyboard_lineEdit1()
{
    EnterValue(ALIGN_LEFT);
}

void dialog_headalignment::run_keyboard_lineEdit2()
{
    EnterValue(ALIGN_RIGHT);
}

void dialog_headalignment::run_keyboard_lineEdit3()
{
    EnterValue(ALIGN_START);
}

void dialog_headalignment::run_keyboard_lineEdit4()
{
    EnterValue(ALIGN_RIGHT_MARGIN);
}

void dialog_headalignment::run_keyboard_lineEdit5()
{
    EnterValue(ALIGN_LOAD);
}

void dialog_headalignment::run_keyboard_lineEdit6()
{
    EnterValue(ALIGN_CUT);
}

void dialog_headalignment::updatevalues()
{
    if (g_PtrCtrl == nullptr)
        return;
    // The print server reads word 7 as the feed amount: it stays 0 here,
    // which keeps its own feed step.
    int32_t request[1 + ALIGN_VALUE_COUNT] = {static_cast<int32_t>(DevSub_SetPrintPos)};
    // Word 0 is the sub-command; words 1 to 6 are the values in AlignValue order.
    std::copy(std::begin(m_iCurrent), std::end(m_iCurrent), request + 1);
    // Sent as is; no reply is read here.
    g_PtrCtrl->DevCmd(request, sizeof request);
}

void dialog_headalignment::on_btnDefault_clicked()
{
    // Fields and m_iCurrent are set together, so the next send matches what is shown. The settings
    // keep their old values until Save.
    for (int i = 0; i < ALIGN_VALUE_COUNT; ++i) {
        Field(i)->setText(QString::number(kDefaults[i]));
        m_iCurrent[i] = kDefaults[i];
    }
    updatevalues();
}

void dialog_headalignment::on_btnSave_clicked()
{
    // Values come from the field texts, which EnterValue has already clamped or Default has
    // filled.
    int values[ALIGN_VALUE_COUNT];
    for (int i = 0; i < ALIGN_VALUE_COUNT; ++i)
        values[i] = Field(i)->text().toInt();
    // Reloaded first: keys the print server wrote meanwhile (the label length
    // after a calibration) survive.
    g_AppConfig.Settings_update([&values](settings_app& s) {
        s.m_iLeftFsPos = values[ALIGN_LEFT];
        s.m_iRightFsPos = values[ALIGN_RIGHT];
        s.m_iStartPrintingPos = values[ALIGN_START];
        s.m_iRightCutMargin = values[ALIGN_RIGHT_MARGIN];
        s.m_LoadPos_offset = values[ALIGN_LOAD];
        s.m_iCutPos = values[ALIGN_CUT];
    });
    // m_iSaved now follows what was stored; nothing here sends the values.
    std::copy(std::begin(values), std::end(values), m_iSaved);
    close();
}

void dialog_headalignment::on_Close_clicked()
{
    close();
}

void dialog_headalignment::done(int result)
{
    // Ends the lock early on any exit through done, so the button is re-enabled and the saved
    // rotation is sent before the dialog closes.
    if (m_PrintLock.isActive()) {
        m_PrintLock.stop();
        WaitPrintTimer();
    }
    QDialog::done(result);
}

void dialog_headalignment::LockPatternPrint(int ms)
{
    // The button is disabled on every call, even when the running timer is kept.
    ui->btnPatternPrint->setEnabled(false);
    const int wait = CPanelTime::Ms(ms);
    // Example: 2 s into a 9 s pattern lock, a load entry asks for 5 s; about 7 s remain, more than
    // 5, so the running lock stays.
    if (m_PrintLock.isActive() && m_PrintLock.remainingTime() > wait)
        return;
    // start restarts an active timer, so a shorter remaining lock is replaced by the new full
    // wait.
    m_PrintLock.start(wait);
}

void dialog_headalignment::WaitPrintTimer()
{
    // Called by the timeout and by done; each call sends the saved rotation again.
    ui->btnPatternPrint->setEnabled(true);
    SendRotation(m_SavedAutoRotation);
}

void dialog_headalignment::on_btnPatternPrint_clicked()
{
    if (g_PtrCtrl == nullptr)
        return;
    // Read from the status mirror; the printer is not queried at this moment.
    const uint8_t state = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState;
    if (state != STATE_READY && state != STATE_PRINTING) {
        RunStyledMessage(QString::fromLatin1(kCannotPrint));
        return;
    }
    // Rotation is switched off before the lock starts, so the end of the lock always has a
    // rotation to restore.
    SendRotation(0);
    LockPatternPrint(ALIGN_PRINT_LOCK_MS);

    // All pages share the cut mode read once here.
    const uint8_t cutMode = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).CutOption;
    for (const char* name : kPatternPages) {
        const QImage picture(QString::fromLatin1(name));
        // A page that fails to load is skipped and the rest are still sent; the lock and the
        // rotation change stay in effect.
        if (picture.isNull()) {
            qWarning("[APP][WARN]%s: can not load %s, not sent", "on_btnPatternPrint_clicked", name);
            continue;
        }
        // Converted to RGB888 before sending, whatever format the bitmap loaded as.
        SendPatternPage(picture.convertToFormat(QImage::Format_RGB888), cutMode);
    }
}
