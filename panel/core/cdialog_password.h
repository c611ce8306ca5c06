// cdialog_password.h - the access-code dialog behind the hidden service entry.
//
// The code is typed on the on-screen keyboard and compared with three fixed
// codes on OK; the result goes into g_devmenu_show and g_iServiceMenu_show,
// from which the opener decides which service screen to show. The dialog
// leaves both globals alone on a wrong code, so the opener clears them before
// exec(). It opens no screen itself.
#ifndef TAVOLIN_CDIALOG_PASSWORD_H
#define TAVOLIN_CDIALOG_PASSWORD_H

#include <QDialog>
#include <QString>

namespace Ui {
class CDialog_password;
}

// g_iServiceMenu_show values.
constexpr int SERVICE_MENU_NONE = 0;
constexpr int SERVICE_MENU_SENSOR = 1;   // sensor_test
constexpr int SERVICE_MENU_QA = 2;       // setQaDialog

extern bool g_devmenu_show;        // developer access granted
extern int g_iServiceMenu_show;    // SERVICE_MENU_*

class CDialog_password : public QDialog
{
    Q_OBJECT

public:
    explicit CDialog_password(QWidget* parent = nullptr);
    ~CDialog_password() override;

    QString m_strPassword;   // the code as it stood when the keyboard last closed

public slots:
    void run_keyboard_lineEdit3();

private slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    Ui::CDialog_password* ui;
};

#endif  // TAVOLIN_CDIALOG_PASSWORD_H
