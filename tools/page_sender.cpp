/*
 * Sends one page image to a printer over a TCP connection in fixed-size frames. send() checks the
 * image, builds the header with MakePageHeader and the pixels with PictureOnPaper, then connects,
 * starts a document, polls the status until the printer accepts a page and reads the queued copy
 * count. It then sends the print request with the header, streams the rows in blocks, reads the
 * count again and ends the document once the count grew by exactly the page's copies. Every
 * failure stores its text in m_Error through fail() and returns a SendResult. Failures found after
 * the document was started end it first through endRefusedDocument.
 */
#include "page_sender.h"

#include "paper_picture.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How often a printer that does not take a page yet is asked again.
constexpr int kAcceptPollMs = 250;

// Gives the names used in time-out and reply-mismatch messages; an unknown code is shown as its
// number.
QString commandName(uint32_t command)
{
    switch (command) {
    case CMD_GETSTATUS: return QStringLiteral("status request (command 0)");
    case CMD_PRINT_IMAGE: return QStringLiteral("image print request (command 1)");
    case CMD_START_DOC: return QStringLiteral("start of document (command 7)");
    case CMD_END_DOC: return QStringLiteral("end of document (command 8)");
    case CMD_GET_JOBSTATUS: return QStringLiteral("job status request (command 24)");
    default: return QStringLiteral("command %1").arg(command);
    }
}

