/*
 * Lets the page chooser count and preview a poppler document's pages. setPdfDoc wraps the caller's
 * document, which must outlive the chooser.
 */
#include "page_select_pdf.h"

#include <poppler-qt5.h>

#include <memory>

#include "page_select_dialog.h"

int CPdfPageSource::PageCount() const
{
    return m_pDoc->numPages();
}

QImage CPdfPageSource::Preview(int index)
{
    // The page object is freed on return; a page the document does not give yields an empty
    // preview.
    const std::unique_ptr<Poppler::Page> page(m_pDoc->page(index));
    if (!page)
        return QImage();
    return page->renderToImage(PAGE_PREVIEW_DPI, PAGE_PREVIEW_DPI, -1, -1, -1, -1, Poppler::Page::Rotate0);
}

void page_select_dialog::setPdfDoc(Poppler::Document* doc)
{
    setPageSource(std::unique_ptr<CPageSource>(new CPdfPageSource(doc)));
}
