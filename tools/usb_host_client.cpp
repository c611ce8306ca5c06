/*
 * Talks to the printer's USB gadget over a Unix socket, in messages framed by a header of magic,
 * kind and payload length. Raw printer bytes travel as USBHOST_BYTES messages. Page, file and mask
 * requests each wait for an answer of their own kind, and receiveMessage keeps any printer bytes
 * met while waiting in m_Replies, so receive() hands them out later in order. request() wraps one
 * protocol packet and can read its fixed-size reply; printPage chains start of document, the page,
 * polling of the downloaded mask, and end of document. connect must succeed before anything is
 * sent.
 */
#include "usb_host_client.h"

#include "protocol.h"
#include "tavo_path.h"
#include "usb_host_protocol.h"

#include "devsock_io.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

std::string CUsbHostClient::defaultPath()
{
    return tavo::nativePath(QStringLiteral(USB_HOST_SOCKET)).toStdString();
}

CUsbHostClient::CUsbHostClient(std::string socketPath)
    : m_strPath(std::move(socketPath))
{
}

CUsbHostClient::~CUsbHostClient()
{
    close();
}

bool CUsbHostClient::connect()
{
    // Closing first drops any old socket and the bytes buffered from it, so a reconnect starts
    // with an empty reply buffer.
    close();
    m_iFd = devsock::connectUnix(m_strPath);
    if (m_iFd < 0)
        return false;
    return true;
}

void CUsbHostClient::close()
{
    if (m_iFd >= 0)
        ::close(m_iFd);
    m_iFd = -1;
    m_Replies.clear();
}

