// interfacetest.h - the interface check of the factory test hub: lists the
// USB storage devices the kernel reports, refreshed twice a second in a small
// box, and opens the Wi-Fi dialog for the wireless check. It sends nothing to
// the print server.
#ifndef TAVOLIN_INTERFACETEST_H
#define TAVOLIN_INTERFACETEST_H

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

namespace Ui {
class interfaceTestDialog;
}

class interfaceTest : public QDialog
{
    Q_OBJECT

public:
    explicit interfaceTest(QWidget* parent = nullptr);
    ~interfaceTest() override;

    void popMessageBox();
    void UsbCheck();

    // The open USB box; null once it is cancelled or gone.
    QPointer<QMessageBox> m_pUsbBox;
    bool m_bCloseRequest = false;

private slots:
    void on_btUsb_clicked();
    void on_btWifi_clicked();
    void on_pushButton_clicked();
    void onBtnClicked();

private:
    Ui::interfaceTestDialog* ui;
};

#endif  // TAVOLIN_INTERFACETEST_H
