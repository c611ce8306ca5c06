// dialog_demo_menu.h - the demo menu, opened by the main screen's "Bespoke
// Menu" button: the Image Editor, the pharmacy, ID card and price tag demos;
// the vendor functions turn the price tag button into the Qumara host
// settings (1) or the BRISALTO menu printing (2).
//
// Every demo runs on the menu's stack as a frameless modal dialog for one
// exec(); the menu stays open underneath and keeps nothing between presses.
//
// The Image Editor: a picture picked in the file explorer (one page of a
// TIFF, chosen when it has several) is laid out in the label canvas editor
// on the paper width of the printer link's media information; on OK the
// canvas is saved under "/home/root/download/edit/" as the picked name
// (base before the first ".", extension after the last "."), numbered
// base1, base2 ... when the name is taken. Every failure ends the flow
// silently.
//
// The picture step is the one the older build does differently (it adds PDF
// pages): it lives in dialog_demo_menu_picture.cpp, which that build
// replaces.
#ifndef TAVOLIN_DIALOG_DEMO_MENU_H
#define TAVOLIN_DIALOG_DEMO_MENU_H

#include <QDialog>
#include <QImage>
#include <QString>

namespace Ui {
class dialog_demo_menu;
}

// Where the Image Editor keeps its results (logical path).
#define EDITOR_SAVE_DIR "/home/root/download/edit"

class dialog_demo_menu : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_demo_menu(QWidget* parent = nullptr);
    ~dialog_demo_menu() override;

    // The logical name the editor's result of `pickedPath` is saved under:
    // the first of base.ext, base1.ext, base2.ext ... that does not exist;
    // a PDF's page is saved with the extension "png". The older main
    // screen's label editor names its results the same way.
    static QString EditorSaveName(const QString& pickedPath);

private slots:
    void on_btnImageEditor_clicked();
    void on_btnPharmacy_clicked();
    void on_btnIdCard_clicked();
    void on_btnPriceTag_clicked();
    void on_btnClose_clicked();

private:
    // The picture of the picked file; a null image ends the flow.
    QImage LoadEditorPicture(const QString& path);

    Ui::dialog_demo_menu* ui;
};

#endif  // TAVOLIN_DIALOG_DEMO_MENU_H
