#include "image_print_thread.h"

#include "large_buffer.h"
#include "print_thread.h"

#include <QDebug>

#include <cstdlib>
#include <cstring>

CImagePrintThread::CImagePrintThread()
{
    std::memset(m_gamma, 0, sizeof(m_gamma));
    m_jitter = [this] { return quint32(m_JitterEngine()); };
    m_pConvBuf = static_cast<quint8 *>(MallocLarge(IMAGE_WORK_BUFFER_BYTES));
    m_pDropBuf = static_cast<quint8 *>(MallocLarge(IMAGE_WORK_BUFFER_BYTES));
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
        quint8 *grown = static_cast<quint8 *>(ReallocLarge(m_pConvBuf, bytes));
        if (grown == nullptr)
            return false;
        m_pConvBuf = grown;
        m_ConvBufSize = bytes;
    }
    if (bytes > m_DropBufSize || m_pDropBuf == nullptr) {
        quint8 *grown = static_cast<quint8 *>(ReallocLarge(m_pDropBuf, bytes));
        if (grown == nullptr)
            return false;
        m_pDropBuf = grown;
        m_DropBufSize = bytes;
    }
    return true;
}
