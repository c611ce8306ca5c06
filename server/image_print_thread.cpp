#include "image_print_thread.h"

#include "print_thread.h"

#include <QDebug>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace {

// The work buffers grow to a page's extended image (over 100 MB for a long
// page at 600 dpi) and are kept from page to page. Their first touch faults
// in every 4 KB page on its own; where the kernel offers large pages for
// memory that asks for them, the buffers ask, so that a page's first swaths
// are not held up by that. Where it does not, nothing changes.
void AskForLargePages(void *p, size_t bytes)
{
    const quintptr page = 2u << 20;
    const quintptr from = (reinterpret_cast<quintptr>(p) + page - 1) & ~(page - 1);
    const quintptr to = (reinterpret_cast<quintptr>(p) + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

CImagePrintThread::CImagePrintThread()
{
    std::memset(m_gamma, 0, sizeof(m_gamma));
    m_jitter = [this] { return quint32(m_JitterEngine()); };
    m_pConvBuf = static_cast<quint8 *>(std::malloc(IMAGE_WORK_BUFFER_BYTES));
    m_pDropBuf = static_cast<quint8 *>(std::malloc(IMAGE_WORK_BUFFER_BYTES));
    if (m_pConvBuf && m_pDropBuf) {
        m_ConvBufSize = IMAGE_WORK_BUFFER_BYTES;
        m_DropBufSize = IMAGE_WORK_BUFFER_BYTES;
    } else {
        qDebug("[RIR][ERROR]%s: no memory for the work buffers", __FUNCTION__);
    }
    m_pPrintThread = new PrintThread();
    m_pPrintThread->start();
}

CImagePrintThread::~CImagePrintThread()
{
    delete m_pPrintThread;
    std::free(m_pConvBuf);
    std::free(m_pDropBuf);
}

bool CImagePrintThread::GrowBuffers(size_t bytes)
{
    if (bytes > m_ConvBufSize || m_pConvBuf == nullptr) {
        quint8 *grown = static_cast<quint8 *>(std::realloc(m_pConvBuf, bytes));
        if (grown == nullptr)
            return false;
        m_pConvBuf = grown;
        m_ConvBufSize = bytes;
        AskForLargePages(grown, bytes);
    }
    if (bytes > m_DropBufSize || m_pDropBuf == nullptr) {
        quint8 *grown = static_cast<quint8 *>(std::realloc(m_pDropBuf, bytes));
        if (grown == nullptr)
            return false;
        m_pDropBuf = grown;
        m_DropBufSize = bytes;
        AskForLargePages(grown, bytes);
    }
    return true;
}
