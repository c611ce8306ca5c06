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
// The older build removes the driver IC check box from the form; its save
// keeps the driver IC type that the record in flash holds and asks the print
// server for nothing (save_sn_dialog_build.cpp, one per build).
#ifndef TAVOLIN_SAVE_SN_DIALOG_H
#define TAVOLIN_SAVE_SN_DIALOG_H

#include <QDialog>

class ctrl_mtd;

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

    // What the builds do differently (save_sn_dialog_build.cpp):
    // the controls of the shared form that a build lacks,
    void AdaptFormToBuild();
    // the bytes of the record in the open partition `flash` that the new
    // `record` keeps before both are written (false: they cannot be read),
    bool KeepStoredBytes(ctrl_mtd& flash, QByteArray& record);
    // and whether the save button asks the print server to reload.
    static bool SaveButtonReloads();

    Ui::save_sn_dialog* ui;
};

#endif  // TAVOLIN_SAVE_SN_DIALOG_H
