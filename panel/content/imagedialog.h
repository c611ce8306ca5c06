// imagedialog.h - the image print screen: eight picture slots filled from the
// printer's storage or a USB stick, printed as one document through the
// printer link, with a status strip and the operator's maintenance buttons.
//
// The standard main screen opens it modally; the screen needs g_PtrCtrl with
// its write callback and the printer settings already read from the printer,
// and relies on the main screen's status polling for the strip.
//
// Sources, one concern each, so that the older panel build can replace one
// of them alone:
//   imagedialog.cpp           construction, loading, slots, print, copies,
//                             quality, printer settings
//   imagedialog_pdf.cpp       a PDF file's page as a picture
//   imagedialog_status.cpp    the status strip's 1 s refresh
//   imagedialog_service.cpp   stop and the six maintenance buttons
//   imagedialog_pause.cpp     pause / resume and its caption
//   imagedialog_qa.cpp        the factory test hub button
//   imagedialog_download.cpp  download mode
//   imagedialog_single_print.cpp  the downloaded-slot print
//   imagedialog.ui            the form
//
// Threads: GUI thread only. The link's mirror is read through its lock.
#ifndef TAVOLIN_IMAGEDIALOG_H
#define TAVOLIN_IMAGEDIALOG_H

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <memory>

namespace Ui {
class ImageDialog;
}

class QPaintEvent;
struct _GetStatus2Body_;

// Picture slots of the screen.
constexpr int IMAGE_SLOT_COUNT = 8;

class ImageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImageDialog(QWidget* parent = nullptr);
    ~ImageDialog() override;

    void window_style();
    // The quality button's caption from the quality byte; checks Photo Mode
    // when its bit is set (never unchecks it).
    void update_quality_btn();
    // The three indicators from the last status reply, and what a checked
    // one means in lblPrinterCause (or that the print server is not
    // reached). Always 0.
    int imgdlg_check_printer_status();
    // Asks the printer for the pen's TSR value and temperature.
    void gettsrtemp();
    // The status tick's pen line (none in the older build).
    void ShowPenValues();
    // Nothing switches the mode: it is only logged.
    void SetDownloadMode(int mode);
    void ShowFaultCause(const _GetStatus2Body_& status);

    Ui::ImageDialog* ui;
    uint16_t m_iCopies = 1;
    int m_iImageCount = 0;
    int m_iImagePos = 0;
    uint8_t m_SelectMask = 0;
    bool m_bLoaded[IMAGE_SLOT_COUNT] = {};
    QImage m_SlotImage[IMAGE_SLOT_COUNT];
    bool m_bDownloadMode = false;
    std::unique_ptr<QPixmap> m_pBackground;

public slots:
    void slot_StatusCheckTimer();
    void on_btnClose_clicked();
    void on_BtnLoadImage_clicked();
    void on_BtnDeleteImg_clicked();
    void on_BtnSinglePrt_clicked();
    void on_IncCopy_clicked();
    void on_DecCopy_clicked();
    void on_BtnPrint_clicked();
    void on_BtnPaperForward_clicked();
    void on_BtnEject_clicked();
    void on_BtnCutPaper_clicked();
    void on_BtnDecap_clicked();
    void on_BtnCap_clicked();
    void on_BtnServicing_clicked();
    void on_prtCopies_editingFinished();
    void on_checkBox_1_stateChanged(int state);
    void on_checkBox_2_stateChanged(int state);
    void on_checkBox_3_stateChanged(int state);
    void on_checkBox_4_stateChanged(int state);
    void on_checkBox_5_stateChanged(int state);
    void on_checkBox_6_stateChanged(int state);
    void on_checkBox_7_stateChanged(int state);
    void on_checkBox_8_stateChanged(int state);
    void on_label_Img0_clicked();
    void on_label_Img1_clicked();
    void on_label_Img2_clicked();
    void on_label_Img3_clicked();
    void on_label_Img4_clicked();
    void on_label_Img5_clicked();
    void on_label_Img6_clicked();
    void on_label_Img7_clicked();
    void run_keyboard_lineEdit3();
    void on_btQuality_clicked();
    void on_btStop_clicked();
    void on_btPaperType_clicked();
    void on_chkPhotoMode_stateChanged(int state);
    void on_btnPause_clicked();
    void on_btnQAVal_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

public:
    // ---- the steps behind the slots ----------------------------------------
    // The picture of a file by its extension; null when it cannot be read.
    QImage ReadImageFile(const QString& path, QString* why = nullptr);
    // Page 0 of a PDF file at the print resolution; null when it cannot be
    // rendered (imagedialog_pdf.cpp).
    QImage ReadPdfPage(const QString& path);
    // A tap on thumbnail `slot`.
    void SelectSlot(int slot);
    // Check box `slot` + 1 changed to `state`.
    void CheckSlot(int slot, int state);
    // The copies from the field's text: the whole number within 1..100, the
    // field corrected when it showed something else.
    void ReadCopiesField();
    // The pause button's caption from the link's pause flag.
    void ShowPauseCaption();
    // Step 7 of the construction: the print buttons for the mode.
    void SetUpPrintButtons();
    // In download mode, the slot's picture goes to the printer's slot too.
    void DownloadSlot(int slot);
    // The older build's download-mode button: switches between printing at
    // once and printing the stored slots (its imagedialog_download.cpp
    // connects and defines it; this build has no such button).
    void on_BtnDownloadMode_clicked();
};

#endif  // TAVOLIN_IMAGEDIALOG_H
