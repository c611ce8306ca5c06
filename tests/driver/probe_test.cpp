// Probe and removal of the driver on the simulated board: what the block
// holds afterwards, what the board sees taken (register range, interrupts,
// lines, the device node, the DMA region), failures that leave nothing
// behind, and a removal that stops the hardware first.
#include "board_test_support.h"
#include "other_owner.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern "C" {
void fhu_move(int direction, int distance);
int svc_move(int target);
}

namespace {

bool moduleInitLogged[2];

// The module is loaded once for the whole program, before the first test.
class ModuleLoad : public ::testing::Environment {
public:
    void SetUp() override
    {
        hostk_log_clear();
        ASSERT_EQ(hostk_module_init(), 0);
        moduleInitLogged[0] = hostk_log_contains("enc_pwm_init:  START") == 1;
        moduleInitLogged[1] =
            hostk_log_contains("enc_pwm_init:  Module parameters were (0x00000000) and \"\"") == 1;
    }
};
const auto *const s_moduleLoad = ::testing::AddGlobalTestEnvironment(new ModuleLoad);

const uint64_t DMA_SLOT_FIRST = 0x10000000u;
const int DMA_SLOTS = 15;

// Index of the first kernel log record containing text, or -1.
long logIndex(const char *text)
{
    char line[512];
    for (size_t i = 0; i < hostk_log_count(); i++) {
        if (hostk_log_line(i, line, sizeof(line), nullptr) >= 0 && std::strstr(line, text))
            return long(i);
    }
    return -1;
}

class Probe : public BoardTest {
public:
    // Whatever probe or removal took from the board is back.
    void expectNothingLeft()
    {
        EXPECT_FALSE(m_Node && hostk_platform_device_is_bound(m_Node));
        EXPECT_EQ(hostk_irq_actions(BOARD_IRQ_ENC, nullptr), 0u);
        EXPECT_EQ(hostk_irq_actions(BOARD_IRQ_PWM, nullptr), 0u);
        for (unsigned n = 0; n < BOARD_LINE_COUNT; n++)
            EXPECT_FALSE(board_line_held(board_line_name(n), nullptr, 0)) << board_line_name(n);
        EXPECT_FALSE(hostk_mem_region_claimed(BOARD_FPGA_PHYS));
        errno = 0;
        EXPECT_EQ(hostk_open("enc-pwm"), nullptr);
        EXPECT_EQ(errno, ENOENT);
        for (int i = 0; i < DMA_SLOTS; i++) {
            uint64_t offset;
            EXPECT_EQ(hostk_dma_region_fd(DMA_SLOT_FIRST + uint64_t(i) * 0x10000000u, &offset),
                      -ENOENT);
        }
        // no motor output, no channel interrupt (the backlight may stay on)
        EXPECT_EQ(fpga_ctrl() & ~uint32_t(FPGA_OUT(4)), 0u);
        EXPECT_EQ(fpga_pending(), 0u);
    }

