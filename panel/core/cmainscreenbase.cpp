#include "cmainscreenbase.h"

#include <QMutexLocker>

const char* const kPrintServerHost = "127.0.0.1";

namespace {
constexpr int WRITE_WAIT_MS = 3000;
}  // namespace

CMainScreenBase::CMainScreenBase() = default;

CMainScreenBase::~CMainScreenBase()
{
    // The socket's last signals must not reach a screen that is going away.
    m_Socket.disconnect();
    m_Socket.abort();
}

CTavoPrinter* CMainScreenBase::CreatePrinterLink(QObject* screen, PrinterWriteCB writer)
{
    CTavoPrinter* link = new CTavoPrinter(screen);
    g_PtrCtrl = link;
    link->SetWriteCB(writer);
    link->start();
    return link;
}

void CMainScreenBase::ConnectPrintServer(QObject* screen)
{
    QObject::connect(&m_Socket, &QTcpSocket::connected, screen, [this] { slot_ConnectServer(); });
    QObject::connect(&m_Socket, &QTcpSocket::readyRead, screen, [this] { slot_readMessage(); });
    QObject::connect(&m_Socket, &QTcpSocket::disconnected, screen, [this] { slot_connectionClosedByServer(); });
    QObject::connect(&m_Socket, &QAbstractSocket::errorOccurred, screen, [this] { slot_error(); });
    m_Socket.connectToHost(QString::fromLatin1(kPrintServerHost), PRINT_SERVER_PORT, QIODevice::ReadWrite,
                           QAbstractSocket::AnyIPProtocol);
}

void CMainScreenBase::SendDataToPrinter(const char* data, int len)
{
    // A refused or lost connection leaves the device open but unconnected.
    if (!m_Socket.isOpen() || m_Socket.state() == QAbstractSocket::UnconnectedState) {
        qCritical("[APP][ERROR]%s:  Client is not open", "SendDataToPrinter");
        return;
    }
    QMutexLocker lock(&m_WriteMutex);
    m_Socket.write(data, len);
    m_Socket.flush();
    m_Socket.waitForBytesWritten(WRITE_WAIT_MS);
}

void CMainScreenBase::slot_ConnectServer()
{
    m_bConnected = 1;
    OnPrintServerConnected();
}

void CMainScreenBase::slot_error()
{
    qCritical("[APP][ERROR]%s: !!!!!!!!!!!!!!!!!!!!  TCP SOCKET ERROR !!!!!!!!!!!!!!!!!!!!", "slot_error");
}

void CMainScreenBase::slot_readMessage()
{
    if (!m_bConnected) {
        qCritical("[APP][ERROR]%s: Printer Server do not connected!!", "slot_readMessage");
        return;
    }
    const QByteArray bytes = m_Socket.readAll();
    if (bytes.isEmpty()) {
        qCritical("[APP][ERROR]%s: Data len is %d ", "slot_readMessage", 0);
        return;
    }
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->parser_add(bytes);
}

void CMainScreenBase::slot_connectionClosedByServer()
{
    qInfo("[APP][INFO]%s: DISCONNECTED FROM PRINTER SERVER", "slot_connectionClosedByServer");
    m_Socket.close();
    m_bConnected = 0;
}
