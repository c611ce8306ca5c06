// Platform devices described by the host, bound to the test driver by
// "compatible", with resources, properties and GPIO lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kside.h"
#include "test_util.h"

namespace {
// Base of the register window that every node in these tests gets as its memory resource.
constexpr uint64_t kRegs = 0x43d00000;

// Records every output-line change reported by the GPIO listener, as (line, value) pairs in
// arrival order. The mutex guards the vector; the test takes it before comparing.
struct GpioLog {
    std::mutex m;
    std::vector<std::pair<unsigned, int>> changes;
    static void record(void *opaque, unsigned line, int value)
    {
        auto *g = static_cast<GpioLog *>(opaque);
        std::lock_guard<std::mutex> lk(g->m);
        g->changes.emplace_back(line, value);
    }
};

// Reads return 0x1000 plus the offset, so a driver read at 0x8 yields 0x1008. The region is
// registered with no write callback.
uint32_t regs_read(void *, uint64_t offset, unsigned) { return 0x1000u + static_cast<uint32_t>(offset); }

// The fixture maps a read-only register window, routes GPIO output changes into gpio, and starts
// each test with an empty log. TearDown unregisters whatever dev last points to, which is why
// tests that unregister it themselves reset it to nullptr.
class Platform : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(hostk_mmio_register(kRegs, 0x100, regs_read, nullptr, nullptr), 0);
        hostk_gpio_set_listener(GpioLog::record, &gpio);
        hostk_log_clear();
    }
    void TearDown() override
    {
        hostk_platform_device_unregister(dev);
        hostk_gpio_set_listener(nullptr, nullptr);
        hostk_mmio_unregister(kRegs);
    }
    // A node as the board's device tree would have it.
    hostk_pdev *make(const char *name, const char *power_prop, unsigned power_line)
    {
        // The node carries the compatible string that the test driver matches, the register
        // window, interrupt 40 and ks,rate 2400. A power GPIO is added only when power_prop is
        // non-null. The node is stored in dev so that TearDown cleans it up.
        dev = hostk_platform_device_new(name, "tavolin,ks-test");
        EXPECT_EQ(hostk_platform_add_mem(dev, kRegs, 0x100), 0);
        EXPECT_EQ(hostk_platform_add_irq(dev, 40), 0);
        EXPECT_EQ(hostk_platform_add_u32(dev, "ks,rate", 2400), 0);
        if (power_prop) {
            EXPECT_EQ(hostk_platform_add_gpio(dev, power_prop, power_line), 0);
        }
        return dev;
    }
    hostk_pdev *dev = nullptr;
    GpioLog gpio;
};
}  // namespace

// property is the name under which the power line is given to the node, and binds says whether
// probe is expected to succeed.
struct GpioLookup {
    const char *property;
    bool binds;
};

class PlatformGpio : public Platform, public ::testing::WithParamInterface<GpioLookup> {};

// Probe runs exactly once whether or not it succeeds. Only the names the driver looks up as
// "spot-pwr" with a -gpio or -gpios suffix bind. Any other name, or no GPIO at all, fails with
// -ENOENT, which appears in the log as -2 both from the driver and from the core.
TEST_P(PlatformGpio, PowerLineIsFoundByItsConnectionName)
{
    int probes = ks_plat_probe_count();
    make("ks0", GetParam().property, 7);
    ASSERT_EQ(hostk_platform_device_register(dev), 0);

    EXPECT_EQ(ks_plat_probe_count(), probes + 1);
    EXPECT_EQ(hostk_platform_device_is_bound(dev), GetParam().binds);
    if (GetParam().binds) {
        EXPECT_EQ(hostk_gpio_get_output(7), 1);  // requested GPIOD_OUT_HIGH
    } else {
        EXPECT_EQ(ks_plat_last_probe_error(), -ENOENT);
        EXPECT_EQ(hostk_log_contains("ks-plat ks0: no spot-pwr gpio: -2"), 1u);
        EXPECT_EQ(hostk_log_contains("probe of ks0 failed with error -2"), 1u);
    }
}

