// dialog_main_ukt.h - the main screen of the Orvenda edition (vendor code 2).
//
// A 1024 x 600 screen with seven icon tabs (counters, image print, offsets,
// media and quality, alignment, system, help), a status strip with the three
// ink bars, the paper and printer lines, and a column of operator buttons that
// act on the printer at once. It owns the link to the print server
// (CMainScreenBase): once connected it asks for the first settings, retries
// the firmware version every 2 s until it is shown, and polls the status, the
// job counters and the service station's home sensor once a second. Ten
// presses in the top-left corner open the access-code dialog and then the
// service screen its code grants.
//
// The frame, the strip and the buttons are here; each tab adds its own slots
// in a file of its own (dialog_main_ukt_<tab>.cpp).
#ifndef TAVOLIN_DIALOG_MAIN_UKT_H
#define TAVOLIN_DIALOG_MAIN_UKT_H

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
class QLineEdit;

#include "cmainscreenbase.h"
#include "wired_network_block.h"

namespace Ui {
class dialog_main_ukt;
}

// The hidden corner: presses with x <= 99 and y <= 49 count; the tenth opens
// the access-code dialog.
constexpr int UKT_CORNER_MAX_X = 99;
constexpr int UKT_CORNER_MAX_Y = 49;
constexpr int UKT_CORNER_PRESSES = 10;

// Tabs in the order of the form.
enum UktTab {
    UKT_TAB_COUNTERS = 0,
    UKT_TAB_IMAGE = 1,
    UKT_TAB_OFFSETS = 2,
    UKT_TAB_MEDIA = 3,
    UKT_TAB_ALIGNMENT = 4,
    UKT_TAB_SYSTEM = 5,
    UKT_TAB_HELP = 6,
};

// m_iWaitMode: nothing pending, or head cleaning asked for.
constexpr int UKT_WAIT_NONE = -1;
constexpr int UKT_WAIT_HEAD_CLEANING = 2;

class dialog_main_ukt : public QWidget, public CMainScreenBase
{
    Q_OBJECT

public:
    // `listener` (the UktListener) becomes this screen's event filter before
    // the form is built, so it sees every child; it is not the parent.
    explicit dialog_main_ukt(QWidget* listener);
    ~dialog_main_ukt() override;

    // First requests once connected (RequestFirstSettings).
    void init_printer_settings();
    // One status reply into the strip: paper and printer lines, ink bars and
    // words, the buttons a print disables, the pause when the ink runs out
    // during a print.
    void update_printer_status(const _GetStatus2Body_* body);

    int m_bUncapOnInstallInk = 1;   // 1: Install Ink uncaps (mode 0), 0: caps (mode 1)
    int m_iWaitMode = UKT_WAIT_NONE;
    // Printer-settings values WaitPrintTimer writes back into the mirror.
    int m_iSavedCutOption = 0;
    int m_iSavedMediaSensor = 0;
    int m_iSavedAutoRotation = 0;

    // State of the frame's handlers, one set per screen.
    int bFirst = 1;             // no sensor request sent yet
    int s_m_cnt = 0;            // counted presses of the hidden corner
    int goldprintersts = 0;     // printer state of the previous status reply
    int pre_idx = -1;           // tab current after the previous tab change

    // Media tab: media-information polls still allowed in the running label
    // calibration.
    int m_iCaliRetry = 0;
    // System tab (dialog_main_ukt_system.cpp): the stick searches. Paths are
    // logical ("/run/media/sda1/...").
    // -1 no table or no stick line; 0 no stick holds a "*.tvfw" at its top
    // level; else how many the first stick that holds any has, `path` = its
    // first.
    int Find_UpgradeFile(QString& path);
    // GetUsbPath: 1 and the first stick whose folder exists, else -1.
    int Get_UsbPath(QString& path);
    // 1 and "<stick>/update/usb_fs_copy_cmd.sh"; 0 a stick without it; -1 no
    // table or no stick line.
    int Find_UpgradeScripFile(QString& path);
    // The tab's four captions in the current language.
    void update_languagetab();
    // Alignment tab: its timed waits (WaitPrintTimer) not yet run. While one
    // is pending, m_iSavedAutoRotation holds the rotation to restore and is
    // not taken again from the mirror, whose byte the pattern print zeroed.
    int m_iAlignWaitsPending = 0;

    // System tab's network block (dialog_main_ukt_network.cpp), hidden by the
    // constructor; its work, state and the operator's entries are
    // m_NetworkBlock's (wired_network_block.h).
    CWiredNetworkBlock m_NetworkBlock{CWiredNetworkBlock::FIELDS_LATIN1};

public slots:
    void slot_printer_event(int iEvt);
    void timer_update_printer_status();
    void timercb_InitSettings();
    // End of a timed print wait, by m_iWaitMode: a head-cleaning wait, or
    // else an alignment wait. The alignment tab's own timers end theirs as
    // alignment waits whatever m_iWaitMode says (AlignWaitTimerFired).
    void WaitPrintTimer();

private slots:
    void on_tabWidget_currentChanged(int index);

    // Operator buttons.
    void on_btnCheckPrinter_clicked();
    void on_btnFeed_clicked();
    void on_btnEjectPaper_clicked();
    void on_btnCutPaper_clicked();
    void on_btnInstallInk_clicked();
    void on_btnPaperAlign_clicked();
    void on_btnStopPrinting_clicked();
    void on_btFeed_Cut_clicked();
    void on_btnPause_clicked();
    void on_btnHeadCleaning_clicked();

    // Counters tab.
    void on_btnResetCount_clicked();
    void on_btnResetTotalCount_clicked();

