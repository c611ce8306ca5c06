/*
 * Client side of the status panel's TCP link to a local print server. sendFrame packs every
 * request into one frame (start word, length, command, parameters, XOR check, end word).
 * readMessage parses replies as a small state machine whose stage and block length are kept
 * between readyRead calls. Connecting emits getInfo, which sends the information request (command
 * 1); the status reply to it fills the status image and may emit answered. Requests are dropped
 * silently while m_bConnected is not 1, so nothing is queued before the connection or after the
 * server closes it.
 */
#include "ctrl_printer.h"

#include <QDataStream>
#include <QDebug>

#include <cstdio>
#include <cstring>

const char* const CTRL_PRINTER_HOST = "127.0.0.1";

// A shared handle that the dialogs read; nothing in this file assigns it, so readers such as the
// About dialog check it for null.
CCtrlPrinter* thePrinter = nullptr;

namespace {

// The program's own lines on standard error end in "\r\n" and are not
// decorated by Qt's message handler.
void errLine(const char* line)
{
    std::fputs(line, stderr);
    std::fflush(stderr);
}

// Every stream in this file that reads or writes a frame goes through here, so the start word, the
// length field and multi-byte parameters are big-endian in both directions.
QDataStream& frameStream(QDataStream& stream)
{
    stream.setByteOrder(QDataStream::BigEndian);
    return stream;
}

}  // namespace

CCtrlPrinter::CCtrlPrinter(QObject* parent) : QObject(parent), m_Socket(this)
{
    // getInfo and setSetting are only emitted; these two connections turn them into the
    // information request and the settings request.
    connect(this, &CCtrlPrinter::getInfo, this, &CCtrlPrinter::getPrinterInfo);
    connect(this, &CCtrlPrinter::setSetting, this, &CCtrlPrinter::cmdSetPrintSetting);
    connect(&m_Socket, &QTcpSocket::connected, this, &CCtrlPrinter::onConnectServer);
    connect(&m_Socket, &QTcpSocket::readyRead, this, &CCtrlPrinter::readMessage);
    connect(&m_Socket, &QTcpSocket::disconnected, this, &CCtrlPrinter::connectionClosedByServer);
    connect(&m_Socket, &QAbstractSocket::errorOccurred, this, &CCtrlPrinter::error);
    connectPrinterServer();
}

CCtrlPrinter::~CCtrlPrinter()
{
    m_Socket.close();
}

void CCtrlPrinter::connectPrinterServer()
{
    m_Socket.connectToHost(QString::fromLatin1(CTRL_PRINTER_HOST), CTRL_PRINTER_PORT, QIODevice::ReadWrite,
                           QAbstractSocket::AnyIPProtocol);
}

unsigned int CCtrlPrinter::get_ink_drop_cnt(int type) const
{
    // Types 0 to 3 index DropCount; every other value, negative ones included, falls back to
    // DropCount4.
    if (type >= 0 && type < 4)
        return m_Status.DropCount[type];
    return m_Status.DropCount4;
}

unsigned char CCtrlPrinter::makeParity(QByteArray* frame, int n)
{
    // The n bytes start after the 6-byte header, at the command byte, and n is cut to what the
    // frame holds: with a 12-byte frame and n = 10, only the 6 bytes from offset 6 are XORed.
    if (frame == nullptr || n <= 0)
        return 0;
    // Never past the bytes the frame holds.
    n = qMin(n, frame->size() - CTRL_FRAME_HEADER);
    if (n <= 0)
        return 0;
    return checkParity(frame->data() + CTRL_FRAME_HEADER, n);
}

unsigned char CCtrlPrinter::checkParity(char* bytes, int n)
{
    unsigned char x = 0;
    for (int i = 0; i < n; ++i)
        x ^= static_cast<unsigned char>(bytes[i]);
    return x;
}

// ---- connection ---------------------------------------------------------------

void CCtrlPrinter::onConnectServer()
{
    // Set before getInfo is emitted, because getPrinterInfo and sendFrame drop everything while
    // m_bConnected is not 1.
    m_bConnected = 1;
    errLine("connect Complete\r\n");
    emit getInfo();
}

void CCtrlPrinter::connectionClosedByServer()
{
    m_Socket.close();
    m_bConnected = 0;
    errLine("connectionClosedByServer\r\n");
}

void CCtrlPrinter::error()
{
    errLine("Tcp Socket Error!!!!!!!!!!!!!\r\n");
}

// ---- requests -------------------------------------------------------------------