// Two cases bind (the singular and plural suffix). The bare connection name, a different name and
// no property at all must all fail.
INSTANTIATE_TEST_SUITE_P(Properties, PlatformGpio,
                         ::testing::Values(GpioLookup{"spot-pwr-gpio", true},
                                           GpioLookup{"spot-pwr-gpios", true},
                                           GpioLookup{"spot-pwr", false},
                                           GpioLookup{"spot-power-gpio", false},
                                           GpioLookup{nullptr, false}));

// Probe has read the rate, the interrupt and a register through the window. The LED, the button
// and the memory region are optional and absent here, and each reports its absent value.
TEST_F(Platform, ProbeSeesResourcesAndPropertiesOfItsNode)
{
    make("ks1", "spot-pwr-gpio", 8);
    ASSERT_EQ(hostk_platform_device_register(dev), 0);
    ASSERT_TRUE(hostk_platform_device_is_bound(dev));

    EXPECT_EQ(ks_plat_rate(), 2400u);
    EXPECT_EQ(ks_plat_irq(), 40);
    EXPECT_EQ(ks_plat_read_reg(0x8), 0x1008u);
    EXPECT_FALSE(ks_plat_led_present());
    ks_plat_set_power(0);  // also sets the absent (NULL) LED: a no-op
    EXPECT_EQ(hostk_gpio_get_output(8), 0);
    EXPECT_EQ(ks_plat_read_button(), 0);  // absent button reads 0
    EXPECT_EQ(ks_plat_reserved_mem(), -ENODEV);  // no memory-region
    EXPECT_EQ(ks_plat_reserved_size(), 0u);
    EXPECT_EQ(hostk_log_contains("ks-plat ks1: probed, rate 2400 irq 40"), 1u);
}

// The LED and the button are added on top of the power line before registering. The LED is
// requested low and the button as an input, which hostk_gpio_get_output reports as -1.
TEST_F(Platform, DriverOutputsReachTheBoardAndInputsTheDriver)
{
    make("ks2", "spot-pwr-gpio", 9);
    hostk_platform_add_gpio(dev, "led-gpios", 10);
    hostk_platform_add_gpio(dev, "button-gpio", 11);
    ASSERT_EQ(hostk_platform_device_register(dev), 0);
    ASSERT_TRUE(ks_plat_led_present());
    EXPECT_EQ(hostk_gpio_get_output(10), 0);   // GPIOD_OUT_LOW
    EXPECT_EQ(hostk_gpio_get_output(11), -1);  // an input

    ks_plat_set_power(0);
    ks_plat_set_power(1);
    hostk_gpio_set_input(11, 1);
    EXPECT_EQ(ks_plat_read_button(), 1);
    hostk_gpio_set_input(11, 0);
    EXPECT_EQ(ks_plat_read_button(), 0);

    // Probe drives power (9) high and the LED (10) low. set_power(0) then adds only (9, 0), and
    // set_power(1) adds (9, 1) followed by (10, 1). The button changes are inputs and are not
    // recorded.
    std::vector<std::pair<unsigned, int>> want = {{9, 1}, {10, 0}, {9, 0}, {9, 1}, {10, 1}};
    std::lock_guard<std::mutex> lk(gpio.m);
    EXPECT_EQ(gpio.changes, want);
}

// Unbinding runs remove(), which switches the power line off. The managed interrupt is freed, so a
// later raise no longer reaches the driver and the line can be requested again. The managed GPIO
// is released, so the same line can be claimed by a new node.
TEST_F(Platform, UnbindRunsRemoveAndReleasesManagedResources)
{
    make("ks3", "spot-pwr-gpio", 12);
    ASSERT_EQ(hostk_platform_device_register(dev), 0);
    int removes = ks_plat_remove_count();

    int irqs = ks_plat_irq_count();
    hostk_irq_raise(40);
    EXPECT_EQ(ks_plat_irq_count(), irqs + 1);

    hostk_platform_device_unregister(dev);
    // Clearing dev keeps TearDown from unregistering the same node a second time; make() below
    // sets it again.
    dev = nullptr;
    EXPECT_EQ(ks_plat_remove_count(), removes + 1);
    EXPECT_EQ(hostk_gpio_get_output(12), 0);  // remove() switched it off
    hostk_irq_raise(40);
    EXPECT_EQ(ks_plat_irq_count(), irqs + 1);  // the devm interrupt was freed
    EXPECT_EQ(ks_irq_request(40, false), 0);
    ks_irq_free(40);

    // The devm GPIO was put: a new node on the same line binds again.
    make("ks3", "spot-pwr-gpio", 12);
    ASSERT_EQ(hostk_platform_device_register(dev), 0);
    EXPECT_TRUE(hostk_platform_device_is_bound(dev));
}

