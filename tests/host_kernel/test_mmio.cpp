// Register access through ioremap cookies to regions of the hardware model.
#include <gtest/gtest.h>

#include <vector>

#include "kside.h"
#include "test_util.h"

namespace {
// One callback into the model. value is 0 for reads, and width is in bytes.
struct Access {
    bool write;
    uint64_t offset;
    uint32_t value;
    unsigned width;
};

// Device state shared with the callbacks through the opaque pointer. log keeps accesses in call
// order. An irq_on_write of 0 means writes raise nothing. handler_count_inside stays -1 until a
// write raises a line.
struct Model {
    std::vector<Access> log;
    unsigned int irq_on_write = 0;
    int handler_count_inside = -1;
};

// The returned value carries the offset in its low bits, so a test can tell which register was
// read: a read at 0x24 returns 0xa5000024.
uint32_t model_read(void *opaque, uint64_t offset, unsigned width)
{
    auto *m = static_cast<Model *>(opaque);
    m->log.push_back({false, offset, 0, width});
    return 0xa5000000u | static_cast<uint32_t>(offset);
}

// The write is logged first. If a line is configured, it is then raised from inside this callback,
// and the hard-handler count at that moment is stored so the test can tell when delivery happened.
void model_write(void *opaque, uint64_t offset, uint32_t value, unsigned width)
{
    auto *m = static_cast<Model *>(opaque);
    m->log.push_back({true, offset, value, width});
    if (m->irq_on_write) {
        hostk_irq_raise(m->irq_on_write);
        m->handler_count_inside = ks_irq_hard_count();
    }
}

constexpr uint64_t kBase = 0x43c00000;

// Each test gets a fresh 0x1000-byte region at kBase, backed by its own model and mapped through
// ks_ioremap. TearDown removes the region so the next SetUp can register it again.
class Mmio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(hostk_mmio_register(kBase, 0x1000, model_read, model_write, &model), 0);
        regs = ks_ioremap(kBase, 0x1000);
        ASSERT_NE(regs, nullptr);
    }
    void TearDown() override { hostk_mmio_unregister(kBase); }
    Model model;
    void *regs = nullptr;
};
}  // namespace

TEST_F(Mmio, AccessesReachTheRegionWithOffsetAndWidth)
{
    ks_writel(regs, 0x10, 0x12345678);
    EXPECT_EQ(ks_readl(regs, 0x24), 0xa5000024u);
    ks_writeb(regs, 0x31, 0x7f);
    EXPECT_EQ(ks_readb(regs, 0x32), 0x32u);  // the byte accessor keeps the low byte

    // Two writes and two reads were made, and the log holds them in issue order; the byte
    // accessors report width 1.
    ASSERT_EQ(model.log.size(), 4u);
    EXPECT_TRUE(model.log[0].write);
    EXPECT_EQ(model.log[0].offset, 0x10u);
    EXPECT_EQ(model.log[0].value, 0x12345678u);
    EXPECT_EQ(model.log[0].width, 4u);
    EXPECT_EQ(model.log[1].offset, 0x24u);
    EXPECT_EQ(model.log[2].value, 0x7fu);
    EXPECT_EQ(model.log[2].width, 1u);
    EXPECT_EQ(model.log[3].width, 1u);
}

// A region starting 0x800 into the registered one overlaps its upper half and is refused with
// -EBUSY.
TEST_F(Mmio, OverlappingRegionIsRefused)
{
    EXPECT_EQ(hostk_mmio_register(kBase + 0x800, 0x1000, model_read, model_write, &model), -EBUSY);
}

// handler_count_inside is 0 because the interrupt raised during the device callback is not
// delivered until that callback returns. The handler has still run once by the time writel
// returns.
TEST_F(Mmio, InterruptRaisedByARegisterWriteRunsAfterTheAccess)
{
    ASSERT_EQ(ks_irq_request(30, false), 0);
    model.irq_on_write = 30;
    ks_writel(regs, 0, 1);
    EXPECT_EQ(model.handler_count_inside, 0);  // not inside the device's callback
    EXPECT_EQ(ks_irq_hard_count(), 1);         // but before writel returned
    ks_irq_free(30);
}

// An address with no registered region aborts the process with "no device there", whether the
// mapping itself lies outside every region or the offset runs past its end.
TEST(MmioDeathTest, AccessOutsideEveryRegionAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ks_readl(ks_ioremap(0x50000000, 4), 0), "no device there");
    // Just past a mapping is still a register access, not memory.
    EXPECT_DEATH(ks_readl(ks_ioremap(0x50000000, 0x1000), 0x1000), "no device there");
}