    // After a failure the board takes a complete driver again.
    void expectProbeAgain()
    {
        removeDriver();
        EXPECT_TRUE(probe());
    }
};

TEST_F(Probe, ModuleLoadLogsAndRegistersTheDriver)
{
    EXPECT_TRUE(moduleInitLogged[0]);
    EXPECT_TRUE(moduleInitLogged[1]);
    EXPECT_TRUE(probe());
}

TEST_F(Probe, BuildsTheBlockThePrintServerMaps)
{
    probeAndStart();
    hostk_file *file = hostk_open("enc-pwm");
    ASSERT_NE(file, nullptr);
    void *addr = nullptr;
    ASSERT_EQ(hostk_mmap(file, 0, PI_BLOCK_SIZE, &addr), 0);
    const auto *view = static_cast<const printer_info *>(addr);
    const auto *bytes = static_cast<const uint8_t *>(addr);

    EXPECT_STREQ(view->signature, "TAVOLIN TEST");
    EXPECT_EQ(bytes[12], 0);
    uint32_t word;
    std::memcpy(&word, bytes + 80, 4);
    EXPECT_EQ(word, 0x10000000u);
    std::memcpy(&word, bytes + 1436, 4);
    EXPECT_EQ(word, view->cma_addr + 0x8000000u);
    uint64_t offset = 1;
    EXPECT_GE(hostk_dma_region_fd(view->p_addr, &offset), 0);
    EXPECT_EQ(offset, 0u);
    for (unsigned n = 0; n < PI_BUFFER_SLOTS; n++) {
        std::memcpy(&word, bytes + 1112 + 36 * n, 4);
        EXPECT_EQ(word, view->cma_addr + n * 0x800000u + 0x8000u) << "buffer " << n;
    }
    EXPECT_EQ(logged("printer memory resource defined."), 1u);
    EXPECT_EQ(logged("printer cma memory pool size: 320 MB"), 1u);

    hostk_munmap(addr, PI_BLOCK_SIZE);
    hostk_release(file);
}

TEST_F(Probe, TakesTheRegisterBlockInterruptsLinesAndTheDevice)
{
    probeAndStart();

    EXPECT_TRUE(hostk_mem_region_claimed(BOARD_FPGA_PHYS));
    EXPECT_EQ(fpga_ctrl(), uint32_t(FPGA_OUT(4)));          // backlight on, no motor
    EXPECT_EQ(fpga_word(0x10) >> 16, 0x2300u);              // backlight duty
    EXPECT_EQ(fpga_word(FPGA_PULSE), 0x40000000u);          // feed pulse register idle
    EXPECT_EQ(fpga_pending(), 0u);

    for (unsigned irq : {unsigned(BOARD_IRQ_ENC), unsigned(BOARD_IRQ_PWM)}) {
        unsigned long flags = 0;
        EXPECT_EQ(hostk_irq_actions(irq, &flags), 1u) << irq;
        EXPECT_EQ(flags & 0xFu, 0x1u) << "rising edge on " << irq;
    }

    // every line held; outputs driven low, except those the start left
    // high: the pen supply switched off (active low), the carriage and
    // station drivers still enabled after parking, the status LED off
    // (active low) on the first pass without errors
    stopLoop();
    const std::set<std::string> high = {"ink-pwr", "cr-sleep", "cr-step-mode1", "svc-en",
                                        "svc-nrst", "led-y"};
    for (unsigned n = 0; n < BOARD_LINE_COUNT; n++) {
        const char *name = board_line_name(n);
        EXPECT_TRUE(board_line_held(name, nullptr, 0)) << name;
        if (!board_line_is_output(name))
            EXPECT_EQ(board_output(name), -1) << name;
        else
            EXPECT_EQ(board_output(name), high.count(name) ? 1 : 0) << name;
    }

    const struct {
        const char *line;
        const char *label;
    } labels[] = {
        {"ink-pwr", "INK PWR"}, {"led-g", "LED G"}, {"led-y", "LED Y"}, {"led-r", "LED R"},
        {"cut", "CUT"}, {"enc-err", "ENC Err"}, {"btn2", "BTN 2"}, {"svc-ms1", "svc-ms1"},
        {"spot-sn", "spot-sn"},
    };
    for (const auto &l : labels) {
        char label[32];
        ASSERT_TRUE(board_line_held(l.line, label, sizeof(label)));
        EXPECT_STREQ(label, l.label);
    }
    // the GPIO numbers of twelve lines are logged, led-g (line 25) first
    EXPECT_EQ(logged("enc-pwm enc-pwm@43c00000: led_g_gpio: 0x7d"), 1u);
    EXPECT_EQ(logged("enc-pwm enc-pwm@43c00000: btn3_gpio: 0x88"), 1u);

    // the device node, with one minor number, in its class
    char cls[32] = "";
    unsigned minors = 0;
    ASSERT_EQ(hostk_device_describe("/dev/enc-pwm", cls, sizeof(cls), &minors), 0);
    EXPECT_STREQ(cls, "CLASS_TEST");
    EXPECT_EQ(minors, 1u);
}

TEST_F(Probe, WithoutReservedMemoryTheRegionStillComesFromTheDefaultPool)
{
    board_node_options options{};
    options.omit_reserved_mem = true;
    ASSERT_TRUE(probe(&options));
    EXPECT_EQ(logged("printer memory resource undefined."), 1u);
    EXPECT_EQ(logged("CMA:NO CMA region"), 1u);
    long at = logIndex("CMA:NO CMA region");
    char line[128];
    int level = -1;
    ASSERT_GE(at, 0);
    hostk_log_line(size_t(at), line, sizeof(line), &level);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(logged("printer cma memory pool size: 0 MB"), 1u);
    EXPECT_STREQ(block()->signature, "TAVOLIN TEST");
}

TEST_F(Probe, AMissingLineIsLoggedWithItsLabelAndNothingIsKept)
{
    const struct {
        const char *line;
        const char *message;
    } cases[] = {
        {"cr-ctrl-mode", " gpio is invalid for GPIO -2,cr-ctrl-mode:status:0"},
        {"ink-pwr", " gpio is invalid for GPIO -2,INK PWR:status:0"},
        {"led-g", " gpio is invalid for GPIO -2,LED G:status:0"},
        {"btn3", " gpio is invalid for GPIO -2,BTN 3:status:0"},
        {"spot-sn", " gpio is invalid for GPIO -2,spot-sn:status:0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        hostk_log_clear();
        board_node_options options{};
        options.omit_gpio = c.line;
        EXPECT_FALSE(probe(&options));
        EXPECT_EQ(logged(c.message), 1u);
        EXPECT_EQ(logged(" gpio is invalid for GPIO"), 1u);
        EXPECT_EQ(logged("gpio request array FAILED:status:-2"), 1u);
        expectNothingLeft();
        expectProbeAgain();
        removeDriver();
        expectNothingLeft();
    }
}

TEST_F(Probe, AFailingProbeUnwindsEverythingAndReturnsItsError)
{
    struct Case {
        const char *name;
        board_node_options options;
        bool rangeBusy;
        bool pwmIrqBusy;
        bool classTaken;
        std::vector<const char *> messages;
    };
    std::vector<Case> cases(6);
    cases[0].name = "no register block";
    cases[0].options.omit_mem = true;
    cases[0].messages = {"invalid address"};
    cases[1].name = "register range held by another driver";
    cases[1].rangeBusy = true;
    cases[1].messages = {"Couldn't lock memory region at"};
    cases[2].name = "no interrupts";
    cases[2].options.omit_enc_irq = true;
    cases[2].messages = {"no IRQ found", "enc at 0x43c00000 mapped to"};
    cases[3].name = "no PWM interrupt";
    cases[3].options.omit_pwm_irq = true;
    cases[3].messages = {"no IRQ found", "pwm at 0x43c00000 mapped to", "enc irq:"};
    cases[4].name = "PWM interrupt held by another driver";
    cases[4].pwmIrqBusy = true;
    cases[4].messages = {"testmodule: Could not allocate interrupt 62.", "pwm irq:"};
    cases[5].name = "device class taken";
    cases[5].classTaken = true;
    cases[5].messages = {"Create class failed", "enc-pwm enc-pwm@43c00000: btn3_gpio: 0x88"};

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hostk_log_clear();
        // another owner of the range: the register window claimed before probe
        if (c.rangeBusy) {
            ASSERT_EQ(drv_claim_range(BOARD_FPGA_PHYS, BOARD_FPGA_SIZE, 1), 0);
        }
        if (c.pwmIrqBusy) {
            ASSERT_EQ(other_owner_irq(BOARD_IRQ_PWM, 1), 0);
        }
        if (c.classTaken) {
            ASSERT_EQ(other_owner_class("CLASS_TEST", 1), 0);
        }
        EXPECT_FALSE(probe(&c.options));
        for (const char *m : c.messages)
            EXPECT_EQ(logged(m), 1u) << m;
        EXPECT_EQ(logged("Start Thread loop"), 0u);
        if (c.rangeBusy)
            drv_claim_range(BOARD_FPGA_PHYS, BOARD_FPGA_SIZE, 0);
        if (c.pwmIrqBusy)
            other_owner_irq(BOARD_IRQ_PWM, 0);
        if (c.classTaken)
            other_owner_class("CLASS_TEST", 0);
        expectNothingLeft();
        expectProbeAgain();
        removeDriver();
    }
}

TEST_F(Probe, RemovalStopsTheHardwareBeforeItFreesAnything)
{
    probeAndStart();
    // motors running with their interrupts, a cut under way
    cr_pwm_period_set(5000);
    cr_pwm_int_enable();
    cr_pwm_enable();
    fhu_pwm_period_set(20000);
    fhu_pwm_pulse_set(4, 60000);
    fhu_pwm_int_enable();
    fhu_pwm_enable();
    cut_pwm_period_set(1000);
    cut_pwm_enable();
    drv_line_set("cut", 1);
    drv_cut_timer_arm(60000);
    pollUntil([] { return fpga_channel_pulses(1) >= 3; });
    ASSERT_GE(fpga_channel_pulses(1), 3u) << "the feed channel does not run";

    removeDriver();

    EXPECT_EQ(drv_cut_timer_pending(), 0);
    EXPECT_EQ(fpga_ctrl(), uint32_t(FPGA_OUT(4)));
    EXPECT_EQ(fpga_word(FPGA_PULSE), 0x40000000u);
    expectNothingLeft();
    const long loopStop = logIndex("loop_thread stop");
    const long removed = logIndex("enc_pwm remove");
    EXPECT_GE(loopStop, 0);
    EXPECT_GT(removed, loopStop);
    EXPECT_GT(loopStop, logIndex("enc irq1:61,enc irq1:62,mem start:43c00000"));

    // nothing runs on after removal
    const uint32_t pulses = fpga_channel_pulses(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fpga_channel_pulses(1), pulses);
    EXPECT_TRUE(probe());
}

// The device is removed while files are open: from then on every operation
// on them fails with -ENODEV, a read that waits for an answer stops waiting,
// and their release still runs.
TEST_F(Probe, FilesOpenAtRemovalGetNoDeviceFromEveryOperation)
{
    probeAndStart();
    hostk_file *file = hostk_open("enc-pwm");
    ASSERT_NE(file, nullptr);
    hostk_file *waiting = hostk_open("enc-pwm");
    ASSERT_NE(waiting, nullptr);
    void *view = nullptr;
    ASSERT_EQ(hostk_mmap(file, 0, PI_BLOCK_SIZE, &view), 0);
    ASSERT_EQ(hostk_munmap(view, PI_BLOCK_SIZE), 0);

    // Time stands still until the removal: the read's 510 ms wait outlasts it
    // however late the machine runs this thread.
    hostk_clock_hold();
    std::atomic<long> readResult{1};
    std::thread reader([&] {
        uint8_t answer[16];
        readResult = long(hostk_read(waiting, answer, sizeof(answer)));
    });
    std::atomic<unsigned> pollResult{0};
    std::thread poller([&] { pollResult = hostk_poll_wait(file, 5000); });
    const bool reading = waitLogged("dev_read:  read length");
    removeDriver();
    hostk_clock_release();
    reader.join();
    poller.join();
    ASSERT_TRUE(reading);
    EXPECT_EQ(pollResult, unsigned(POLLERR | POLLHUP)) << "a waiting poller wakes up";
    EXPECT_EQ(readResult, -ENODEV);
    EXPECT_EQ(logged("dev_read is failed (Timeout)"), 0u);

    uint8_t buf[PWMCMD_LEN] = {};
    uint32_t busy = 0;
    void *addr = nullptr;
    EXPECT_EQ(hostk_read(file, buf, sizeof(buf)), -ENODEV);
    EXPECT_EQ(hostk_write(file, buf, sizeof(buf)), -ENODEV);
    EXPECT_EQ(hostk_write(file, buf, 0), -ENODEV);
    EXPECT_EQ(hostk_ioctl(file, 11, reinterpret_cast<unsigned long>(&busy)), -ENODEV);
    EXPECT_EQ(hostk_mmap(file, 0, PI_BLOCK_SIZE, &addr), -ENODEV);
    EXPECT_EQ(hostk_mmap(file, 0x8000, 0x10000, &addr), -ENODEV);
    EXPECT_EQ(hostk_poll(file), unsigned(POLLERR | POLLHUP));

    EXPECT_EQ(hostk_release(file), 0);
    EXPECT_EQ(hostk_release(waiting), 0);
    EXPECT_EQ(logged("enc_pwm release"), 2u);
    expectNothingLeft();
}

// A program maps the block and the print area, closes the device and the
// device is unbound. Its mappings still hold the driver's region: another
// driver's buffer taken afterwards gets other memory, so the mappings read
// the driver's block and the program's own data, and writes through them
// reach nothing of the other's. The region goes once the last mapping does;
// until then the node cannot be probed again.
TEST_F(Probe, MappingsOutliveRemovalAndShowNoOtherOwnersMemory)
{
    probeAndStart();
    hostk_file *file = hostk_open("enc-pwm");
    ASSERT_NE(file, nullptr);
    void *blockView = nullptr;
    void *areaView = nullptr;
    ASSERT_EQ(hostk_mmap(file, 0, PI_BLOCK_SIZE, &blockView), 0);
    ASSERT_EQ(hostk_mmap(file, PI_PRINT_AREA_OFFSET, 0x10000, &areaView), 0);
    EXPECT_EQ(hostk_release(file), 0);
    auto *area = static_cast<uint8_t *>(areaView);
    std::memset(area, 0x3c, 0x10000);

    removeDriver();

    // the other owner's data where the region's pages would be
    auto *other = static_cast<uint8_t *>(other_owner_dma(PI_REGION_SIZE));
    ASSERT_NE(other, nullptr);
    std::memset(other, 0xa5, PI_PRINT_AREA_OFFSET + 0x10000);

    const auto *view = static_cast<const printer_info *>(blockView);
    const auto signature = [view] {
        return std::string(view->signature, strnlen(view->signature, sizeof(view->signature)));
    };
    EXPECT_EQ(signature(), "TAVOLIN TEST");
    EXPECT_EQ(view->cma_size, PI_REGION_SIZE);
    size_t ours = 0;
    for (size_t i = 0; i < 0x10000; i++)
        ours += area[i] == 0x3c;
    EXPECT_EQ(ours, 0x10000u) << "the print area shows memory that is no longer the region";
    std::memset(area, 0x11, 0x10000);
    size_t untouched = 0;
    for (size_t i = PI_PRINT_AREA_OFFSET; i < PI_PRINT_AREA_OFFSET + 0x10000; i++)
        untouched += other[i] == 0xa5;
    EXPECT_EQ(untouched, 0x10000u) << "writes through the old mapping changed another's memory";
    other_owner_dma(0);

    // while the region lives on, the node is not taken again
    EXPECT_FALSE(probe());
    EXPECT_EQ(logged("the region of the last probe is still mapped by a program"), 1u);
    removeDriver();

    EXPECT_EQ(hostk_munmap(areaView, 0x10000), 0);
    EXPECT_EQ(signature(), "TAVOLIN TEST") << "freed before its last mapping went";
    EXPECT_EQ(hostk_munmap(blockView, PI_BLOCK_SIZE), 0);
    expectNothingLeft();
    EXPECT_TRUE(probe());
}

// An unusable pool ends the probe at once with one error that says why,
// without the page allocator's warning, and leaves nothing behind. The
// board's default area is 64 MB, too small for the region.
TEST_F(Probe, AnUnusablePoolFailsWithOneClearErrorAndNoWarning)
{
    const struct {
        const char *what;
        uint64_t base, size;    // 0: the board's own
        bool omit;
        const char *error;
    } cases[] = {
        {"a pool the kernel refused as misaligned", 0x20100000u, 0x10400000u, false,
         "(260 MB) is not usable: the kernel did not set it up"},
        {"a pool too small", 0, 0x08000000u, false, "(128 MB) is smaller than the 256 MB region"},
        {"no pool, the default area too small", 0, 0, true,
         "dma_alloc_coherent of 268435456 bytes failed"},
    };
    hostk_dma_set_default_area(64u << 20);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        board_node_options options{};
        options.reserved_base = c.base;
        options.reserved_size = c.size;
        options.omit_reserved_mem = c.omit;
        hostk_log_clear();
        EXPECT_FALSE(probe(&options));
        EXPECT_EQ(logged(c.error), 1u);
        EXPECT_EQ(logged("WARNING"), 0u);
        EXPECT_EQ(logged("printer cma memory pool size: 260 MB"), 0u);
        EXPECT_EQ(logged("Allocated coherent memory"), 0u);
        expectNothingLeft();
        removeDriver();
    }
    hostk_dma_set_default_area(UINT64_MAX);
    EXPECT_TRUE(probe());
}