TEST_F(Platform, SecondUserOfALineIsBusy)
{
    make("ks4", "spot-pwr-gpio", 13);
    ASSERT_EQ(hostk_platform_device_register(dev), 0);
    hostk_pdev *twin = hostk_platform_device_new("ks5", "tavolin,ks-test");
    hostk_platform_add_mem(twin, kRegs, 0x100);
    hostk_platform_add_gpio(twin, "spot-pwr-gpio", 13);
    ASSERT_EQ(hostk_platform_device_register(twin), 0);

    EXPECT_FALSE(hostk_platform_device_is_bound(twin));
    EXPECT_EQ(ks_plat_last_probe_error(), -EBUSY);
    hostk_platform_device_unregister(twin);
}

// This node has no interrupt resource and no ks,rate. The interrupt lookup returns -ENXIO and is
// logged, and the rate falls back to 1000. A memory-region given as a plain u32 makes the lookup
// return 0 with size 0, because it names no reserved region.
TEST_F(Platform, MissingIrqAndReservedMemoryAreReported)
{
    dev = hostk_platform_device_new("ks6", "tavolin,ks-test");
    hostk_platform_add_mem(dev, kRegs, 0x100);
    hostk_platform_add_gpio(dev, "spot-pwr-gpio", 14);
    hostk_platform_add_u32(dev, "memory-region", 1);
    ASSERT_EQ(hostk_platform_device_register(dev), 0);
    ASSERT_TRUE(hostk_platform_device_is_bound(dev));

    EXPECT_EQ(ks_plat_irq(), -ENXIO);
    EXPECT_EQ(hostk_log_contains("ks6: IRQ index 0 not found"), 1u);
    EXPECT_EQ(ks_plat_rate(), 1000u);  // property absent: the driver's default
    EXPECT_EQ(ks_plat_reserved_mem(), 0);
    EXPECT_EQ(ks_plat_reserved_size(), 0u);  // the property names no region
}

// A real reserved region is attached here, and the driver reports exactly its size.
TEST_F(Platform, MemoryRegionNamesAReservedNodeWithItsSize)
{
    dev = hostk_platform_device_new("ks8", "tavolin,ks-test");
    hostk_platform_add_mem(dev, kRegs, 0x100);
    hostk_platform_add_gpio(dev, "spot-pwr-gpio", 16);
    hostk_platform_add_reserved_mem(dev, 0x2400000);
    ASSERT_EQ(hostk_platform_device_register(dev), 0);
    ASSERT_TRUE(hostk_platform_device_is_bound(dev));
    EXPECT_EQ(ks_plat_reserved_mem(), 0);
    EXPECT_EQ(ks_plat_reserved_size(), 0x2400000u);
}

// A node with a different compatible string is registered but never offered to the test driver, so
// the probe count does not change.
TEST_F(Platform, OtherCompatibleIsNotBound)
{
    int probes = ks_plat_probe_count();
    dev = hostk_platform_device_new("ks7", "tavolin,other");
    hostk_platform_add_gpio(dev, "spot-pwr-gpio", 15);
    ASSERT_EQ(hostk_platform_device_register(dev), 0);
    EXPECT_FALSE(hostk_platform_device_is_bound(dev));
    EXPECT_EQ(ks_plat_probe_count(), probes);
}

// Unloading the driver first means the new node finds no driver and stays unbound. Loading it
// again binds the nodes that are already present.
TEST_F(Platform, RegisteringTheDriverBindsNodesAlreadyPresent)
{
    hostk_module_exit();
    make("ks8", "spot-pwr-gpio", 16);
    ASSERT_EQ(hostk_platform_device_register(dev), 0);
    EXPECT_FALSE(hostk_platform_device_is_bound(dev));

    ASSERT_EQ(hostk_module_init(), 0);
    EXPECT_TRUE(hostk_platform_device_is_bound(dev));
}
