// mechsim's USB gadget stand-in as a program: a host's page lands in the
// driver's region, announced in the shared block the print server maps.
#include "enc_pwm_device.h"
#include "printer_info.h"
#include "program_runner.h"
#include "protocol.h"
#include "tavo_test_support.h"
#include "usb_host_client.h"

#include <memory>
#include <vector>

namespace {

TEST(MechsimUsb, AHostsPageIsAnnouncedInTheDriversBlock)
{
    CTempRoot root;
    ProgramRunner sim(MECHSIM_PATH,
                      {{"TAVOLIN_ROOT", root.dir().toStdString()}, {"HOSTK_ECHO_PRINTK", "1"}},
                      root.file("/mechsim.out").toStdString(), root.file("/mechsim.err").toStdString());
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.waitFor(false, "mechsim: USB gadget at ")) << sim.err();
    // The driver's power-on set-up clears the downloaded pages; a page that
    // came before it would be dropped there.
    ASSERT_TRUE(sim.waitFor(true, "Start Thread loop...")) << sim.err();

    // The print server's view of the region.
    CEncPwmDevice device(QStringLiteral("/dev/enc-pwm"));
    ASSERT_TRUE(device.open());
    auto *block = static_cast<printer_info *>(device.map(0, PI_BLOCK_SIZE));
    auto *area = static_cast<quint8 *>(device.map(PI_PRINT_AREA_OFFSET, PI_PRINT_AREA_SIZE));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(area, nullptr);

    CUsbHostClient host;
    ASSERT_TRUE(host.connect());
    _ImagePrintHeader_ h;
    std::memset(&h, 0, sizeof(h));
    h.HeaderSize = IMAGE_HEADER_SIZE;
    h.Width = 5;
    h.Height = 2;
    h.Size = quint32(ImageRowBytes(h.Width) * h.Height);
    h.CopyCount = 1;
    h.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    std::vector<uint8_t> pixels(h.Size);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(200 - i);
    ASSERT_EQ(host.sendPage(&h, pixels), 0) << sim.err();

    EXPECT_EQ(__atomic_load_n(&block->status.downloaded_mask, __ATOMIC_ACQUIRE), 0x01);
    EXPECT_EQ(__atomic_load_n(&block->status.usb_status, __ATOMIC_ACQUIRE), 1);
    EXPECT_EQ(host.downloadedMask(), 0x01);
    const usb_page_header &u = block->usb_header[0];
    EXPECT_EQ(u.Width, 5u);
    EXPECT_EQ(u.Size, h.Size);
    // Upper half of the print area, where claims never reach.
    ASSERT_GE(u.DataAddr - block->cma_addr, 0x08000000u);
    const quint8 *at = area + (u.DataAddr - block->cma_addr - PI_PRINT_AREA_OFFSET);
    EXPECT_EQ(std::vector<uint8_t>(at, at + h.Size), pixels);
}

}  // namespace