bool CUsbHostClient::sendMessage(uint32_t kind, const void *a, size_t alen, const void *b, size_t blen)
{
    if (m_iFd < 0) {
        errno = ENOTCONN;
        return false;
    }
    // The payload length counts both parts, so a page's 60-byte header and its pixels arrive as
    // one message without being copied into one buffer.
    const _UsbHostMsg_ header = {USBHOST_MAGIC, kind, uint32_t(alen + blen)};
    struct Part {
        const void *data;
        size_t length;
    } parts[3] = {{&header, sizeof(header)}, {a, alen}, {b, blen}};
    for (const Part &part : parts) {
        const char *p = static_cast<const char *>(part.data);
        size_t left = part.length;
        while (left > 0) {
            // With MSG_NOSIGNAL a closed peer gives an EPIPE error instead of a SIGPIPE. Short
            // writes loop, EINTR retries, and a zero-byte send counts as a failure.
            const ssize_t n = ::send(m_iFd, p, left, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            left -= size_t(n);
        }
    }
    return true;
}

bool CUsbHostClient::readExact(void *data, size_t length, int timeoutMs)
{
    // The deadline covers the whole read: each poll waits only for the time left, clamped at 0, so
    // an expired deadline still polls once before ETIMEDOUT is reported.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char *p = static_cast<char *>(data);
    while (length > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        struct pollfd pfd = {m_iFd, POLLIN, 0};
        const int rc = ::poll(&pfd, 1, int(std::max<long long>(0, left.count())));
        if (rc == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        const ssize_t n = ::recv(m_iFd, p, length, 0);
        // recv returning 0 means the peer hung up; ECONNRESET gives callers an errno to print.
        if (n == 0)
            errno = ECONNRESET;
        if (n <= 0)
            return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool CUsbHostClient::receiveMessage(uint32_t kind, std::vector<uint8_t> *payload, int timeoutMs)
{
    if (m_iFd < 0) {
        errno = ENOTCONN;
        return false;
    }
    for (;;) {
        _UsbHostMsg_ header;
        // The header and the payload each get their own full timeoutMs, so one message can take up
        // to twice as long.
        if (!readExact(&header, sizeof(header), timeoutMs))
            return false;
        if (header.magic != USBHOST_MAGIC || header.length > USBHOST_MAX_PAYLOAD) {
            errno = EPROTO;
            return false;
        }
        std::vector<uint8_t> bytes(header.length);
        if (header.length && !readExact(bytes.data(), header.length, timeoutMs))
            return false;
        if (header.kind == kind) {
            *payload = std::move(bytes);
            return true;
        }
        // Printer bytes that arrive while another answer is awaited are kept for receive(); other
        // unwanted kinds are dropped.
        if (header.kind == USBHOST_BYTES)
            m_Replies.insert(m_Replies.end(), bytes.begin(), bytes.end());
    }
}

bool CUsbHostClient::send(const std::vector<uint8_t> &bytes)
{
    return sendMessage(USBHOST_BYTES, bytes.data(), bytes.size(), nullptr, 0);
}

bool CUsbHostClient::receive(size_t n, std::vector<uint8_t> *bytes, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Bytes already buffered count first, and any beyond n stay for the next call: with 200
    // buffered and n = 128, 72 remain. On failure the buffer keeps what it had.
    while (m_Replies.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        std::vector<uint8_t> more;
        if (left.count() <= 0 || !receiveMessage(USBHOST_BYTES, &more, int(left.count())))
            return false;
        m_Replies.insert(m_Replies.end(), more.begin(), more.end());
    }
    bytes->assign(m_Replies.begin(), m_Replies.begin() + long(n));
    m_Replies.erase(m_Replies.begin(), m_Replies.begin() + long(n));
    return true;
}

namespace {

int answerWord(const std::vector<uint8_t> &payload)
{
    // A payload that is not exactly four bytes reads as refused and gives -1, as USBHOST_REFUSED
    // does.
    uint32_t word = USBHOST_REFUSED;
    if (payload.size() == sizeof(word))
        std::memcpy(&word, payload.data(), sizeof(word));
    return word == USBHOST_REFUSED ? -1 : int(word);
}

}  // namespace

int CUsbHostClient::sendPage(const void *header60, const std::vector<uint8_t> &pixels)
{
    std::vector<uint8_t> answer;
    // A page waits in the gadget for its buffer: as long as a page prints.
    if (!sendMessage(USBHOST_PAGE, header60, 60, pixels.data(), pixels.size())
        || !receiveMessage(USBHOST_PAGE, &answer, 600000))
        return -1;
    return answerWord(answer);
}

bool CUsbHostClient::sendFile(const std::vector<uint8_t> &bytes)
{
    std::vector<uint8_t> answer;
    return sendMessage(USBHOST_FILE, bytes.data(), bytes.size(), nullptr, 0)
           && receiveMessage(USBHOST_FILE, &answer, 600000) && answerWord(answer) == 0;
}

int CUsbHostClient::downloadedMask()
{
    std::vector<uint8_t> answer;
    if (!sendMessage(USBHOST_MASK, nullptr, 0, nullptr, 0) || !receiveMessage(USBHOST_MASK, &answer, 10000))
        return -1;
    return answerWord(answer);
}

bool CUsbHostClient::request(uint32_t command, const void *body, size_t length, bool withReply,
                             std::vector<uint8_t> *reply)
{
    // The whole packet struct goes out as one bytes message. withReply then waits for PACKET_SIZE
    // bytes within receive's default 10 s.
    _VorelPacketT packet = MakePacket(command);
    if (body)
        SetPacketBody(&packet, body, int(length));
    const uint8_t *raw = reinterpret_cast<const uint8_t *>(&packet);
    if (!send(std::vector<uint8_t>(raw, raw + sizeof(packet))))
        return false;
    std::vector<uint8_t> bytes;
    if (withReply && !receive(PACKET_SIZE, &bytes))
        return false;
    // Without withReply, the caller's reply becomes empty.
    if (reply)
        *reply = std::move(bytes);
    return true;
}

int CUsbHostClient::printPage(const void *header60, const std::vector<uint8_t> &pixels, int timeoutMs)
{
    if (!request(CMD_START_DOC, nullptr, 0, true))
        return -1;
    const int index = sendPage(header60, pixels);
    if (index < 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Polls every 10 ms until the page's bit clears; buffer 2, for example, is bit value 4.
        // The deadline is checked only after a mask has been read, so at least one poll always
        // happens.
        const int mask = downloadedMask();
        if (mask < 0)
            return -1;
        if (!(mask & (1 << index)))
            break;
        if (std::chrono::steady_clock::now() > end) {
            errno = ETIMEDOUT;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // End of document is sent only after the gadget has released the page's buffer.
    return request(CMD_END_DOC, nullptr, 0, true) ? index : -1;
}

bool CUsbHostClient::putFile(const std::vector<uint8_t> &bytes, const void *record, size_t recordLength)
{
    // The file's bytes reach the gadget before its frame, and the frame is sent without waiting
    // for a reply.
    return sendFile(bytes) && request(CMD_FILE, record, recordLength, false);
}