// Milliseconds left of a wait that began at timer, at least 0.
int remaining(const QElapsedTimer &timer, int timeoutMs)
{
    // With a 5000 ms time-out and 5200 ms elapsed, left is -200 and the result is 0, so poll
    // returns at once; a negative poll time-out would wait forever instead.
    const qint64 left = timeoutMs - timer.elapsed();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

_ImagePrintHeader_ MakePageHeader(const QImage &image, const PageOptions &options)
{
    _ImagePrintHeader_ h;
    // Zeroing first means every header field not set below, reserved ones included, goes out as
    // zero.
    std::memset(&h, 0, sizeof h);
    h.HeaderSize = IMAGE_HEADER_SIZE;
    h.Width = static_cast<uint32_t>(image.width());
    h.Height = static_cast<uint32_t>(image.height());
    // Size counts padded rows (ImageRowBytes per row), not width times bytes per pixel, because
    // the rows are sent padded.
    h.Size = static_cast<uint32_t>(ImageRowBytes(h.Width) * h.Height);
    h.CopyCount = options.Copies;
    h.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    h.PrintQuality = options.Quality;
    h.CutPos = 0;           // a page gap goes above the image
    h.CutMode = options.CutMode;
    h.CutPages = 1;
    h.PaperKinds = options.PaperKind;
    h.MediaType = options.MediaType;
    h.PageGap = options.PageGap;
    h.ScaleMode = options.ScaleMode;
    return h;
}

QByteArray PagePixels(const QImage &image)
{
    // No white ink: what the picture leaves transparent is bare paper.
    const QImage rgb = PictureOnPaper(image);
    // used is the pixel bytes of a row; the rest up to row stays zero from the QByteArray fill.
    const int used = rgb.width() * static_cast<int>(IMAGE_BYTES_PER_PIXEL);
    const int row = static_cast<int>(ImageRowBytes(static_cast<uint32_t>(rgb.width())));
    QByteArray pixels(row * rgb.height(), '\0');
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(pixels.data() + y * row, rgb.constScanLine(y), static_cast<size_t>(used));
    return pixels;
}

QString PrinterErrorText(uint32_t code)
{
    switch (code) {
    case PRN_ERR_NONE: return QStringLiteral("no error");
    case PRN_ERR_COVER_OPEN: return QStringLiteral("cover open");
    case PRN_ERR_PAPER_JAM: return QStringLiteral("paper jam");
    case PRN_ERR_INK_OUT: return QStringLiteral("ink out");
    case PRN_ERR_NO_PAPER: return QStringLiteral("no paper");
    case PRN_ERR_PAPER_NEAR_EMPTY: return QStringLiteral("paper nearly used up");
    case PRN_ERR_MECHANISM: return QStringLiteral("paper or mechanism error");
    case PRN_ERR_PAPER_LOAD: return QStringLiteral("paper load error");
    case PRN_ERR_COVER_OPEN_INK_OUT: return QStringLiteral("cover open and ink out");
    case PRN_ERR_COPIES_LOST: return QStringLiteral("queued copies lost (cleared at the printer)");
    case PRN_ERR_NOT_ANSWERING: return QStringLiteral("mechanism not answering");
    default: return QStringLiteral("error code %1").arg(code);
    }
}

CPageSender::CPageSender(QString host, quint16 port, int timeoutMs)
    : m_Host(std::move(host)), m_Port(port), m_iTimeoutMs(timeoutMs)
{
}

CPageSender::~CPageSender()
{
    if (m_iSocket >= 0)
        ::close(m_iSocket);
}

SendResult CPageSender::fail(SendResult result, const QString &why)
{
    m_Error = why;
    return result;
}

SendResult CPageSender::send(const QImage &image, const PageOptions &options)
{
    // Checked before connecting, so bad input never opens a connection or starts a document.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return fail(SEND_BAD_INPUT, QStringLiteral("the page has no pixels"));
    if (options.Copies == 0)
        return fail(SEND_BAD_INPUT, QStringLiteral("a page needs at least one copy"));
    const _ImagePrintHeader_ header = MakePageHeader(image, options);
    // The rows go out as they lie on paper, a block of them at a time: the
    // largest page is not held a second time.
    const QImage rgb = PictureOnPaper(image);
    // A null converted image is taken as an allocation failure, since the source image was already
    // checked for pixels.
    if (rgb.isNull())
        return fail(SEND_BAD_INPUT, QStringLiteral("the page's pixels do not fit in memory"));

    SendResult r = connectToPrinter();
    if (r != SEND_OK)
        return r;

    _Prn_Status status;
    // The reply to the start of document is a status, and waitUntilAccepting uses it as its first
    // one.
    if ((r = shortStatus(CMD_START_DOC, &status)) != SEND_OK)
        return r;
    if ((r = waitUntilAccepting(status)) != SEND_OK)
        return r;

    // Read right before the print request so that the difference after the rows is this page's
    // copies; for example, before 7 and Copies 2 gives after 9, after 7 gives "nothing was queued"
    // and after 8 gives the mismatch.
    uint32_t before = 0;
    if ((r = queuedCopies(&before)) != SEND_OK)
        return r;
    _VorelPacketT frame = MakePacket(CMD_PRINT_IMAGE);
    SetPacketRecord(&frame, header);
    if ((r = sendBytes(&frame, sizeof frame, "the image print request")) != SEND_OK)
        return r;
    if ((r = sendRows(rgb)) != SEND_OK)
        return r;
    uint32_t after = 0;
    if ((r = queuedCopies(&after)) != SEND_OK)
        return r;
    // Unsigned subtraction: before 4294967295 and after 1 gives 2.
    const uint32_t added = after - before;
    if (added == 0)
        return endRefusedDocument(fail(SEND_REFUSED, QStringLiteral("the printer refused the page (%1 x %2, %3 bytes): "
                                                 "nothing was queued")
                                      .arg(header.Width).arg(header.Height).arg(header.Size)));
    if (added != options.Copies)
        return endRefusedDocument(fail(SEND_REFUSED, QStringLiteral("the printer's job count changed by %1, not by "
                                                                    "the page's %2 copies: another client stopped "
                                                                    "or reset the job")
                                                         .arg(static_cast<qint32>(added)).arg(options.Copies)));

    // The result of the whole send is that of ending the document.
    return shortStatus(CMD_END_DOC, &status);
}

SendResult CPageSender::sendRows(const QImage &rgb)
{
    // With 3000-byte rows a 1 MiB block holds 349 rows; a row longer than 1 MiB still goes one row
    // per block.
    constexpr size_t kBlockBytes = size_t(1) << 20;
    const size_t used = size_t(rgb.width()) * IMAGE_BYTES_PER_PIXEL;
    const size_t row = size_t(ImageRowBytes(uint32_t(rgb.width())));
    const int rowsPerBlock = int(std::max<size_t>(1, kBlockBytes / row));
    QByteArray block;
    for (int y = 0; y < rgb.height(); y += rowsPerBlock) {
        const int rows = std::min(rowsPerBlock, rgb.height() - y);
        // Refilling each block resizes it to the rows it holds, so the last, shorter block is not
        // sent with stale rows, and zeroes the padding.
        block.fill('\0', int(row) * rows);   // the rows' padding is zero
        for (int k = 0; k < rows; ++k)
            std::memcpy(block.data() + size_t(k) * row, rgb.constScanLine(y + k), used);
        const SendResult r = sendBytes(block.constData(), size_t(block.size()), "the page's pixels");
        if (r != SEND_OK)
            return r;
    }
    return SEND_OK;
}

// The document was started and the link still works: end it, so that the
// printer's job is closed as it was opened, and keep the first failure.
SendResult CPageSender::endRefusedDocument(SendResult result)
{
    // shortStatus calls fail() when it does not succeed, which would overwrite the first failure's
    // text, so the text is saved and put back and the end's result ignored.
    const QString why = m_Error;
    _Prn_Status status;
    shortStatus(CMD_END_DOC, &status);
    m_Error = why;
    return result;
}

SendResult CPageSender::connectToPrinter()
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // AF_UNSPEC lets getaddrinfo return IPv4 and IPv6 addresses; they are tried in its order until
    // one connects.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray port = QByteArray::number(m_Port);
    const int rc = ::getaddrinfo(m_Host.toUtf8().constData(), port.constData(), &hints, &found);
    if (rc != 0)
        return fail(SEND_LINK_LOST, QStringLiteral("cannot find %1: %2").arg(m_Host, QString::fromLocal8Bit(::gai_strerror(rc))));

    QString why;
    SendResult result = SEND_LINK_LOST;
    for (addrinfo *a = found; a != nullptr && m_iSocket < 0; a = a->ai_next) {
        // A non-blocking socket lets poll bound the connect by the time-out; it stays non-blocking
        // for all later I/O, which is why sendBytes and receiveFrame poll first and retry on
        // EAGAIN.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // EINPROGRESS is the normal start of a non-blocking connect; the outcome comes later from
        // SO_ERROR.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            continue;
        }
        pollfd p = {fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        const int ready = ::poll(&p, 1, m_iTimeoutMs);
        if (ready == 0) {
            why = QStringLiteral("no answer within %1 ms").arg(m_iTimeoutMs);
            // Once any address times out, the final failure is reported as a time-out, while why
            // keeps the reason of the last address tried.
            result = SEND_TIMED_OUT;
        } else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            why = QString::fromLocal8Bit(std::strerror(err != 0 ? err : errno));
        } else {
            m_iSocket = fd;
            break;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_iSocket < 0)
        return fail(result, QStringLiteral("cannot connect to %1:%2: %3").arg(m_Host).arg(m_Port).arg(why));
    return SEND_OK;
}

