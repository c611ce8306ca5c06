// pharmacydialog.h - the pharmacy label demo.
//
// A scanner types a code and Return into the line edit; the code picks a
// medicine record (a picture and a sectioned text file in "./medicine/" of
// the working directory), whose texts fill the fields over the label
// artwork. The composed label is grabbed from the screen and stored in the
// print server's image slot 0; Print prints the label as shown. The status
// line turns red for good once the printer is found neither ready nor
// printing.
#ifndef TAVOLIN_PHARMACYDIALOG_H
#define TAVOLIN_PHARMACYDIALOG_H

#include <QDialog>
#include <QString>

namespace Ui {
class PharmacyDialog;
}

class PharmacyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PharmacyDialog(QWidget* parent = nullptr);
    ~PharmacyDialog() override;

    // The picture path of a scanned code (the default record for any code
    // not in the table).
    static QString MedicinePicture(const QString& code);

    bool Load_Effect_Warning(QString path);
    bool checkPrintStatus();

signals:
    void signal_putImage();

public slots:
    void select_medicine(QString strFileName);
    void slot_putImage();

private slots:
    void on_lineEdit_returnPressed();
    void on_btPrint_clicked();
    void on_btCancel_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The label as shown, at its print size.
    QImage GrabLabel() const;
    void ShowStatusError();
    // Back to waiting for the scanner.
    void AwaitScan();

    Ui::PharmacyDialog* ui;
    // Would make Print send the stored-image print request; nothing sets it.
    int m_iPrintPending = 0;
};

#endif  // TAVOLIN_PHARMACYDIALOG_H
