// The control loop on the simulated board: the buttons, the order of the
// request chain, the handlers reached through records, ioctls and the
// board's buttons, cover and paper, and the printing state that the start
// and the eject leave.
#include "feed_support.h"

#include <string>
#include <vector>

extern "C" {
extern unsigned long g_tick_count;
extern int g_temp_delay_count;
extern int prepared_flag;
extern int prepare_flag;
extern int g_pj_printing;
extern int g_iNewPaperCheck;
int print_q_put(uint32_t buf_index);
void init_print(int mode);
int32_t enc_positon_get(void);
}

namespace {

constexpr uint32_t kCrOut = 0x001;
// busy_state bits: the feed and the carriage are moving
constexpr uint32_t BUSY_FHU = 0x1;
constexpr uint32_t BUSY_CR = 0x2;

class Loop : public BoardTest {
public:
    void SetUp() override
    {
        BoardTest::SetUp();
        probeAndStart();
        // the first pass runs the pen check the start asks for
        ASSERT_TRUE(waitLogged("test pwr 1", 20000));
        hostk_clock_hold();
        hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED);
        m_File = hostk_open("enc-pwm");
        ASSERT_NE(m_File, nullptr);
        betweenPasses();
        hostk_log_clear();
        board_events_clear();
    }
    void TearDown() override
    {
        if (m_File)
            hostk_release(m_File);
        paper_set_jammed(false);
        hostk_clock_set_speed(1.0);
        hostk_clock_release();
        BoardTest::TearDown();
    }

    static unsigned long ticks() { return __atomic_load_n(&g_tick_count, __ATOMIC_RELAXED); }

