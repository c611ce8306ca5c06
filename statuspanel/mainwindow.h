// mainwindow.h - the status strip across the top of the screen: title, three
// status icons and the MENU button. It owns the printer link.
#ifndef TAVOLIN_STATUSPANEL_MAINWINDOW_H
#define TAVOLIN_STATUSPANEL_MAINWINDOW_H

#include <QMainWindow>
#include <QTranslator>

class QLabel;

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
    // The printer answered: its status icons take the place of the note.
    void showStatusIcons();

private:
    Ui::MainWindow* ui;
    QLabel* m_pNoAnswer = nullptr;
};

#endif  // TAVOLIN_STATUSPANEL_MAINWINDOW_H
