// dialog_information.h - the About dialog: version, fixed statistics and an
// ink display of three gradient bars on a picture. It fades in when run.
#ifndef TAVOLIN_STATUSPANEL_DIALOG_INFORMATION_H
#define TAVOLIN_STATUSPANEL_DIALOG_INFORMATION_H

#include <QDialog>

class QLabel;

namespace Ui {
class Dialog_information;
}

constexpr int ABOUT_FADE_MS = 1500;

class Dialog_information : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog_information(QWidget* parent = nullptr);
    ~Dialog_information() override;

    // Fades the dialog in, then runs it modally.
    int exec() override;

    QLabel* inkPicture() const { return m_pPicture; }
    QLabel* inkBar(int colour) const { return m_pBars[colour]; }

private:
    Ui::Dialog_information* ui;
    QLabel* m_pPicture = nullptr;
    QLabel* m_pBars[3] = {};
};

#endif  // TAVOLIN_STATUSPANEL_DIALOG_INFORMATION_H
