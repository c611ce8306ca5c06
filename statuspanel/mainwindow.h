// mainwindow.h - the status strip across the top of the screen: title, three
// status icons and the MENU button. It owns the printer link.
#ifndef TAVOLIN_STATUSPANEL_MAINWINDOW_H
#define TAVOLIN_STATUSPANEL_MAINWINDOW_H

#include <QMainWindow>
#include <QTranslator>

namespace Ui {
class MainWindow;
}

// The translator of the whole program; it lives as long as the program.
extern QTranslator gTranslator;

// Logical path of the translation file.
extern const char* const STATUSPANEL_TRANSLATION_FILE;   // "/home/root/lang_eng.qm"

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

private slots:
    void on_btn_management_clicked();

private:
    Ui::MainWindow* ui;
};

#endif  // TAVOLIN_STATUSPANEL_MAINWINDOW_H
