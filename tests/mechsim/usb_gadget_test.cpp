// The USB gadget's printer side: a printer program killed while it waits in
// a poll closes the device, and the next program is served at once, as it is
// when the real device is closed; the wait does not run to its time-out. And
// a host that goes shows as a hang-up between its bytes and the next host's.
#include "devsock_io.h"
#include "devsock_protocol.h"
#include "printer_info.h"
#include "usb_host_protocol.h"
#include "usb_gadget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>
#include <string>

#include <sys/socket.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class CTempDir
{
public:
    CTempDir()
    {
        char name[] = "/tmp/usb-gadget-XXXXXX";
        m_Path = ::mkdtemp(name) ? name : "";
    }
    ~CTempDir()
    {
        if (!m_Path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_Path, ignored);
        }
    }
    const std::string &path() const { return m_Path; }

private:
    std::string m_Path;
};

bool sendRequest(int fd, uint32_t op, uint32_t number, uint32_t value)
{
    const _DevSockRequest_ request = {DEVSOCK_MAGIC, op, number, value, 0};
    return devsock::sendAll(fd, &request, sizeof(request));
}

// One call on the printer's side: its result, and its payload in *payload.
int32_t call(int fd, uint32_t op, uint32_t value, std::vector<uint8_t> *payload = nullptr)
{
    if (!sendRequest(fd, op, 0, value))
        return INT32_MIN;
    _DevSockReply_ reply;
    int passed = -1;
    if (!devsock::recvReplyHeader(fd, &reply, &passed))
        return INT32_MIN;
    std::vector<uint8_t> bytes(reply.length);
    if (reply.length && !devsock::recvAll(fd, bytes.data(), reply.length))
        return INT32_MIN;
    if (payload)
        *payload = bytes;
    return reply.result;
}

// A host on the cable's end that sends bytes and leaves.
bool hostSends(const std::string &path, const std::string &bytes)
{
    const int fd = devsock::connectUnix(path);
    if (fd < 0)
        return false;
    const _UsbHostMsg_ header = {USBHOST_MAGIC, USBHOST_BYTES, uint32_t(bytes.size())};
    const bool sent = devsock::sendAll(fd, &header, sizeof(header)) && devsock::sendAll(fd, bytes.data(), bytes.size());
    ::close(fd);
    return sent;
}

// A gadget serving both ends in a folder of its own.
class UsbGadget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Dir.path().empty());
        std::memset(&m_Block, 0, sizeof(m_Block));
        m_Gadget.reset(new CUsbGadget(device(), host(), &m_Block, PI_REGION_SIZE, [](struct usb_page_header *) {}));
        ASSERT_TRUE(m_Gadget->start());
    }
    void TearDown() override { m_Gadget->stop(); }

    std::string device() const { return m_Dir.path() + "/tavo-usb"; }
    std::string host() const { return m_Dir.path() + "/usb-host"; }

    CTempDir m_Dir;
    printer_info m_Block;
    std::unique_ptr<CUsbGadget> m_Gadget;
};

TEST_F(UsbGadget, AProgramThatLeavesInAPollFreesTheDeviceForTheNext)
{

    // A poll without a time-out, and the program gone before any answer.
    const int first = devsock::connectUnix(device());
    ASSERT_GE(first, 0);
    ASSERT_TRUE(sendRequest(first, DEVSOCK_POLL, 0, uint32_t(-1)));
    ::close(first);

    const int next = devsock::connectUnix(device());
    ASSERT_GE(next, 0);
    // Only a bound for the failure: served, the answer comes at once.
    const struct timeval bound = {60, 0};
    ASSERT_EQ(::setsockopt(next, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound)), 0);
    ASSERT_TRUE(sendRequest(next, DEVSOCK_IOCTL, USB_GET_QUEUE_COUNT, 0));
    _DevSockReply_ reply;
    int passed = -1;
    ASSERT_TRUE(devsock::recvReplyHeader(next, &reply, &passed)) << "the next program was not served";
    EXPECT_EQ(reply.result, 0);
    ASSERT_EQ(reply.length, sizeof(int32_t));
    int32_t count = -1;
    ASSERT_TRUE(devsock::recvAll(next, &count, sizeof(count)));
    EXPECT_EQ(count, 0);
    ::close(next);
}

// Two hosts, the second plugged in before the printer has read a byte of
// the first: the printer reads the first host's bytes, then its poll says
// the host hung up, then it reads the second host's bytes. Without the
// hang-up between them the printer could not tell the second host's first
// frame from the rest of the first host's.
TEST_F(UsbGadget, AHostThatLeavesShowsAsAHangUpBeforeTheNextHostsBytes)
{
    const int printer = devsock::connectUnix(device());
    ASSERT_GE(printer, 0);
    const struct timeval bound = {60, 0};
    ASSERT_EQ(::setsockopt(printer, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound)), 0);

    ASSERT_TRUE(hostSends(host(), "first"));
    // the second host is served once the first one's detach is in
    ASSERT_TRUE(hostSends(host(), "second"));
    std::vector<std::string> seen;
    while (seen.size() < 3) {
        const int32_t events = call(printer, DEVSOCK_POLL, 20000);
        ASSERT_GT(events, 0) << "nothing more after " << seen.size() << " events";
        if (events & POLLHUP) {
            // reported again while no host is there
            if (seen.empty() || seen.back() != "hang-up")
                seen.push_back("hang-up");
            continue;
        }
        std::vector<uint8_t> bytes;
        ASSERT_GT(call(printer, DEVSOCK_READ, 128, &bytes), 0);
        seen.emplace_back(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "hang-up", "second"}));
    ::close(printer);
}

}  // namespace
