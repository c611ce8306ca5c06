// feed_support.h - the driver brought up on the simulated board with the
// paper strip, for the feed, media and paper-movement tests. The test holds
// the uncapped clock: simulated time moves only while it sleeps (or while a
// driver routine it calls sleeps), so every move runs the same on any machine.
#pragma once

#include "board_test_support.h"
#include "paper.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

extern "C" {
// feed
void fhu_move(int direction, int distance);
void FHU_STOP(void);
void FHU_HOLD(void);
void PAPER_FHU_Wait(int ms);
extern int FHU_SWATH;
extern int g_fhuspeedmode;
extern int g_loadpos_working;
extern int g_check_label_bm_paper;
extern int g_ifhu_load_gap_cnt;
extern int g_iGapDataPos;
extern int g_iGapDataValid;
extern int g_iBmADCDataPos;
extern int fhu_stop_pos;
extern uint32_t int_end_state;
extern uint16_t *g_pGapSensorData;
extern uint16_t *g_pBmADCSensorData;
extern int stop_flag;
int ad8801_write(int channel, int value);
// media
extern int g_bBlackMarkAdc;
extern int paper_height;
extern int gap_width;
extern int g_label_gap_th;
extern int g_bmark_width;
extern int g_bmark_th;
extern int g_bmark_width1, g_bmark_width2, g_bmark_end1, g_bmark_end2;
extern int g_gap_end1, g_gap_end2, gap_width2;
struct edge_scan {
    int state;
    int run;
    long sum;
    int rising;
    int th, th2;
    int reset;
    int bm_rule;
};
void edge_scan_init(edge_scan *s, int rising, int th, int th2, int reset, int bm_rule);
int edge_scan_step(edge_scan *s, int sample, int back);
int calc_label_th(int start, int count, int *out);
int calc_bm_th(int start, int count, int *out);
int calc_bmadc_th(int start, int count, int *out);
int check_paper_type(int max_height);
void align_keep_bm_history(void);
void align_position(int full, int offset);
int print_line_ref(void);
int label_top_of_form(void);
// paper movements
extern int g_cut_mode;
extern int g_cut_pages;
extern int g_cut_pages_current_val;
extern int current_page_start_pos;
void cut_paper(void);
void print_feed_and_cut(void);
void PAPER_feed(int distance, int wait);
void PAPER_seamless_start(uint32_t fraction);
int PAPER_swath_feed(int fed, int last, int top_margin);
int PAPER_gap_feed(int fed);
int PAPER_go_back_paper_start_pos(void);
void PAPER_InsertPaperFront(void);
void label_func_goto_cut_position(void);
int do_paper_load(int attempt);
int remove_paper(void);
}

class FeedTest : public BoardTest {
public:
    void SetUp() override
    {
        BoardTest::SetUp();
        probeAndStart();
        if (!m_KeepLoop)
            stopLoop();
        hostk_clock_hold();
        hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED);
        // a running loop thread finishes its pass and sleeps: from here on it
        // runs only while this thread lets time pass
        if (m_KeepLoop)
            hostk_clock_sleep_ns(1'000'000);
        // opened as the print server opens it: the servo is set up then
        m_File = hostk_open("enc-pwm");
        ASSERT_NE(m_File, nullptr);
        // the feed tuning of a printer as shipped
        qa().fhuSpeed = 0x7000;
        qa().fhuStartSpeed = 0xE000;
        qa().fhuAccel = 10;
        qa().fhuCurrent2 = 120;
        qa().fhuBackrashOffset = 0;
        qa().fhu_motor_mode = 2;
        qa().stopHoldMode = 0;
        qa().mechaDisable = 0;
        // the load and cut positions the print server completes the QA
        // block with (its settings' defaults), for which the simulated
        // paper path is laid out
        qa().load_pos = 820;
        qa().cut_pos = 1220;
        qa().fhuMoveStep = 529;
        qaByte(67) = 1;
        g_fhuspeedmode = 0;
        g_loadpos_working = 0;
        g_check_label_bm_paper = 0;
        g_bBlackMarkAdc = 0;
        stop_flag = 0;          // a module-wide request a stalled carriage may leave
        // the carriage as init_print leaves it, for the width checks
        drv_servo()->moving_speed = 600;
        drv_servo()->sKp = 120;
        drv_servo()->sKi = 90;
        drv_servo()->accel_distance = 100;
        ad8801_write(2, qa().cr_current);
        carriage_place(0);      // homed, as the start-up leaves it
        drv_line_set("svc-en", 1);
        hostk_log_clear();
    }

    // Runs fn in a thread of its own that holds the clock as the loop thread
    // does, while this one lets time pass a millisecond at a time; sample
    // runs every simulated millisecond as the hardware's events do, while
    // every driver context waits. The simulated ms it took.
    static int runAsLoop(const std::function<void()> &fn,
                         const std::function<void()> &sample = nullptr)
    {
        std::atomic<bool> done{false};
        hostk_tick_listener *ticks = nullptr;
        if (sample)
            ticks = hostk_clock_add_tick_listener(
                [](void *opaque, uint64_t) { (*static_cast<const std::function<void()> *>(opaque))(); },
                const_cast<std::function<void()> *>(&sample), 1'000'000);
        std::thread loop([&] {
            hostk_clock_hold();
            fn();
            done = true;
            hostk_clock_release();
        });
        int ms = 0;
        while (!done) {
            hostk_clock_sleep_ns(1'000'000);
            ms++;
        }
        loop.join();
        if (ticks)
            hostk_clock_remove_tick_listener(ticks);
        return ms;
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

    // A QA byte by its offset in the block (61 and on: the general bytes).
    static uint8_t &qaByte(int offset) { return reinterpret_cast<uint8_t *>(&qa())[offset]; }
    static int motor(const char *field) { return drv_motor_field(field); }
    static void setMotor(const char *field, int v) { drv_set_motor_field(field, v); }
    static bool feedBusy() { return drv_busy_state() & 1; }

    // Lets simulated time run until the feed is idle; the simulated ms it took.
    static int runUntilIdle(int ms = 20000)
    {
        for (int t = 0; t < ms; t++) {
            if (!feedBusy())
                return t;
            hostk_clock_sleep_ns(1'000'000);
        }
        return -1;
    }
    static void runFor(int ms) { hostk_clock_sleep_ns(uint64_t(ms) * 1'000'000); }
    // Runs until the feed channel has emitted n pulses since its start.
    static bool runUntilPulses(uint32_t n, int maxUs = 200000)
    {
        for (int t = 0; t < maxUs; t += 10) {
            if (fpga_channel_pulses(1) >= n)
                return true;
            hostk_clock_sleep_ns(10'000);
        }
        return false;
    }
    static uint32_t feedPeriod() { return fpga_word(FPGA_PWM0 + 4) & 0xFFFFu; }
    static void loadStock(paper_media media, int length, int gap, int front, int firstMark)
    {
        paper_stock stock;
        paper_stock_default(&stock);
        stock.media = media;
        stock.length = length;
        stock.gap = gap;
        stock.front = front;
        stock.first_mark = firstMark;
        paper_load(&stock);
    }

    hostk_file *m_File = nullptr;
    bool m_KeepLoop = false;    // a fixture whose jobs the loop thread runs
};