void CCtrlPrinter::sendFrame(quint8 command, const QByteArray& params)
{
    if (m_bConnected != 1)
        return;
    QByteArray frame;
    frame.reserve(CTRL_FRAME_HEADER + CTRL_FRAME_OVERHEAD + params.size());
    QDataStream out(&frame, QIODevice::WriteOnly);
    // The length field counts command, parameters, check byte and end word, so it is n + 4; the
    // start word and the field itself are not counted.
    frameStream(out) << CTRL_FRAME_STX << static_cast<qint32>(params.size() + CTRL_FRAME_OVERHEAD) << command;
    out.writeRawData(params.constData(), params.size());
    // At this point the frame holds header, command and parameters, so the n + 1 bytes from offset
    // 6 are exactly command and parameters. Example: command 4 with parameter 5 gives check 4 ^ 5
    // = 1 and the frame 55 AA 00 00 00 05 04 05 01 00 FF.
    out << static_cast<quint8>(makeParity(&frame, params.size() + 1)) << CTRL_FRAME_ETX;
    // One write per frame, so a frame never interleaves with another.
    m_Socket.write(frame);
    m_Socket.flush();
    // Blocks the calling thread for up to CTRL_WRITE_WAIT_MS until the bytes are written; a
    // timeout is not reported.
    m_Socket.waitForBytesWritten(CTRL_WRITE_WAIT_MS);
}

void CCtrlPrinter::sendByteCommand(quint8 command, quint8 param)
{
    sendFrame(command, QByteArray(1, static_cast<char>(param)));
}

void CCtrlPrinter::getPrinterInfo()
{
    if (m_bConnected != 1)
        return;
    sendFrame(1, QByteArray());
    qDebug("send get printer info()");
}

void CCtrlPrinter::putImage(unsigned char* data, int width, int height, int length, unsigned char copies,
                            unsigned char position)
{
    std::fprintf(stderr, "putImage pos=%d, width=%d, height=%d, length=%d, copycount=%d\r\n", position, width,
                 height, length, copies);
    std::fflush(stderr);
    // The data block's count comes from the caller: a negative count, or
    // bytes promised without a buffer, would send what is not there.
    if (length < 0 || (length > 0 && data == nullptr)) {
        qDebug("putImage: no image data of length %d, nothing sent", length);
        return;
    }
    if (m_bConnected != 1)
        return;
    QByteArray params;
    QDataStream out(&params, QIODevice::WriteOnly);
    // Position, quality, copies and layout go out as single bytes, then width and height as
    // big-endian 32-bit values; quality and layout come from the setters, not from the caller.
    frameStream(out) << static_cast<quint8>(position) << static_cast<quint8>(m_ucQuality)
                     << static_cast<quint8>(copies) << static_cast<quint8>(m_ucLayout)
                     << static_cast<qint32>(width) << static_cast<qint32>(height);
    // writeBytes puts a 32-bit byte count ahead of the data, so 10 image bytes give 4 + 8 + 4 + 10
    // = 26 parameter bytes and a length field of 30.
    out.writeBytes(reinterpret_cast<const char*>(data), static_cast<uint>(length));
    sendFrame(3, params);
}

void CCtrlPrinter::ImagePrinter(unsigned char* data, int width, int height, int length)
{
    // Sends the image as copies 0 at position 0, then the same print request that
    // ImagePrinterSingle(0) sends.
    putImage(data, width, height, length, 0, 0);
    // The print request waits for its write like every other request: an
    // unbounded wait would freeze the window on a stalled connection.
    sendByteCommand(12, 0);
}

void CCtrlPrinter::ForwardPaper() { sendByteCommand(4, 0); }
void CCtrlPrinter::ForwardPaper_Swath() { sendByteCommand(4, 5); }
void CCtrlPrinter::BackwardPaper() { sendByteCommand(5, 0); }
void CCtrlPrinter::EjectPaper() { sendByteCommand(6, 0); }
void CCtrlPrinter::CutPaper() { sendByteCommand(7, 0); }
void CCtrlPrinter::SpitTest() { sendByteCommand(8, 0); }
void CCtrlPrinter::ChangeInk() { sendByteCommand(9, 0); }
void CCtrlPrinter::CapInk() { sendByteCommand(10, 0); }
void CCtrlPrinter::DoSvc() { sendByteCommand(11, 0); }
void CCtrlPrinter::ImagePrinterSingle(unsigned char param) { sendByteCommand(12, param); }

