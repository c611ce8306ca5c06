// wire_client.h - a panel or host on a printer's port, as a test drives it:
// frames out, replies in, raw bytes when a test wants to send garbage, and a
// plain close at any point. Blocking sockets on loopback with a time-out on
// every read, so a printer that stops answering fails the test instead of
// hanging it.
#pragma once

#include "protocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

constexpr uint16_t kPanelPort = 9999;
constexpr uint16_t kHostPort = 9100;

class CWireClient
{
public:
    explicit CWireClient(uint16_t port, int timeoutMs = 30000) : m_iTimeoutMs(timeoutMs)
    {
        m_iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_iFd >= 0 && ::connect(m_iFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            close();
        const int one = 1;
        if (m_iFd >= 0)
            ::setsockopt(m_iFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~CWireClient() { close(); }
    CWireClient(const CWireClient &) = delete;
    CWireClient &operator=(const CWireClient &) = delete;

    bool connected() const { return m_iFd >= 0; }

    void close()
    {
        if (m_iFd >= 0)
            ::close(m_iFd);
        m_iFd = -1;
    }

    // Sends every byte; false once the printer has closed the link.
    bool send(const void *data, size_t size)
    {
        const char *at = static_cast<const char *>(data);
        while (m_iFd >= 0 && size > 0) {
            const ssize_t n = ::send(m_iFd, at, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += n;
            size -= size_t(n);
        }
        return m_iFd >= 0;
    }
    bool send(const std::string &bytes) { return send(bytes.data(), bytes.size()); }
    bool send(const _VorelPacketT &frame) { return send(&frame, sizeof frame); }

    // The next whole frame; false on a time-out or a closed link.
    bool receive(_VorelPacketT *frame) { return receiveBytes(frame, sizeof *frame); }

    // Sends a request and reads frames until one carries its command: a
    // panel link also carries frames the printer sends of its own accord.
    bool ask(uint32_t command, _VorelPacketT *reply, const void *body = nullptr,
             size_t bodySize = 0)
    {
        _VorelPacketT request = MakePacket(command);
        SetPacketBody(&request, body, int(bodySize));
        if (!send(request))
            return false;
        for (int frames = 0; frames < 64; ++frames) {
            if (!receive(reply))
                return false;
            if (PacketCommandCode(*reply) == (command & 0xFFu))
                return true;
        }
        return false;
    }

    // The short status reply to command 0.
    bool status(_Prn_Status *status)
    {
        _VorelPacketT reply;
        if (!ask(CMD_GETSTATUS, &reply))
            return false;
        *status = PacketRecord<_Prn_Status>(reply);
        return true;
    }

    bool jobStatus(_JobStatus_ *status)
    {
        _VorelPacketT reply;
        if (!ask(CMD_GET_JOBSTATUS, &reply))
            return false;
        *status = PacketRecord<_JobStatus_>(reply);
        return true;
    }

    // True once the printer has closed the link (reads and drops what comes).
    bool closedByPeer(int ms)
    {
        char sink[4096];
        for (;;) {
            pollfd p{m_iFd, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0)
                return false;
            const ssize_t n = ::recv(m_iFd, sink, sizeof sink, 0);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return true;
        }
    }

    // The printer settings (command 14) as bytes; "no reply" without one.
    std::string printerSettings()
    {
        _VorelPacketT reply;
        if (!ask(CMD_GET_PRINTER_SETTINGS, &reply))
            return "no reply";
        return std::string(reinterpret_cast<const char *>(reply.Body), sizeof(_Printer_Settings_));
    }

private:
    bool receiveBytes(void *data, size_t size)
    {
        char *at = static_cast<char *>(data);
        while (m_iFd >= 0 && size > 0) {
            pollfd p{m_iFd, POLLIN, 0};
            const int ready = ::poll(&p, 1, m_iTimeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            const ssize_t n = ::recv(m_iFd, at, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += n;
            size -= size_t(n);
        }
        return m_iFd >= 0;
    }

    int m_iFd = -1;
    int m_iTimeoutMs;
};
