// usb_host_client.h - the host computer's end of the USB gadget stand-in
// (usb_host_protocol.h): frames out, the printer's replies back, pages and
// files handed to the gadget as its driver would take them off the cable.
#ifndef TOOLS_USB_HOST_CLIENT_H
#define TOOLS_USB_HOST_CLIENT_H

#include <cstdint>
#include <string>
#include <vector>

class CUsbHostClient
{
public:
    // The root's USB_HOST_SOCKET on this machine.
    static std::string defaultPath();

    explicit CUsbHostClient(std::string socketPath = defaultPath());
    ~CUsbHostClient();

    CUsbHostClient(const CUsbHostClient &) = delete;
    CUsbHostClient &operator=(const CUsbHostClient &) = delete;

    bool connect();     // false with errno
    void close();       // the host hangs up

    // Bytes for the printer's reader (frames and what follows them).
    bool send(const std::vector<uint8_t> &bytes);
    // The next n bytes the printer wrote, waiting at most timeoutMs for them.
    bool receive(size_t n, std::vector<uint8_t> *bytes, int timeoutMs = 10000);
    // A page: the 60-byte header and its pixels. The buffer index the
    // gadget put it in, or -1.
    int sendPage(const void *header60, const std::vector<uint8_t> &pixels);
    // A file's bytes, placed where the first USB page header points (before
    // its command-210 frame). False when refused.
    bool sendFile(const std::vector<uint8_t> &bytes);
    // downloaded_mask as the gadget sees it, or -1.
    int downloadedMask();

    // One frame of command with body, and its 128-byte reply when the
    // command has one (withReply). False on a failure or no reply in time.
    bool request(uint32_t command, const void *body, size_t length, bool withReply,
                 std::vector<uint8_t> *reply = nullptr);
    // A page as a host driver prints it: start of document, the page, a
    // wait until the print server has taken it (its downloaded bit clears),
    // end of document, so that the end's job queues after the page's. The
    // buffer index, or -1.
    int printPage(const void *header60, const std::vector<uint8_t> &pixels, int timeoutMs = 600000);
    // A file for command 210: its bytes, then the frame (record body of 76
    // bytes as _FileRecord_ lays it out). No reply comes.
    bool putFile(const std::vector<uint8_t> &bytes, const void *record, size_t recordLength);

private:
    bool sendMessage(uint32_t kind, const void *a, size_t alen, const void *b, size_t blen);
    // Messages until one of kind arrives (replies met on the way are kept).
    bool receiveMessage(uint32_t kind, std::vector<uint8_t> *payload, int timeoutMs);
    bool readExact(void *data, size_t length, int timeoutMs);

    std::string m_strPath;
    int m_iFd = -1;
    std::vector<uint8_t> m_Replies;     // printer bytes not yet taken
};

#endif  // TOOLS_USB_HOST_CLIENT_H
