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
// 1 to 100 copies. The margin, quality, media and system tabs are laid out
// in the form; their actions are not bound yet.
//
// Limitations: the screen never reconnects; a closed connection leaves the
// status lines as they were.
#ifndef TAVOLIN_CLASSIC_WIDGET_H
#define TAVOLIN_CLASSIC_WIDGET_H

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "cmainscreenbase.h"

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

public slots:
    void slot_printer_event(int iEvt);
    // The label canvas editor on the loaded picture; no button of the form
    // opens it.
    void on_BtnEditImg_clicked();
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

protected:
    void OnPrintServerConnected() override;
    void SendStatusPoll() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowFirmwareLine();
    // Tab 1 (widget_image.cpp).
    void InitImageTab();
    void ShowLoadedImage();
    // The copies from the field's text, clamped to 1..100 and shown back.
    void ReadCopiesField();
    void ShowInkLevel(const _GetStatus2Body_& body);

    int m_iInstallInk = 1;
    // The poll's sensor request goes out on its first run, then after each
    // device reply.
    bool m_bSensorAsked = false;
    QPixmap m_ImageBackground;   // tab 1
    QPixmap m_Background;        // every other tab
    Ui::Widget* ui;
};

extern Widget* g_me;

// The printer link's write callback: the frame goes to the main screen's
// socket (g_me's).
void SendDataToPrinterCB(const char* data, int len);

#endif  // TAVOLIN_CLASSIC_WIDGET_H