// Sends everything; gives up when the printer takes nothing for the time-out.
SendResult CPageSender::sendBytes(const void *data, size_t size, const char *what)
{
    const char *p = static_cast<const char *>(data);
    size_t sent = 0;
    // The time-out bounds each wait for room to send, not the whole transfer: a slow printer that
    // keeps taking bytes never times out.
    while (sent < size) {
        pollfd w = {m_iSocket, POLLOUT, 0};
        const int ready = ::poll(&w, 1, m_iTimeoutMs);
        if (ready == 0)
            return fail(SEND_TIMED_OUT, QStringLiteral("the printer took nothing of %1 for %2 ms "
                                                       "(%3 of %4 bytes sent)")
                                            .arg(QLatin1String(what)).arg(m_iTimeoutMs).arg(sent).arg(size));
        if (ready < 0 && errno == EINTR)
            continue;
        // When poll failed with something other than EINTR, n is -1 and the step below reports the
        // link lost with poll's errno.
        const ssize_t n = ready < 0 ? -1 : ::send(m_iSocket, p + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            return fail(SEND_LINK_LOST, QStringLiteral("connection lost while sending %1 (%2 of %3 bytes sent): %4")
                                            .arg(QLatin1String(what)).arg(sent).arg(size)
                                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        sent += static_cast<size_t>(n);
    }
    return SEND_OK;
}

// One whole frame, within the time-out.
SendResult CPageSender::receiveFrame(_VorelPacketT *frame, const char *what)
{
    char *p = reinterpret_cast<char *>(frame);
    size_t got = 0;
    QElapsedTimer timer;
    timer.start();
    // Unlike sendBytes, one timer spans the whole frame, so a reply trickling in must be complete
    // within m_iTimeoutMs.
    while (got < sizeof *frame) {
        pollfd r = {m_iSocket, POLLIN, 0};
        const int ready = ::poll(&r, 1, remaining(timer, m_iTimeoutMs));
        if (ready == 0)
            return fail(SEND_TIMED_OUT, QStringLiteral("no reply to the %1 within %2 ms")
                                            .arg(QLatin1String(what)).arg(m_iTimeoutMs));
        if (ready < 0 && errno == EINTR)
            continue;
        const ssize_t n = ready < 0 ? -1 : ::recv(m_iSocket, p + got, sizeof *frame - got, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // recv returning 0 means the printer closed its end in an orderly way.
        if (n == 0)
            return fail(SEND_LINK_LOST, QStringLiteral("the printer closed the connection before replying to the %1"
                                                       " (is another host connected?)")
                                            .arg(QLatin1String(what)));
        if (n < 0)
            return fail(SEND_LINK_LOST, QStringLiteral("connection lost waiting for the reply to the %1: %2")
                                            .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno))));
        got += static_cast<size_t>(n);
    }
    return SEND_OK;
}