// Removal during the loop thread's start-up, with the carriage stalled so
// that homing runs into its time-outs: at each step of the start-up the
// removal ends within a few polls of simulated time, the thread makes no
// pass, and from the moment removal begins no motor is switched on and the
// pen is neither powered nor asked to be.
TEST_F(Probe, RemovalDuringStartUpEndsItPromptlyAndLeavesTheMechanismAlone)
{
    const struct {
        const char *step;       // the start-up step the removal meets
        const char *marker;
    } cases[] = {
        {"the supply settling", "init_print:  Start"},
        {"carriage homing", "[PWM] pru_go_to_home : sts"},
        {"capping", "PRU moved to HOME Position"},
        {"encoder zeroing", "do_capping end"},
    };
    const uint64_t msNs = 1'000'000;
    hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        hostk_log_clear();
        // time moves only as this thread lets it: the start-up is at its
        // step, and stays there, when the removal begins
        hostk_clock_hold();
        carriage_set_blocked(true);
        ASSERT_TRUE(probe());
        bool atStep = false;
        for (int ms = 0; ms < 60'000 && !atStep; ms++) {
            atStep = logged(c.marker) != 0;
            hostk_clock_sleep_ns(msNs);
        }
        ASSERT_TRUE(atStep) << "the start-up never reached the step";
        hostk_clock_sleep_ns(30 * msNs);
        fpga_accesses_clear();
        board_events_clear();
        const uint64_t began = hostk_clock_now_ns();
        removeDriver();
        const uint64_t took = hostk_clock_now_ns() - began;
        hostk_clock_release();
        carriage_set_blocked(false);

        EXPECT_LT(took, 200 * msNs) << "removal took " << took / msNs << " ms of simulated time";
        EXPECT_EQ(logged("Start Thread loop..."), 0u);
        EXPECT_EQ(logged("power flag on (boot)"), 0u);
        EXPECT_EQ(logged("enc_pwm remove"), 1u);
        static fpga_access accesses[4096];
        const size_t n = fpga_accesses(accesses, 4096);
        for (size_t i = 0; i < n; i++)
            EXPECT_FALSE(accesses[i].write && accesses[i].offset == FPGA_ENC_SET &&
                         (accesses[i].value & 0xfu) != 0)
                << "motor output switched on after removal began: 0x" << std::hex
                << accesses[i].value;
        static char events[1024][40];
        const size_t e = board_events(events, 1024);
        for (size_t i = 0; i < e; i++)
            EXPECT_STRNE(events[i], "ink-pwr=0") << "the pen was powered after removal began";
        expectNothingLeft();
    }
    hostk_clock_set_speed(20.0);
}

