// bootingcheck.h - the basic check of the factory test hub: are the three
// kernel modules that printing needs loaded, does the print server run, and
// which kernel build is this. A snapshot taken once at construction; the
// screen sends nothing and changes nothing.
#ifndef TAVOLIN_BOOTINGCHECK_H
#define TAVOLIN_BOOTINGCHECK_H

#include <QDialog>
#include <QString>

#include <functional>

namespace Ui {
class BootingCheckDialog;
}

class BootingCheck : public QDialog
{
    Q_OBJECT

public:
    explicit BootingCheck(QWidget* parent = nullptr);
    ~BootingCheck() override;

    void CheckModule();
    void CheckProcess();
    void CheckFirmVer();

    // The kernel version field of uname(2) (its build stamp); false when
    // uname fails. Tests put a stand-in here: the machine's own kernel says
    // nothing about the printer's.
    static std::function<bool(QString*)> s_Uname;
    static bool SystemUname(QString* version);

private slots:
    void on_pushButton_clicked();

private:
    Ui::BootingCheckDialog* ui;
};

#endif  // TAVOLIN_BOOTINGCHECK_H