    // Media and quality tab (dialog_main_ukt_media.cpp).
    void on_comboQuality_activated(int index);
    void on_comboMedia_activated(int index);
    void on_comboMediaType_activated(int index);
    void on_comboLayout_activated(int index);
    void on_comboCutOpt_activated(int index);
    void on_cmbAutoRotation_activated(int index);
    void on_checkUniDirection_stateChanged(int state);
    void on_checkBox_stateChanged(int state);
    void on_btnDefaultSettings_clicked();
    void on_btnLabelAutoCali_clicked();
    void WaitLabelPaperInfo();
    void on_cmbPaperWidth_activated(int index);
    void run_keyboard_paperwidth();
    // Image tab (dialog_main_ukt_image.cpp).
    void on_BtnLoadImage_clicked();
    void on_BtnDeleteImg_clicked();
    void on_IncCopy_clicked();
    void on_DecCopy_clicked();
    void on_prtCopies_editingFinished();
    void run_keyboard_lineEdit9();
    void on_BtnPrint_clicked();
    // System tab.
    void on_btnFWUpgrade_clicked();
    void on_comboPowerSaving_activated(int index);
    void on_cmbLanguage_currentIndexChanged(int index);
    void on_btnDefaultSystem_clicked();
    void on_btnTimeSettings_clicked();
    void on_btnSaveLog_clicked();
    void on_pushButton_clicked();
    // Offsets tab (dialog_main_ukt_offsets.cpp).
    void on_btnSave_clicked();
    void on_btnDefault_clicked();
    void run_keyboard_topoffset();
    void run_keyboard_leftoffset();
    void run_keyboard_topoffset1st();
    void run_keyboard_lineEdit1();     // margins: declared, not connected
    void run_keyboard_lineEdit3();
    void run_keyboard_lineEdit4();
    void run_keyboard_rightmargin();

    // Alignment tab (dialog_main_ukt_alignment.cpp).
    void on_btnSaveAlign_clicked();
    void on_btnDefaultAlign_clicked();
    void on_btnPrintAlign_clicked();
    void run_keyboard_align_startpos();
    void run_keyboard_align_right();
    void run_keyboard_align_left();
    void run_keyboard_align_feedamount();
    void run_keyboard_align_loadpos();
    void run_keyboard_align_cutpos();
    void run_keyboard_align_rightmargin();   // not connected: the field is hidden
    void AlignWaitTimerFired();

protected:
    void OnPrintServerConnected() override;
    void SendStatusPoll() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ShowFirmwareLine();
    void ShowInkLevel(const _GetStatus2Body_& body);
    // Counters tab: the job-status reply.
    void ShowJobStatus();
    // Help tab: its captions in the current language.
    void RefreshHelpTab();
    // Media and quality tab: captions and lists in the current language, then
    // the values of the store and the link's mirror.
    void RefreshMediaTab();
    // System tab: captions, power-saving choice and serial number; the
    // stored language into its choice at construction.
    void RefreshSystemTab();
    void ShowStoredLanguage();
    // The words of the picture buttons and the tabs in the current language
    // (dialog_main_ukt_captions.cpp); the pause button's by the pause flag.
    void ShowCaptions();
    void ShowPauseCaption();
    // The tabs show their symbols and words: grey, and white on the screen's
    // blue when selected.
    void StyleTabs();
    // The network block's widgets handed to m_NetworkBlock; a typed address
    // that is no IPv4 address is refused with this screen's box (its text as
    // the box's informative text for the IP address, as its main text for
    // the others).
    void BindNetworkBlock();

    // Image tab: its defaults and the copies pad's connection; the copies
    // read from prtCopies, clamped to 1..100 and written back when changed.
    void InitImageTab();
    void ReadCopiesField();

public:
    // Image tab: the picture of the logical `path` as Load Image reads it, by
    // the last part of the name after a dot: a PDF's page 0 at 300 dpi, a
    // TIFF page (the chooser for several pages), any other picture; a null
    // image when it cannot be read.
    QImage LoadImageFile(const QString& path, QString* why = nullptr);
    // m_LoadedImage is RGB888, the wire's pixel format, so a print
    // streams its rows as they are.
    bool m_bImageLoaded = false;
    QImage m_LoadedImage;
    QString m_strImagePath;
    uint16_t m_iCopies = 1;

private:
    // Offsets tab: the pad on its three fields, captions and stored values.
    void ConnectOffsetsTab();
    void RefreshOffsetsTab();
    // The numeric pad on one field of this screen (the tabs' editors).
    void EditOnPad(QLineEdit* field);

    // Alignment tab: the pad on its six fields, captions and stored values,
    // the stored alignment to the print server, WaitPrintTimer after `ms`.
    void ConnectAlignmentTab();
    void RefreshAlignmentTab();
    void SendStoredAlignment();
    void ArmAlignWait(qint64 ms);
    // The two ends of a wait: the head cleaning's settings back, or the
    // alignment's rotation back, its button enabled and align mode off.
    void EndHeadCleaningWait();
    void EndAlignWait();

    Ui::dialog_main_ukt* ui;
    QPixmap m_BkgImageTab;     // behind the image tab
    QPixmap m_BkgOtherTabs;    // behind every other tab
};

extern dialog_main_ukt* g_ukt_me;

// The printer link's write callback: the frame goes to the main screen's
// socket (g_ukt_me's).
void SendDataToPrinterCB_UKT(const char* data, int len);

// A paper width in the UI's unit (inches for language 0, millimetres
// otherwise) as dots at 300 dpi, rounded half away from zero.
unsigned int getPaperWidth(float width);

#endif  // TAVOLIN_DIALOG_MAIN_UKT_H
