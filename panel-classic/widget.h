// widget.h - appUkt's classic main screen: the only main screen of the older
// build, a tabbed window whatever the edition.
//
// It owns the link to the print server (CMainScreenBase), polls the printer
// every second (status, and a sensor request each time the previous device
// reply has come in), and shows the paper and printer lines, one ink gauge
// for the lowest level and the firmware line. Its right column carries the
// ten maintenance buttons; tab 0 opens the system menu, after whose
// developer code the hidden "DEV MENU" button opens the factory test hub.
// Tab 1 prints one picture (widget_image.cpp): a picture or a PDF or TIFF
// page loaded through the file explorer, previewed, printed as one page with
// 1 to 100 copies. Tabs 2 to 5 (widget_settings.cpp, widget_network.cpp,
// widget_usb.cpp) edit the image margins in the settings store, the printer
// settings in the link's mirror (sent whole with each change), run the label
// calibration, and carry the network address of the wired adapter, the
// firmware upgrade and the log save from a USB stick. Ten presses in the
// top-left corner open the service entry.
//
// Limitations: the screen never reconnects; a closed connection leaves the
// status lines as they were.
#ifndef TAVOLIN_CLASSIC_WIDGET_H
#define TAVOLIN_CLASSIC_WIDGET_H

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "cmainscreenbase.h"
#include "wired_network_block.h"

class QLineEdit;
class QMouseEvent;

namespace Ui {
class Widget;
}

class Widget : public QWidget, public CMainScreenBase
{
    Q_OBJECT

public:
    // `listener` is installed as this screen's event filter; it is not the
    // parent (the screen has none).
    explicit Widget(QWidget* listener);
    ~Widget() override;

    // First requests once the connection is up (RequestFirstSettings).
    void init_printer_settings();
    // Takes a status body into the status copy (TakeStatusReply), the status
    // lines and the ink gauge.
    void update_printer_status(const _GetStatus2Body_* body);

    // What the install-ink button sends next: CartridgeChange(0) while 1,
    // CartridgeChange(1) while 0; the last sensor reply sets it.
    int InstallInkToggle() const { return m_iInstallInk; }

    // Tab 1's picture: loaded flag, the picture as RGB888, its file, and
    // the copies (1 to 100).
    bool m_bImageLoaded = false;
    QImage m_LoadedImage;
    QString m_strImagePath;
    uint16_t m_iCopies = 1;

    // The label canvas editor on the loaded picture; no button of the form
    // opens it. A plain method, not a slot: the form's auto-connection would
    // look for a button of that name and warn that there is none.
    void on_BtnEditImg_clicked();

public slots:
    void slot_printer_event(int iEvt);
    // The status poll and the firmware-version retry of the base.
    void timer_update_printer_status();
    void timercb_InitSettings();

private slots:
    void on_btnInstallInk_clicked();
    void on_btnPause_clicked();
    void on_btnMenu_clicked();
    void on_pushButton_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_BtnLoadImage_clicked();
    void on_BtnDeleteImg_clicked();
    void on_BtnPrint_clicked();
    void on_IncCopy_clicked();
    void on_DecCopy_clicked();
    void on_prtCopies_editingFinished();
    void run_keyboard_lineEdit9();

    // Tab 2: the margins.
    void run_keyboard_lineEdit1();
    void run_keyboard_lineEdit3();
    void run_keyboard_lineEdit4();
    void on_btnSave_clicked();
    void on_btnDefault_clicked();
    // Tabs 3 and 4: printer settings and the label calibration.
    void on_comboQuality_activated(int index);
    void on_comboMedia_activated(int index);
    void on_comboMediaType_activated(int index);
    void on_comboLayout_activated(int index);
    void on_comboCutOpt_activated(int index);
    void on_cmbAutoRotation_activated(int index);
    void on_btnLabelAutoCali_clicked();
    void WaitLabelPaperInfo();
    // Tab 5: system.
    void on_comboPowerSaving_activated(int index);
    void on_checkBox_stateChanged(int state);
    void on_btnTimeSettings_clicked();
    void on_btnFWUpgrade_clicked();
    void on_btnSaveLog_clicked();

public:
    // USB stick searches (widget_usb.cpp): 1 when found, with `path` set.
    int Find_UpgradeScripFile(QString& path);
    int Get_UsbPath(QString& path);

protected:
    void OnPrintServerConnected() override;
    void SendStatusPoll() override;
    void paintEvent(QPaintEvent* event) override;
    // The hidden corner of the service entry.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ShowFirmwareLine();
    // Tab 1 (widget_image.cpp).
    void InitImageTab();
    void ShowLoadedImage();
    // The copies from the field's text, clamped to 1..100 and shown back.
    void ReadCopiesField();
    void ShowInkLevel(const _GetStatus2Body_& body);

    // Tab refreshes (widget_settings.cpp, widget_network.cpp).
    void ShowMargins();
    void ShowQuality();
    void ShowMedia();
    // The media width of the link's last media information.
    void ShowMediaWidth();
    void ShowSystem();
    // Tab 5's network block: the form's widgets handed to m_NetworkBlock,
    // which takes the operator's entries; a typed address that is no IPv4
    // address is refused with a plain box.
    void BindNetworkBlock();
    void SaveMargins();
    // Changes the mirror's printer settings under its lock and sends the
    // whole record.
    template <typename Fn>
    void EditSettingsAndSend(Fn&& edit);

    int m_iInstallInk = 1;
    // The poll's sensor request goes out on its first run, then after each
    // device reply.
    bool m_bSensorAsked = false;
    // Label calibration: checks left after the first.
    int m_iCaliCount = 0;
    // Network block: its state and work (wired_network_block.h).
    CWiredNetworkBlock m_NetworkBlock{CWiredNetworkBlock::FIELDS_UTF8};
    QPixmap m_ImageBackground;   // tab 1
    QPixmap m_Background;        // every other tab
    Ui::Widget* ui;
};

extern Widget* g_me;

// Presses counted in the hidden corner, for the life of the program.
extern int g_iCornerPresses;

// The printer link's write callback: the frame goes to the main screen's
// socket (g_me's).
void SendDataToPrinterCB(const char* data, int len);

#endif  // TAVOLIN_CLASSIC_WIDGET_H
