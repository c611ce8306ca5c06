// page_select_pdf.h - PDF pages as a source of the page chooser.
//
// The older build chooses PDF pages as well as the frames of a multi-image
// file. The chooser draws each page it shows at 72 dpi: a preview, not the
// picture that is printed (the caller renders the chosen page itself).
#ifndef TAVOLIN_PAGE_SELECT_PDF_H
#define TAVOLIN_PAGE_SELECT_PDF_H

#include "page_select_source.h"

namespace Poppler {
class Document;
}

// The pages of the caller's document; the document stays the caller's.
class CPdfPageSource : public CPageSource
{
public:
    explicit CPdfPageSource(Poppler::Document* doc) : m_pDoc(doc) {}
    PageSourceKind Kind() const override { return PAGE_SOURCE_PDF; }
    int PageCount() const override;
    bool SlowPreview() const override { return true; }
    // A null image for a page the document does not give.
    QImage Preview(int index) override;

private:
    Poppler::Document* m_pDoc;
};

// The chooser's preview resolution.
constexpr int PAGE_PREVIEW_DPI = 72;

#endif  // TAVOLIN_PAGE_SELECT_PDF_H
