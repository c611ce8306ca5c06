// save_sn_dialog.h - the serial number and the two factory flags, written
// into the factory record in flash ("/dev/mtd2").
//
// The serial is scanned into the entry with a USB barcode scanner or typed;
// the check boxes change the program's copy of the flags at once; a save
// builds the record (factory_flash_record.h), erases its whole 64 KiB block
// and writes it. The save button then asks the print server to reload its
// settings (sub-command 33); Enter in the entry asks first and sends nothing.
// A partition that cannot be opened or asked for its geometry, or an erase or
// write that the flash refuses, shows "Failed to save S/N!" (nothing is
// erased or written when the partition cannot be used at all).
//
// The form may lack the driver IC check box (the older build's form has
// none); the dialog then leaves that flag alone.
#ifndef TAVOLIN_SAVE_SN_DIALOG_H
#define TAVOLIN_SAVE_SN_DIALOG_H

#include <QDialog>

namespace Ui {
class save_sn_dialog;
}

class save_sn_dialog : public QDialog
{
    Q_OBJECT

public:
    explicit save_sn_dialog(QWidget* parent = nullptr);
    ~save_sn_dialog() override;

    // Connected when the form has the check box.
    void on_chkDriverICType_clicked(bool checked);

private slots:
    void on_pushButton_2_clicked();
    void on_lineEdit_returnPressed();
    void on_checkBox_clicked(bool checked);
    void on_pushButton_3_clicked();
    void on_pushButton_clicked();

private:
    // Builds and writes the record; false (after the message) on a failure.
    bool WriteRecord();

    Ui::save_sn_dialog* ui;
};

#endif  // TAVOLIN_SAVE_SN_DIALOG_H