// Sends a request with an empty body and takes its reply, which must be a
// valid frame of the same command and of the expected length.
SendResult CPageSender::request(uint32_t command, uint32_t length, _VorelPacketT *reply)
{
    // Kept as UTF-8 bytes so the C string passed as what lives through both calls.
    const QByteArray name = commandName(command).toUtf8();
    const _VorelPacketT frame = MakePacket(command);
    SendResult r = sendBytes(&frame, sizeof frame, name.constData());
    if (r == SEND_OK)
        r = receiveFrame(reply, name.constData());
    if (r != SEND_OK)
        return r;
    // A reply that is not a valid frame, answers another command or has another length is a
    // refusal, not a lost link; the message shows both magic words in hex.
    if (!PanelSide::IsValidPacket(reply) || PacketCommandCode(*reply) != command || reply->Length != length)
        return fail(SEND_REFUSED, QStringLiteral("the reply to the %1 is not one (magic %2 %3, command %4, "
                                                 "length %5; expected command %6, length %7)")
                                      .arg(QString::fromUtf8(name))
                                      .arg(reply->Magic1, 8, 16, QLatin1Char('0'))
                                      .arg(reply->Magic2, 8, 16, QLatin1Char('0'))
                                      .arg(reply->Command).arg(reply->Length).arg(command).arg(length));
    return SEND_OK;
}

SendResult CPageSender::shortStatus(uint32_t command, _Prn_Status *status)
{
    _VorelPacketT reply;
    const SendResult r = request(command, PACKET_LENGTH_STATUS, &reply);
    if (r == SEND_OK)
        *status = PacketRecord<_Prn_Status>(reply);
    return r;
}

// The printer takes a page when its status says so; it keeps queued pages
// while it is in error, so an error is only worth a word to the user.
SendResult CPageSender::waitUntilAccepting(const _Prn_Status &first)
{
    _Prn_Status status = first;
    // An error state does not stop the send: the printer keeps the page queued, so only a warning
    // is logged.
    if (status.PrinterStatus == PRN_STATUS_ERROR)
        qWarning("pagesend: the printer reports %s; the page waits in its queue",
                 qPrintable(PrinterErrorText(status.ErrorCode)));
    QElapsedTimer timer;
    timer.start();
    while (!(status.AcceptFlags & PRN_ACCEPT_PAGE)) {
        // Checked before each sleep, so a first status that already accepts returns without any
        // wait. Each status request has its own time-out, so the whole wait can exceed
        // m_iTimeoutMs by one request.
        if (timer.elapsed() >= m_iTimeoutMs)
            return endRefusedDocument(fail(SEND_TIMED_OUT, QStringLiteral("the printer took no page within %1 ms "
                                                                          "(%2 print buffers busy)")
                                                               .arg(m_iTimeoutMs).arg(status.BusyBuffers)));
        // Asks at most every 250 ms, sleeping less when the deadline is nearer.
        QThread::msleep(static_cast<unsigned long>(qMin(kAcceptPollMs, remaining(timer, m_iTimeoutMs))));
        const SendResult r = shortStatus(CMD_GETSTATUS, &status);
        if (r != SEND_OK)
            return r;
    }
    return SEND_OK;
}

SendResult CPageSender::queuedCopies(uint32_t *count)
{
    _VorelPacketT reply;
    // The job status reply uses the full packet length, not the status length.
    const SendResult r = request(CMD_GET_JOBSTATUS, PACKET_LENGTH_FULL, &reply);
    if (r != SEND_OK)
        return r;
    const _JobStatus_ job = PacketRecord<_JobStatus_>(reply);
    // Unsigned wrap-around keeps the difference right across resets.
    *count = job.TotalJobCount - job.TotalPrintedCount + job.PowerTotalPageCount;
    return SEND_OK;
}