    // Lets simulated time run a millisecond at a time until pred holds. It
    // looks half-way between the milliseconds, where no driver context
    // wakes: the loop sleeps in jiffies, so pred never reads what a running
    // pass is writing.
    template <class P> static bool runUntil(P pred, int ms = 120000)
    {
        for (int t = 0; t < ms; t++) {
            if (pred())
                return true;
            hostk_clock_sleep_until_ns((hostk_clock_now_ns() / 1'000'000 + 1) * 1'000'000 + 500'000);
        }
        return pred();
    }
    // Off the jiffy grid, where the loop sleeps: a request set now is seen
    // by the next pass as a whole.
    static void betweenPasses()
    {
        const unsigned long t = ticks();
        ASSERT_TRUE(runUntil([t] { return ticks() != t; }));
        hostk_clock_sleep_ns(5'000'000);
    }
    static void passes(int n)
    {
        const unsigned long t = ticks() + n;
        ASSERT_TRUE(runUntil([t] { return ticks() >= t; }));
        hostk_clock_sleep_ns(5'000'000);
    }

    ptrdiff_t record(uint8_t code, std::initializer_list<uint8_t> data = {}, uint16_t arg = 0)
    {
        std::vector<uint8_t> r(PWMCMD_LEN, 0);
        r[0] = PWMCMD_MAGIC;
        r[5] = arg >> 8;
        r[6] = arg & 0xff;
        r[7] = code;
        size_t i = 8;
        for (uint8_t b : data)
            r[i++] = b;
        r[63] = PWMCMD_TAIL;
        return hostk_write(m_File, r.data(), r.size());
    }

    static std::vector<std::string> events()
    {
        std::vector<char[40]> buf(1024);
        const size_t n = board_events(buf.data(), buf.size());
        std::vector<std::string> out;
        for (size_t i = 0; i < n; i++)
            out.emplace_back(buf[i]);
        return out;
    }
    // Index of the first event starting with prefix at or after from, -1 if none.
    static int eventAt(const std::vector<std::string> &all, const char *prefix, int from = 0)
    {
        for (size_t i = from; i < all.size(); i++)
            if (all[i].rfind(prefix, 0) == 0)
                return int(i);
        return -1;
    }
    static void loadStock(paper_media media, int front)
    {
        paper_stock stock;
        paper_stock_default(&stock);
        stock.media = media;
        stock.front = front;
        paper_load(&stock);
    }

    hostk_file *m_File = nullptr;
};

// ---- buttons ---------------------------------------------------------------

TEST_F(Loop, AButtonCountsOnTheFourthEqualSampleOnceUntilReleased)
{
    // F3 ("btn1") held for three passes: bounce, no event
    board_press_button(1, true);
    passes(3);
    board_press_button(1, false);
    passes(6);
    EXPECT_EQ(logged("[PWM]Button F3 pressed"), 0u);
    EXPECT_EQ(status().eject_request, 0u);

    // held for four: one event, however long it stays down
    board_press_button(1, true);
    passes(4);
    EXPECT_EQ(logged("[PWM]Button F3 pressed"), 1u);
    EXPECT_EQ(status().eject_request, 1u);
    passes(10);
    EXPECT_EQ(logged("[PWM]Button F3 pressed"), 1u);
    EXPECT_EQ(logged("[PWM]Button F3 released"), 0u);
    board_press_button(1, false);
    passes(4);
    EXPECT_EQ(logged("[PWM]Button F3 released"), 1u);
}

TEST_F(Loop, F3CutsPullsThePaperOutAndParksAgain)
{
    const unsigned cuts = paper_cuts();
    board_press_button(1, true);
    passes(4);
    board_press_button(1, false);
    ASSERT_TRUE(runUntil([] { return logged("Set Zero Position") != 0; }));
    passes(2);
    EXPECT_EQ(paper_cuts(), cuts + 1);
    EXPECT_EQ(logged("function : eject paper"), 1u);
    EXPECT_EQ(logged("init_print:  Start (mode:0)"), 1u);
    EXPECT_EQ(status().eject_request, 0u);
    EXPECT_TRUE(status().error_code_bits & ERR_PAPER_EMPTY);
    EXPECT_EQ(status().state, PRT_ERROR);
    EXPECT_FALSE(paper_present_at(0));          // nothing under the gap sensor
    EXPECT_TRUE(station_capped());
    EXPECT_EQ(board_output("ink-pwr"), 1);
}

// However the eject is asked for, its removal pulls the paper back at the
// doubled period, which the feed keeps while the request is set; the request
// is back at 0 once the removal is done.
TEST_F(Loop, TheEjectsRemovalFeedsAtTheDoubledPeriodHoweverItIsAsked)
{
    struct Case {
        const char *name;
        std::function<void(Loop &)> ask;
    };
    const Case cases[] = {
        {"button F3",
         [](Loop &) {
             board_press_button(1, true);
             passes(4);
             board_press_button(1, false);
         }},
        {"record 26", [](Loop &l) { ASSERT_EQ(l.record(PWMCMD_EJECT), PWMCMD_LEN); }},
        {"the print server's byte", [](Loop &) { status().eject_request = 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadStock(PAPER_MEDIA_CONTINUOUS, PAPER_CUTTER_AT + 500);
        status().error_code_bits = 0;
        status().state = PRT_READY;
        betweenPasses();
        hostk_log_clear();
        c.ask(*this);
        ASSERT_TRUE(runUntil([] { return logged("init_print:  Start (mode:0)") != 0; }));
        EXPECT_GE(logged("move2cut_flag = 0, eject_flag = 1"), 1u);
        EXPECT_EQ(status().eject_request, 0u);
        EXPECT_FALSE(paper_present_at(0));
        passes(2);
    }
}

TEST_F(Loop, F1OpensAHomeStationAndClosesAnOpenOneWithAnAlignment)
{
    board_press_button(3, true);
    passes(4);
    board_press_button(3, false);
    ASSERT_TRUE(runUntil([] { return logged("PRINT: DONE SVC_POS=1430") != 0; }));
    ASSERT_TRUE(runUntil([] { return logged("Button F1 released") != 0; }));
    EXPECT_EQ(logged("Button F1 pressed"), 1u);
    EXPECT_FALSE(station_capped());
    EXPECT_GT(station_position(), 1400);
    EXPECT_GT(board_outside_calls("hp_check_cartridge"), 0);

    hostk_log_clear();
    board_press_button(3, true);
    passes(4);
    board_press_button(3, false);
    ASSERT_TRUE(runUntil([] { return logged("do_svc_close: do_capping end") != 0; }));
    passes(2);
    EXPECT_TRUE(station_capped());
    EXPECT_LT(station_position(), STATION_HOME_SENSOR);
    EXPECT_EQ(logged("PREPRINT: DONE"), 0u);
    // the paper is aligned after the closing
    EXPECT_TRUE(runUntil([] { return logged("PAPER_go_back_paper_start_pos fhu_pos init4") != 0; }));
}

TEST_F(Loop, F2ChecksCleansAndIsReadyOnlyWithoutErrorBits)
{
    // clear of the end stop where the parking leaves it: the simulated
    // carriage stalls when the check's slow move starts from the stop
    carriage_place(0);
    board_press_button(2, true);
    passes(4);
    board_press_button(2, false);
    ASSERT_TRUE(runUntil([] { return logged("encpwm_do_servicing:  Start Mode:8") != 0 &&
                                     status().state != PRT_SERVICING; }));
    EXPECT_EQ(logged("status_check_status: Printer Status = 1"), 1u);
    EXPECT_EQ(logged("encpwm_do_servicing:  Start Mode:8"), 1u);
    EXPECT_EQ(status().error_code_bits, 0u);
    EXPECT_EQ(status().state, PRT_READY);
}

TEST_F(Loop, F2WithAPenThatDoesNotHeatEndsInTheErrorState)
{
    carriage_place(0);
    pen_set_heat_misses(-1);
    board_press_button(2, true);
    passes(4);
    board_press_button(2, false);
    ASSERT_TRUE(runUntil([] { return logged("encpwm_do_servicing:  Start Mode:8") != 0 &&
                                     status().state != PRT_SERVICING; }));
    EXPECT_EQ(status().error_code_bits, uint32_t(ERR_PEN_COMM));
    EXPECT_EQ(status().state, PRT_ERROR);
    EXPECT_EQ(logged("status_check_status: Printer Status = 1"), 1u);
    pen_set_heat_misses(0);
}

// ---- the chain's order -----------------------------------------------------

TEST_F(Loop, RequestsSetTogetherActInTheChainsOrderWithinOnePass)
{
    const unsigned cuts = paper_cuts();
    const unsigned long t0 = ticks();
    status().cut_request = 1;
    status().eject_request = 1;
    status().spit_request = 1;
    status().service_request = SVC_REQ_PRINT_POS;
    ASSERT_TRUE(runUntil([] {
        return status().cut_request == 0 && status().eject_request == 0 &&
               status().spit_request == 0 && status().service_request == 0;
    }));
    EXPECT_EQ(ticks(), t0 + 1) << "all four in one pass";
    const auto all = events();
    const int svc = eventAt(all, "cap=open");
    const int spit = eventAt(all, "test_spit=", svc);
    const int ejectCut = eventAt(all, "cut=1", spit);
    const int pullBack = eventAt(all, "fhu-dir=1", ejectCut);
    EXPECT_GE(svc, 0);
    EXPECT_GT(spit, svc);
    EXPECT_GT(ejectCut, spit);
    EXPECT_GT(pullBack, ejectCut);
    // the eject's re-initialisation clears the request bytes: the cut
    // request set with it is gone before its turn comes
    EXPECT_EQ(paper_cuts(), cuts + 1);
    EXPECT_EQ(logged("Skip Cutting"), 0u);
}

// A request written while the loop still acts on the previous one of its
// kind is taken on a later pass, not wiped by the end of the first.
TEST_F(Loop, ARequestWrittenWhileTheLoopActsOnItsKindIsKeptForTheNextPass)
{
    struct Case {
        const char *name;
        std::function<void(Loop &)> first, second;
        std::function<bool()> busy, done;
    };
    static unsigned cuts0, pulses0;
    const auto feeding = [] { return (drv_busy_state() & BUSY_FHU) != 0; };
    const Case cases[] = {
        {"a function request during the feed and cut of the one before",
         [](Loop &l) { l.record(CMD_DO_ACTION, {DO_ACTION_FEEDCUT_ALIGN}); },
         [](Loop &l) { l.record(CMD_DO_ACTION, {DO_ACTION_5}); }, feeding,
         [] { return logged("Calc gap calibration and check paper flag") != 0; }},
        {"a calibration during the alignment to the load position that the print server asks for at start",
         [](Loop &l) { l.record(CMD_DO_ACTION, {DO_ACTION_SETLOADPOS, 0x00, 0x10}); },
         [](Loop &l) { l.record(CMD_DO_ACTION, {DO_ACTION_5}); }, feeding,
         [] { return logged("Calc gap calibration and check paper flag") != 0; }},
        {"a feed record during a feed",
         [](Loop &l) { l.record(PWMCMD_FEED, {0, 0}, 3000); },
         [](Loop &l) { l.record(PWMCMD_FEED, {0, 0}, 1000); }, feeding,
         [] { return paper_pulses() - pulses0 == 4000 && !(drv_busy_state() & BUSY_FHU); }},
        {"a cut during the feed of a feed and cut",
         [](Loop &l) { l.record(PWMCMD_FEEDCUT_CURL); },
         [](Loop &l) { l.record(PWMCMD_CUT); }, feeding,
         [] { return paper_cuts() - cuts0 == 2; }},
        {"capping asked for during a servicing",
         [](Loop &l) { l.record(PWMCMD_SVC_SERVICING, {3}); },
         [](Loop &l) { l.record(PWMCMD_SVC_CAP); },
         [] { return status().state == PRT_SERVICING; },
         [] { return logged("[PWM]servicing finished 6") != 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qa().qa[QA_PAPER_TYPE] = PAPER_CONTINUOUS;
        loadStock(PAPER_MEDIA_CONTINUOUS, PAPER_CUTTER_AT + 500);
        betweenPasses();
        hostk_log_clear();
        cuts0 = paper_cuts();
        pulses0 = paper_pulses();
        c.first(*this);
        ASSERT_TRUE(runUntil(c.busy));
        c.second(*this);
        EXPECT_TRUE(runUntil(c.done, 200000));
        ASSERT_TRUE(runUntil([] {
            return drv_busy_state() == 0 && status().service_request == 0 &&
                   status().state != PRT_SERVICING && status().align_request == 0 &&
                   drv_var("g_func_command") == 0 && drv_var("g_check_paper_flag") == 0;
        }, 200000));
        passes(2);
    }
}

TEST_F(Loop, UnknownServiceCodesStayAndAreLoggedOnEveryPass)
{
    status().service_request = 3;
    passes(5);
    EXPECT_EQ(status().service_request, 3u);
    EXPECT_GE(logged("PWM:service flag 3"), 5u);
    EXPECT_EQ(logged("[PWM]servicing finished"), 0u);
    status().service_request = 0;
}

TEST_F(Loop, TheStationGoesHomeOnlyOnceTheCoverIsClosed)
{
    status().service_request = SVC_REQ_PRINT_POS;
    ASSERT_TRUE(runUntil([] { return status().service_request == 0 && !(drv_busy_state() & 4); }));
    ASSERT_GT(station_position(), 1400);

    board_set_cover_open(true);
    status().service_request = SVC_REQ_HOME;
    passes(10);
    EXPECT_EQ(status().service_request, SVC_REQ_HOME);
    EXPECT_EQ(drv_sensor_field("cover"), 1);
    EXPECT_GT(station_position(), 1400);

    board_set_cover_open(false);
    ASSERT_TRUE(runUntil([] { return status().service_request == 0 && !(drv_busy_state() & 4); }));
    EXPECT_LT(station_position(), STATION_HOME_SENSOR);
    EXPECT_EQ(logged("[PWM]servicing finished 1"), 1u);
}

TEST_F(Loop, AFeedRecordOfNothingWithCuttingOnContinuousPaperCutsAndAligns)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_CONTINUOUS;
    loadStock(PAPER_MEDIA_CONTINUOUS, PAPER_CUTTER_AT + 500);
    g_iNewPaperCheck = 0;       // no new roll: the alignment itself does not cut
    const unsigned cuts = paper_cuts();
    const unsigned pulses = paper_pulses();
    ASSERT_EQ(record(PWMCMD_FEED, {0, 1}, 0), PWMCMD_LEN);
    ASSERT_TRUE(runUntil([cuts] { return paper_cuts() != cuts; }));
    EXPECT_EQ(paper_pulses(), pulses) << "nothing fed before the cut";
    ASSERT_TRUE(runUntil([] { return logged("checkAlignCommand:  End") != 0; }));
    EXPECT_EQ(paper_cuts(), cuts + 1);
    EXPECT_EQ(logged("FUNCTION: ALIGN(Paper in)"), 1u);
    EXPECT_EQ(status().align_request, 0u);
}

TEST_F(Loop, TheGapAlignRecordOnlyLogs)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_GAP_LABEL;
    const unsigned pulses = paper_pulses();
    ASSERT_EQ(record(PWMCMD_GAPALIGN), PWMCMD_LEN);
    passes(3);
    EXPECT_EQ(logged("move_to_gap_pos_align"), 1u);
    EXPECT_EQ(paper_pulses(), pulses);
    EXPECT_EQ(status().align_request, 0u);
}

TEST_F(Loop, TheIdleTemperatureStepComesOnceOnTheNextPass)
{
    g_temp_delay_count = 1;
    passes(1);
    EXPECT_EQ(logged("[PWM]INK TEMP set IDLE"), 1u);
    EXPECT_EQ(pen_last(PEN_SET_IDLE_TEMP).powered, true);
    passes(5);
    EXPECT_EQ(logged("[PWM]INK TEMP set IDLE"), 1u);
    EXPECT_EQ(board_output("ink-pwr"), 1);
}

TEST_F(Loop, TheCarriageEnduranceRecordMakesTenRoundTripsWithFeeds)
{
    const unsigned pulses = paper_pulses();
    const unsigned dirChanges = board_output_changes("cr-dir");
    ASSERT_EQ(record(PWMCMD_PRUTEST), PWMCMD_LEN);
    passes(2);   // the pass that takes the request, and the next
    EXPECT_GE(board_output_changes("cr-dir") - dirChanges, 19u);
    EXPECT_EQ(paper_pulses() - pulses, 10u * 300u);
    EXPECT_EQ(logged("[PWM]servicing"), 0u);
}

TEST_F(Loop, ACarriageTestMoveTooFastRunsAtTheSafeSpeedAndSaysSo)
{
    PWM_data block{};
    block.moving_speed = 2000;
    block.moving_position = 1500;
    block.position_mode = 0;
    block.sKp = 120;
    block.sKi = 90;
    block.sKd = 110;
    ASSERT_EQ(hostk_ioctl(m_File, 9, reinterpret_cast<unsigned long>(&block)), 0);
    passes(2);   // the pass that takes the request, and the next
    EXPECT_EQ(logged("PRU TEST (1) START"), 1u);
    EXPECT_EQ(logged("ERROR : Set Parameter!!"), 1u);
    EXPECT_EQ(drv_servo()->moving_speed, 600);
    EXPECT_EQ(drv_servo()->accel_speed, qa().speedPRU * 2);
    ASSERT_TRUE(runUntil([] { return !(drv_busy_state() & 2); }));
    EXPECT_NEAR(carriage_position(), 1500, 120);

    // within the limits nothing is replaced
    hostk_log_clear();
    block.moving_speed = 800;
    block.moving_position = 300;
    ASSERT_EQ(hostk_ioctl(m_File, 9, reinterpret_cast<unsigned long>(&block)), 0);
    passes(2);   // the pass that takes the request, and the next
    EXPECT_EQ(logged("ERROR : Set Parameter!!"), 0u);
    EXPECT_EQ(drv_servo()->moving_speed, 800);
}

// A watcher of the request byte (the mechanism check, the service screens)
// takes its return to 0 for "started": by then the move is busy, although
// the first test move opens the capped station before it starts, and it ends
// at its target. The mechanism check sets the byte in the block itself after
// the ioctl, which asks for the same move once more at most.
TEST_F(Loop, ACarriageMoveAskedByIoctlIsBusyOnceItsRequestByteIsBackAtZero)
{
    const auto busy = [this] {
        uint32_t value = 99;
        EXPECT_EQ(hostk_ioctl(m_File, GET_BUSY, reinterpret_cast<unsigned long>(&value)), 0);
        return value;
    };
    const auto shown = [this] {
        PWM_data words{};
        EXPECT_EQ(hostk_ioctl(m_File, GET_PRT_PARAM, reinterpret_cast<unsigned long>(&words)), 0);
        return words;
    };
    struct Case {
        const char *name;
        int32_t target;
        bool byteSetInTheBlock;
    };
    const Case cases[] = {
        {"the ioctl from the capped station", 2000, false},
        {"the ioctl and the byte, as the mechanism check asks", 800, true},
    };
    ASSERT_TRUE(station_capped());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PWM_data move{};
        move.moving_position = c.target;
        move.position_mode = 1;
        ASSERT_EQ(hostk_ioctl(m_File, START_CARRIAGE_MOVE, reinterpret_cast<unsigned long>(&move)), 0);
        if (c.byteSetInTheBlock)
            status().carriage_test_request = 1;
        ASSERT_TRUE(runUntil([] { return status().carriage_test_request == 0; }));
        EXPECT_EQ(busy(), 1u);
        EXPECT_EQ(shown().moving_position, c.target);

        ASSERT_TRUE(runUntil([&] { return busy() == 0 && status().carriage_test_request == 0; }));
        EXPECT_NEAR(carriage_position(), c.target, 100);
        EXPECT_NEAR(shown().enc_position, c.target, 100);
        EXPECT_NEAR(shown().moving_position, c.target, 100);
    }
}

// The PID loop reads the gains on every run: parameters that the print
// server sends while the carriage moves wait for the end of the move. What
// waits is what GET_PRT_PARAM shows, so that the print server's read-modify-
// write of one word meanwhile (a service screen's position mode) keeps it.
TEST_F(Loop, ServoParametersSentDuringAMoveTakeEffectAfterIt)
{
    struct Case {
        const char *name;
        std::function<void(Loop &, const PWM_data &)> send;
    };
    const Case cases[] = {
        {"the QA record",
         [](Loop &l, const PWM_data &p) {
             std::vector<uint8_t> r(PWMCMD_QA_LEN, 0);
             r[0] = PWMCMD_MAGIC;
             r[7] = PWMCMD_QA_MOTION;
             std::memcpy(&r[8 + QA_MOTION_OFFSET], &p, 4 * QA_MOTION_WORDS);   // little-endian words
             ASSERT_EQ(hostk_write(l.m_File, r.data(), r.size()), PWMCMD_QA_LEN);
         }},
        {"the parameter ioctl",
         [](Loop &l, const PWM_data &p) {
             ASSERT_EQ(hostk_ioctl(l.m_File, SET_PRT_PARAM, reinterpret_cast<unsigned long>(&p)), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PWM_data before = *drv_servo();
        PWM_data move = before;
        move.moving_position = carriage_position() < 1500 ? 3000 : 300;
        ASSERT_EQ(hostk_ioctl(m_File, START_CARRIAGE_MOVE, reinterpret_cast<unsigned long>(&move)), 0);
        ASSERT_TRUE(runUntil([] { return (drv_busy_state() & BUSY_CR) != 0; }));

        PWM_data next = before;
        next.sKp = before.sKp + 7;
        next.sKi = before.sKi + 3;
        c.send(*this, next);
        PWM_data shown{};
        ASSERT_EQ(hostk_ioctl(m_File, GET_PRT_PARAM, reinterpret_cast<unsigned long>(&shown)), 0);
        EXPECT_EQ(shown.sKp, next.sKp);
        EXPECT_EQ(shown.sKi, next.sKi);
        shown.position_mode = !before.position_mode;
        ASSERT_EQ(hostk_ioctl(m_File, SET_PRT_PARAM, reinterpret_cast<unsigned long>(&shown)), 0);
        bool unchanged = true;
        ASSERT_TRUE(runUntil([&] {
            unchanged = unchanged && (!(drv_busy_state() & BUSY_CR) || drv_servo()->sKp == before.sKp);
            return !(drv_busy_state() & BUSY_CR);
        }));
        EXPECT_TRUE(unchanged) << "the gains changed under the move";
        ASSERT_TRUE(runUntil([&] { return drv_servo()->sKp == next.sKp; }));
        EXPECT_EQ(drv_servo()->sKi, next.sKi);
        EXPECT_EQ(drv_servo()->position_mode, !before.position_mode);
        EXPECT_EQ(drv_servo()->end_position, before.end_position);
    }
}

TEST_F(Loop, IdBitsPenPowerAndThePaperCheckRunOnceAndEndUnpowered)
{
    // the pen's ID bits written, then read back with the same values
    ASSERT_EQ(record(PWMCMD_SETIDBIT, {0x00, 0x00, 0x12, 0x34, 5}), PWMCMD_LEN);
    ASSERT_TRUE(runUntil([] { return logged("set id bit end") != 0; }));
    passes(1);
    EXPECT_EQ(pen_last(PEN_SET_ID_BIT).arg[0], 0x1234);
    EXPECT_EQ(pen_last(PEN_SET_ID_BIT).arg[1], 5);
    EXPECT_EQ(pen_last(PEN_READ_ID_BIN).arg[0], 0x1234);
    EXPECT_EQ(logged("check id bit:0x1234,5,"), 1u);
    EXPECT_EQ(drv_var("set_id_bit_flag"), 0);

    // pen power request 2: the pen module set up, the supply off
    drv_line_set("ink-pwr", 0);
    ASSERT_EQ(record(PWMCMD_INKPWR_OFF), PWMCMD_LEN);
    ASSERT_TRUE(runUntil([] { return status().pen_power_request == 0; }));
    EXPECT_EQ(logged("ink pwr off flag 2"), 1u);
    EXPECT_EQ(board_output("ink-pwr"), 1);

    // the media check runs with the carriage board powered, once
    ASSERT_EQ(record(CMD_DO_ACTION, {DO_ACTION_CHECK_PAPER}), PWMCMD_LEN);
    ASSERT_TRUE(runUntil([] { return logged("[PWM][FUNC] End check paper(gap, label)") != 0; }));
    passes(3);
    EXPECT_EQ(logged("[PWM][FUNC] Start check paper(gap, label)"), 1u);
    EXPECT_EQ(board_output("ink-pwr"), 1);
}

// ---- paper loading -------------------------------------------------------------

class LoopLoad : public Loop {
public:
    void SetUp() override
    {
        Loop::SetUp();
        // the roll ran out and a new one was put in up to the black-mark sensor
        loadStock(PAPER_MEDIA_LABELS, PAPER_BM_SENSOR_AT + 300);
        paper_set_jammed(true);
        status().error_code_bits = ERR_PAPER_EMPTY;
        status().state = PRT_ERROR;
        status().paper_request = 1;
    }
};

TEST_F(LoopLoad, PaperThatNeverReachesTheGapSensorGivesUpAfterTenAttempts)
{
    ASSERT_TRUE(runUntil([] { return (status().error_code_bits & ERR_PAPER_LOAD) != 0; },
                         400000));
    EXPECT_EQ(logged("retry load paper:"), 9u);
    EXPECT_EQ(logged("retry load paper:9"), 1u);
    EXPECT_EQ(logged("paper load error"), 1u);
    EXPECT_EQ(status().state, PRT_ERROR);
    // it does not go on trying while the load error stands
    passes(20);
    EXPECT_EQ(logged("paper removed (black_mark_sn set 1)"), 10u);
}

TEST_F(LoopLoad, PaperArrivingOnTheThirdAttemptLoadsAndAligns)
{
    ASSERT_TRUE(runUntil([] { return logged("retry load paper:2") != 0; }, 200000));
    paper_set_jammed(false);
    ASSERT_TRUE(runUntil([] { return logged("checkAlignCommand:  End") != 0; }, 200000));
    EXPECT_EQ(logged("paper removed (black_mark_sn set 1)"), 3u);
    EXPECT_EQ(logged("paper load error"), 0u);
    EXPECT_EQ(status().paper_request, 0u);
    EXPECT_EQ(logged("start align paper"), 1u);
    EXPECT_TRUE(paper_present_at(0));
}

// ---- prepare and stop ------------------------------------------------------------

TEST_F(Loop, PrepareWaitsUntilReadyThenHeatsOpensAndSpitsOnce)
{
    status().state = PRT_ERROR;
    ASSERT_EQ(record(PWMCMD_PREPAREPRINT), PWMCMD_LEN);
    passes(3);
    EXPECT_GE(logged("Printer Can not prepare. Status is not Ready 4"), 3u);
    EXPECT_EQ(prepare_flag, 1);

    const long spits = board_outside_calls("test_spit");
    const long prepares = board_outside_calls("prepare_spit");
    qa().qa[QA_IDLE_TEMP_DELAY] = 5;
    status().state = PRT_READY;
    ASSERT_TRUE(runUntil([] { return prepared_flag == 1; }));
    EXPECT_EQ(prepare_flag, 0);
    EXPECT_EQ(logged("[PWM]FHU_HOLD Prepare_flag"), 1u);
    EXPECT_EQ(board_outside_calls("prepare_spit"), prepares + 1);
    EXPECT_EQ(board_outside_calls("test_spit"), spits + 1);
    EXPECT_EQ(drv_motor_field("svc_target"), 3);
    EXPECT_EQ(board_output("ink-pwr"), 0);      // powered for the job
    EXPECT_GT(g_temp_delay_count, 0);
    prepared_flag = 0;
}

TEST_F(Loop, PrepareResetsAnAsicThatDoesNotAnswerThreeTriesInAll)
{
    pen_set_prepare_spit_result(-1);
    status().state = PRT_READY;
    const long prepares = board_outside_calls("prepare_spit");
    ASSERT_EQ(record(PWMCMD_PREPAREPRINT), PWMCMD_LEN);
    ASSERT_TRUE(runUntil([] { return prepared_flag == 1; }));
    EXPECT_EQ(board_outside_calls("prepare_spit"), prepares + 3);
    EXPECT_EQ(logged("[PWM]Reset ASIC - 3!!"), 2u);
    EXPECT_EQ(logged("[PWM]ERROR ASIC check in prepare_spit!!"), 2u);
    pen_set_prepare_spit_result(0);
    prepared_flag = 0;
}

TEST_F(Loop, StopEmptiesTheQueueAndReleasesTheFeed)
{
    status().error_code_bits = ERR_COVER_OPEN;  // keeps the worker out of the way
    status().print_selected = 0x5;
    status().image_cnt = 0x5;
    g_pj_printing = 1;
    ASSERT_EQ(print_q_put(0), 0);
    ASSERT_EQ(print_q_put(2), 0);
    drv_line_set("fhu-en", 0);
    ASSERT_EQ(record(PWMCMD_STOPPRINT), PWMCMD_LEN);
    passes(1);
    EXPECT_EQ(logged("[PWM]stop_flag is 1 to set 0"), 1u);
    EXPECT_EQ(drv_print_q_len(), 0u);
    EXPECT_EQ(status().print_selected, 0u);
    EXPECT_EQ(status().image_cnt, 0u);
    EXPECT_EQ(g_pj_printing, 0);
    EXPECT_EQ(board_output("fhu-en"), 1);
    status().error_code_bits = 0;
}

// A server gone while its page was prepared left the printing state and a
// job the loop never started; the next server's stop ends it. Without an
// error the printer is ready again, or no page would ever be taken.
TEST_F(Loop, AStopOfAJobItsLoopNeverRanLeavesThePrinterReady)
{
    status().state = PRT_PRINTING;
    status().print_selected = 0x1;
    g_pj_printing = 1;
    ASSERT_EQ(record(PWMCMD_STOPPRINT), PWMCMD_LEN);
    passes(1);
    EXPECT_EQ(logged("[PWM]stop_flag is 1 to set 0"), 1u);
    EXPECT_EQ(g_pj_printing, 0);
    EXPECT_EQ(status().state, PRT_READY);

    // with an error the state is the error's, not ready
    status().state = PRT_PRINTING;
    status().error_code_bits = ERR_COVER_OPEN;
    g_pj_printing = 1;
    ASSERT_EQ(record(PWMCMD_STOPPRINT), PWMCMD_LEN);
    passes(1);
    EXPECT_NE(status().state, PRT_READY);
    status().error_code_bits = 0;
}

// ---- the printing state at start -------------------------------------------------

class PrintState : public BoardTest {
public:
    void SetUp() override
    {
        BoardTest::SetUp();
        probeAndStart();
        stopLoop();
        // this thread takes the loop's place: time moves only while it sleeps
        hostk_clock_hold();
        hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED);
        hostk_log_clear();
    }
    void TearDown() override
    {
        hostk_clock_set_speed(1.0);
        hostk_clock_release();
        BoardTest::TearDown();
    }
    static const uint8_t *qaBytes() { return reinterpret_cast<const uint8_t *>(&qa()); }
};

TEST_F(PrintState, TheQaBlockIsKeptOnlyWithItsCheckWordAndFire1From700)
{
    const struct {
        uint16_t check, fire1;
        bool kept;
    } cases[] = {
        {0x55AA, 699, false},
        {0x55AA, 700, true},
        {0x1234, 900, false},
    };
    for (const auto &c : cases) {
        qa().qa_checksum = c.check;
        qa().fire1_pos = c.fire1;
        qa().load_pos = 1;
        hostk_log_clear();
        init_print(0);
        EXPECT_EQ(logged("qa init"), c.kept ? 0u : 1u) << c.fire1;
        EXPECT_EQ(qa().load_pos, c.kept ? 1 : 760) << c.fire1;
        EXPECT_EQ(qa().fire1_pos, c.kept ? c.fire1 : 823) << c.fire1;
    }
}

TEST_F(PrintState, DefaultsOnAnEmptyBlockFillTheServoWordsOfTheQaBlockToo)
{
    std::memset(&qa(), 0, sizeof(qa_block));
    init_print(0);
    const int32_t expected[QA_MOTION_WORDS] = {600, 87, 600, 120, 90, 110, 5000, 0, 1, 20, 3580};
    int32_t words[QA_MOTION_WORDS];
    std::memcpy(words, qaBytes() + QA_MOTION_OFFSET, sizeof(words));
    for (int i = 0; i < QA_MOTION_WORDS; i++)
        EXPECT_EQ(words[i], expected[i]) << "QA word at byte " << QA_MOTION_OFFSET + 4 * i;
    EXPECT_EQ(drv_servo()->sKp, 120);
    EXPECT_EQ(drv_servo()->end_position, 3580);
}

TEST_F(PrintState, ModeOneRebuildsTheBufferTableAndModeZeroLeavesIt)
{
    for (unsigned n = 0; n < PI_BUFFER_SLOTS; n++)
        block()->buf_info[n].buf = 0x1234 + n;
    init_print(0);
    for (unsigned n = 0; n < PI_BUFFER_SLOTS; n++)
        EXPECT_EQ(block()->buf_info[n].buf, 0x1234 + n) << n;
    init_print(1);
    for (unsigned n = 0; n < PI_BUFFER_SLOTS; n++)
        EXPECT_EQ(block()->buf_info[n].buf, block()->cma_addr + n * 0x800000u + 0x8000u) << n;
}

TEST_F(PrintState, ParkingLeavesCarriageHomeEncoderZeroStationCappedAndThePenOff)
{
    // a station already home goes straight to position 5
    init_print(0);
    EXPECT_EQ(logged("init_print: [PWM] SVC not home"), 0u);
    EXPECT_EQ(logged("PRU moved to HOME Position"), 1u);

    // one left open and a carriage out: both come back
    station_place(1430);
    carriage_place(1500);
    hostk_log_clear();
    init_print(0);
    EXPECT_EQ(logged("init_print: [PWM] SVC not home"), 1u);
    EXPECT_EQ(board_input("cr-home-sn"), 1);
    EXPECT_EQ(drv_servo()->servo[16 - 15], 0);
    EXPECT_EQ(enc_positon_get(), 0);
    EXPECT_TRUE(station_capped());
    EXPECT_EQ(board_output("ink-pwr"), 1);
    EXPECT_EQ(status().pen_power_request, 1u);
    EXPECT_EQ(qa().speedPRU, 600);      // restored after the slow parking
}

}  // namespace