void CCtrlPrinter::ImagePrinterMulti(unsigned char param, unsigned short value)
{
    QByteArray params;
    QDataStream out(&params, QIODevice::WriteOnly);
    // A byte, then a big-endian 16-bit value: param 2 with value 300 gives the parameter bytes 02
    // 01 2C.
    frameStream(out) << static_cast<quint8>(param) << static_cast<quint16>(value);
    sendFrame(13, params);
}

void CCtrlPrinter::deletePrintImage() { sendFrame(14, QByteArray()); }
void CCtrlPrinter::cmdFhuTest() { sendByteCommand(15, 0); }
void CCtrlPrinter::cmdPruTest() { sendByteCommand(16, 0); }
void CCtrlPrinter::cmdPrintStop() { sendByteCommand(17, 0); }

void CCtrlPrinter::cmdSetPrintSetting()
{
    QByteArray params;
    QDataStream out(&params, QIODevice::WriteOnly);
    // Eight parameter bytes: paper type, material, the two fixed setting bytes, then the cut
    // option as a big-endian 32-bit value.
    frameStream(out) << static_cast<quint8>(m_ucPaperType) << static_cast<quint8>(m_ucPaperMaterial)
                     << static_cast<quint8>(m_ucSetting3) << static_cast<quint8>(m_ucSetting4)
                     << static_cast<qint32>(m_iCutOption);
    sendFrame(18, params);
}

void CCtrlPrinter::close_server() { sendByteCommand(19, 0); }

// ---- replies ----------------------------------------------------------------------

void CCtrlPrinter::logProtocolError(const QByteArray& block, quint8 parity, quint8 check, quint16 etx) const
{
    const int size = block.size();
    qDebug("protocol error");
    qDebug("cmd : %x", size > 0 ? static_cast<quint8>(block.at(0)) : 0u);
    // Dumps up to the first 30 bytes and then up to the last 10. For a block shorter than 40 bytes
    // the two ranges overlap, so a 12-byte block prints bytes 2 to 11 twice.
    for (int i = 0; i < qMin(size, 30); ++i)
        qDebug("data%d : %x", i, static_cast<quint8>(block.at(i)));
    for (int i = qMax(0, size - 10); i < size; ++i)
        qDebug("data%d : %x", i, static_cast<quint8>(block.at(i)));
    qDebug("parity : %x,%x", parity, check);
    qDebug("etx : %x", etx);
}

// Command 1: the status record in either form into the status image.
bool CCtrlPrinter::takeStatus()
{
    // The parameters start after the command byte, and the record is copied from PANEL_STATUS_SKIP
    // bytes further on. Only the reply's parameter count decides which form is read.
    const char* params = m_Block.constData() + 1;
    if (m_iParamCount == PANEL_STATUS_LONG_SIZE) {
        std::memcpy(&m_Status, params + PANEL_STATUS_SKIP, sizeof m_Status);
        return true;
    }
    if (m_iParamCount == PANEL_STATUS_SHORT_SIZE) {
        // The short form changes only the fields copied below; every other field of m_Status, such
        // as MediaWidth and the drop counts, keeps its last value.
        std::memcpy(&m_Short, params + PANEL_STATUS_SKIP, sizeof m_Short);
        m_Status.PrinterState = m_Short.PrinterState;
        m_Status.InkState = m_Short.InkState;
        m_Status.PaperState = m_Short.PaperState;
        m_Status.Byte52 = m_Short.Byte52;
        m_Status.Value68 = m_Short.Value68;
        m_Status.Value96 = m_Short.Value96;
        for (int i = 0; i < PANEL_STATUS_ENTRIES; ++i) {
            m_Status.Entry[i].Byte0 = m_Short.Entry[i].Byte0;
            m_Status.Entry[i].Byte1 = m_Short.Entry[i].Byte1;
            m_Status.Entry[i].Value16 = m_Short.Entry[i].Value16;
            m_Status.Entry[i].Value32 = m_Short.Entry[i].Value32;
        }
        return true;
    }
    // Any other size is refused; readMessage then drops the frame and goes back to stage 0.
    qDebug() << "GetStatus size missmatch" << m_iParamCount << PANEL_STATUS_LONG_SIZE;
    return false;
}

