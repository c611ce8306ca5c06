// The USB gadget's printer side: a printer program killed while it waits in
// a poll closes the device, and the next program is served at once, as it is
// when the real device is closed; the wait does not run to its time-out.
#include "devsock_io.h"
#include "devsock_protocol.h"
#include "printer_info.h"
#include "usb_gadget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/socket.h>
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

TEST(UsbGadget, AProgramThatLeavesInAPollFreesTheDeviceForTheNext)
{
    CTempDir dir;
    ASSERT_FALSE(dir.path().empty());
    printer_info block;
    std::memset(&block, 0, sizeof(block));
    CUsbGadget gadget(dir.path() + "/tavo-usb", dir.path() + "/usb-host", &block, PI_REGION_SIZE,
                      [](struct usb_page_header *) {});
    ASSERT_TRUE(gadget.start());

    // A poll without a time-out, and the program gone before any answer.
    const int first = devsock::connectUnix(dir.path() + "/tavo-usb");
    ASSERT_GE(first, 0);
    ASSERT_TRUE(sendRequest(first, DEVSOCK_POLL, 0, uint32_t(-1)));
    ::close(first);

    const int next = devsock::connectUnix(dir.path() + "/tavo-usb");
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
    gadget.stop();
}

}  // namespace
