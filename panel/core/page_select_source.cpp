#include "page_select_source.h"

#include <QImageReader>

int CImageReaderPageSource::PageCount() const
{
    return m_pReader->imageCount();
}

QImage CImageReaderPageSource::Preview(int index)
{
    if (!m_pReader->jumpToImage(index))
        return QImage();
    return m_pReader->read();
}