// One frame at most per call: bytes behind it wait for the next arrival of
// data. The stage and the block length persist, so a frame may come in any
// number of pieces.
void CCtrlPrinter::readMessage()
{
    // Without a connection the stream has no device, but the socket's byte count still drives the
    // stage checks below.
    QDataStream in;
    if (m_bConnected == 1)
        in.setDevice(&m_Socket);
    frameStream(in);

    for (;;) {
        qint64 available = m_Socket.bytesAvailable();
        qDebug("netIn:%d\n", static_cast<int>(available));
        if (m_bConnected == 1) {
            available = m_Socket.bytesAvailable();
            qDebug() << "read message:" << available;
        }
        switch (m_iStage) {
        case 0: {
            if (available < 2)
                return;
            quint16 stx = 0;
            in >> stx;
            // The two bytes read are consumed either way, so the search for a start word moves
            // forward two bytes at a time, one step per arrival of data.
            if (stx != CTRL_FRAME_STX) {
                qDebug() << "Recv Data Error for STX :" << Qt::hex << stx;
                return;
            }
            m_iStage = 1;
            m_iBlockLength = 0;
            break;
        }
        case 1:
            if (available < 4)
                return;
            in >> m_iBlockLength;
            qDebug() << "nextBlock:" << m_iBlockLength;
            // A refused length puts the handler back in stage 0 with its four bytes already
            // consumed, so the next start word is looked for in the bytes after them.
            if (m_iBlockLength < CTRL_FRAME_MIN_LENGTH || m_iBlockLength > CTRL_FRAME_MAX_LENGTH) {
                qDebug("protocol error");
                qDebug("length : %d", m_iBlockLength);
                m_iStage = 0;
                return;
            }
            m_iStage = 2;
            break;
        case 2: {
            // Waits for the whole rest of the frame: block, check byte and end word, which
            // together are exactly the length field.
            if (m_iBlockLength > available) {
                std::printf("readbyte:%d\n", static_cast<int>(available));
                std::fflush(stdout);
                return;
            }
            // The block is the command plus its parameters, which is the length minus check byte
            // and end word; a length field of 5 gives a 2-byte block.
            m_Block.resize(m_iBlockLength - 3);
            in.readRawData(m_Block.data(), m_Block.size());
            const quint8 parity = checkParity(m_Block.data(), m_Block.size());
            quint8 check = 0;
            quint16 etx = 0;
            in >> check >> etx;
            if (check != parity || etx != CTRL_FRAME_ETX) {
                logProtocolError(m_Block, parity, check, etx);
                m_iStage = 0;
                return;
            }
            m_iStage = 3;
            // n, the number of parameter bytes, which takeStatus uses to tell the two status forms
            // apart.
            m_iParamCount = m_iBlockLength - CTRL_FRAME_OVERHEAD;
            m_ucCommand = static_cast<quint8>(m_Block.at(0));
            break;
        }
        case 3: {
            static const char* const kDone[] = {"Put Image OK", "Forward OK",   "Backward OK",     "Eject OK",
                                                "Cut OK",       "Spit OK",      "Decap OK",        "Cap OK",
                                                "Service OK",   "Single Print OK", "Multi Print OK", "Delete Img OK"};
            // Command 1 reaches stage 4 only if its record was taken. Command 2 reaches stage 4
            // with nothing taken. Commands 3 to 14 are acknowledgements that are only logged.
            if (m_ucCommand == 1) {
                if (!takeStatus()) {
                    m_iStage = 0;
                    return;
                }
                m_iStage = 4;
            } else if (m_ucCommand == 2) {
                m_iStage = 4;
            } else if (m_ucCommand >= 3 && m_ucCommand <= 14) {
                // Indexed by command minus 3: command 3 is "Put Image OK" and command 14 is
                // "Delete Img OK", the last of the 12 entries.
                qDebug("%s", kDone[m_ucCommand - 3]);
                m_iStage = 0;
                return;
            } else {
                qDebug("cmd error : %d", m_ucCommand);
                m_iStage = 0;
                return;
            }
            break;
        }
        case 4:
        default:
            std::fprintf(stderr, "DATA cmd : %d, %d\r\n", m_ucCommand, m_Status.PrinterState);
            std::fflush(stderr);
            if (m_ucCommand == 1) {
                // Only bit 0 of each state byte reaches the getters, so a PrinterState of 0x03
                // makes get_printer_status return 1.
                m_iPrinterStatus = m_Status.PrinterState & 1;
                m_iInkStatus = m_Status.InkState & 1;
                m_iPaperStatus = m_Status.PaperState & 1;
                // answered is emitted only on the first status reply this object takes; later
                // replies update the status without emitting it.
                if (!m_bAnswered) {
                    m_bAnswered = true;
                    emit answered();
                }
            }
            m_iStage = 0;
            return;
        }
    }
}