// Once removal has begun, a move the driver still asks for is refused and
// over at once: its channel stays off and reads idle, so that a wait for it
// (some wait as long as the channel is busy) ends; the pen supply and the
// cutter stay off.
TEST_F(Probe, MovesAskedForAfterRemovalBeganAreRefusedAndReadIdle)
{
    probeAndStart();
    stopLoop();
    const struct {
        const char *what;
        void (*start)();
        uint32_t busy;      // the channel's busy bit
        unsigned channel;
    } cases[] = {
        {"feed", [] { fhu_move(0, 500); }, 0x1, 1},
        {"carriage", [] { cr_pwm_period_set(5000); cr_pwm_enable(); }, 0x2, 0},
        {"station", [] { EXPECT_EQ(svc_move(1), 1); }, 0x4, 2},
    };
    drv_removal_begun(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        hostk_clock_hold();
        c.start();
        EXPECT_EQ(drv_busy_state() & c.busy, 0u);
        EXPECT_EQ(fpga_ctrl() & FPGA_OUT(c.channel), 0u);
        hostk_clock_release();
    }
    drv_line_set("ink-pwr", 0);
    drv_line_set("cut", 1);
    EXPECT_EQ(board_output("ink-pwr"), 1);
    EXPECT_EQ(board_output("cut"), 0);
    drv_removal_begun(0);
}

}  // namespace
