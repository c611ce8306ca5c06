// page_select_dialog.h - choosing one page of a multi-page picture file.
//
// The screens that load pictures open it for a file of more than one page:
// they hand it the page source, run it modally, read GetPageIdx() and load
// that page themselves. There is no cancel: however the dialog is closed,
// the page last shown is the choice.
#ifndef TAVOLIN_PAGE_SELECT_DIALOG_H
#define TAVOLIN_PAGE_SELECT_DIALOG_H

#include <QDialog>

#include <memory>

#include "page_select_source.h"

class QImageReader;
namespace Poppler {
class Document;
}
namespace Ui {
class page_select_dialog;
}

class page_select_dialog : public QDialog
{
    Q_OBJECT

public:
    explicit page_select_dialog(QWidget* parent = nullptr);
    ~page_select_dialog() override;

    // The frames of `reader` (owned by the caller); shows the first one.
    void setImageReader(QImageReader* reader);
    // The pages of a PDF document (owned by the caller); defined by the build
    // that carries PDF pages, next to its source of kind 1.
    void setPdfDoc(Poppler::Document* doc);
    // Any source; shows its first page.
    void setPageSource(std::unique_ptr<CPageSource> source);
    // Shows page `index` of `count`, the index clamped to the pages there are.
    void setPageNum(int count, int index);
    int GetPageIdx() const { return m_iPageIdx; }
    int SourceKind() const { return m_iSourceKind; }
    // False once OK has let go of the source.
    bool HasSource() const { return m_pSource != nullptr; }

private slots:
    void on_pushButton_clicked();     // "+"
    void on_pushButton_2_clicked();   // "-"
    void on_pushButton_3_clicked();   // "OK"

private:
    void EnableButtons(bool enable);

    Ui::page_select_dialog* ui;
    std::unique_ptr<CPageSource> m_pSource;
    int m_iPageCount = 0;
    int m_iPageIdx = 0;
    int m_iSourceKind = PAGE_SOURCE_NONE;
};

#endif  // TAVOLIN_PAGE_SELECT_DIALOG_H
