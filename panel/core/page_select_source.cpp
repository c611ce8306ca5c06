#include "page_select_source.h"

#include <QImageReader>

#include "picture_reader.h"
#include "tiff_page.h"

int CImageReaderPageSource::PageCount() const
{
    return m_pReader->imageCount();
}

QImage CImageReaderPageSource::Preview(int index)
{
    // A page of a file is read through a reader of its own (tiff_page.h): a
    // page that fails must not leave the caller's reader to be read again.
    // A preview is no wider than the print: a page whose decoding the
    // panel's memory cannot take stays blank instead of being decoded.
    if (!m_pReader->fileName().isEmpty())
        return ReadImageFrame(m_pReader->fileName(), index, PRINT_WIDTH_DOTS_300);
    // A reader on a device of the caller's: read through it until it fails.
    if (m_bFailed || !m_pReader->jumpToImage(index))
        return QImage();
    const QImage page = m_pReader->read();
    m_bFailed = page.isNull();
    return page;
}
