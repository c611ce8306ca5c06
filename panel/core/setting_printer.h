// setting_printer.h - the printer settings dialog: quality, direction, input
// resolution, media, media type, cutting, layout, logging, power saving, the
// label calibration, the UI language and the serial number.
//
// It edits the printer link's copy of the printer settings record in place
// (EditMirror, under the mirror lock) and sends the whole record (command 15)
// only on a media choice, a power-saving choice, the calibration button and
// CLOSE; other changes take effect in the mirror at once and reach the print
// server with the next send. Leaving any other way sends nothing. The language
// is the one value kept in the panel's settings files, stored with
// Settings_update so that keys the print server wrote meanwhile survive.
//
// Calibration: the record, the media words with the lengths zeroed (17), the
// calibration request (18); then a poll 5 s later and every 2 s (CPanelTime)
// until the mirror holds a label length, at most ten media requests; the
// failure text after the tenth. The poll timer belongs to the dialog, so
// closing the dialog ends the polling (not the printer's calibration).
//
// The older build replaces two pieces, each in a file of its own:
// setting_printer_media.cpp (the media choice) and setting_printer_poll.cpp
// (the request each poll sends).
//
// Precondition: the printer link g_PtrCtrl exists (the main screen made it).
#ifndef TAVOLIN_SETTING_PRINTER_H
#define TAVOLIN_SETTING_PRINTER_H

#include <QDialog>
#include <QString>
#include <QTimer>

#include <cstdint>

namespace Ui {
class setting_printer;
}

// Calibration polls after the first check: ten media requests in all.
constexpr int CALIBRATION_RETRIES = 10;
constexpr int CALIBRATION_FIRST_CHECK_MS = 5000;
constexpr int CALIBRATION_POLL_MS = 2000;

class setting_printer : public QDialog
{
    Q_OBJECT

public:
    explicit setting_printer(QWidget* parent = nullptr);
    ~setting_printer() override;

    // The calibration result line for a label length in feed steps: the
    // length in whole millimetres (274 x steps / 10000, truncated) after the
    // prefix of the media (gap labels or black-mark pages); a negative
    // length is "Invalid Configuration!".
    static QString MediaLengthText(uint8_t mediaType, int32_t steps);

    int m_iCaliRetry = 0;   // media polls left in a running calibration

private slots:
    void on_comboQuality_activated(int index);
    void on_checkUniDirection_stateChanged(int state);
    void on_comboDPI_activated(int index);
    void on_comboMedia_activated(int index);
    void on_comboMediaType_activated(int index);
    void on_comboCutOpt_activated(int index);
    void on_comboLayout_activated(int index);
    void on_checkBox_stateChanged(int state);
    void on_comboPowerSaving_activated(int index);
    void on_cmbLanguage_currentIndexChanged(int index);
    void on_tabWidget_currentChanged(int index);
    void on_btnLabelAutoCali_clicked();
    void on_pushButton_clicked();
    void WaitLabelPaperInfo();

private:
    void ApplyStyles();
    void ShowRecord();
    // The Label tab's text for the media chosen now: the length measured for
    // it, a request to calibrate, or that continuous media needs none.
    void ShowMediaInfo();
    // The media width of the link's last media information.
    void ShowMediaWidth();
    // Link events while the dialog is open: a media information that comes
    // (the main screen asks for it once new media is measured) is shown on
    // the paper tab.
    void OnPrinterEvent(int event);
    // Command 15 with the mirror's record.
    void SendSettings();
    // The request one calibration poll sends (the media information).
    void RequestCalibrationPoll();
    // Enables or disables the calibration button (for the replaced pieces,
    // which do not see the form).
    void EnableCalibration(bool enabled);

    Ui::setting_printer* ui;
    uint8_t m_LengthMedia = 0;   // the media the mirror's label length was measured on
    QTimer m_CaliTimer;   // single shot; a child of this dialog, so it ends with it
};

#endif  // TAVOLIN_SETTING_PRINTER_H
