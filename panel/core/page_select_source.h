// page_select_source.h - where the page chooser's pages come from.
//
// The chooser only asks a source for its page count and for a preview of one
// page. This build reads the frames of a multi-image file through the
// caller's QImageReader (kind 2); a build that also chooses PDF pages adds a
// source of kind 1 in a file of its own and hands it to
// page_select_dialog::setPageSource, so the chooser itself stays one file.
#ifndef TAVOLIN_PAGE_SELECT_SOURCE_H
#define TAVOLIN_PAGE_SELECT_SOURCE_H

#include <QImage>

class QImageReader;

enum PageSourceKind {
    PAGE_SOURCE_NONE = 0,
    PAGE_SOURCE_PDF = 1,            // not built into appTavolin
    PAGE_SOURCE_IMAGE_READER = 2,
};

class CPageSource
{
public:
    virtual ~CPageSource() = default;
    virtual PageSourceKind Kind() const = 0;
    virtual int PageCount() const = 0;
    // Rendering takes long enough that the chooser shows its loading picture.
    virtual bool SlowPreview() const { return false; }
    // The page `index` (0-based) as a picture; a null image when it cannot
    // be read.
    virtual QImage Preview(int index) = 0;
};

// The frames of the caller's reader's file; the reader stays the caller's.
class CImageReaderPageSource : public CPageSource
{
public:
    explicit CImageReaderPageSource(QImageReader* reader) : m_pReader(reader) {}
    PageSourceKind Kind() const override { return PAGE_SOURCE_IMAGE_READER; }
    int PageCount() const override;
    QImage Preview(int index) override;

private:
    QImageReader* m_pReader;
    bool m_bFailed = false;   // a read through m_pReader failed
};

#endif  // TAVOLIN_PAGE_SELECT_SOURCE_H
