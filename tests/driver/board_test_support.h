// board_test_support.h - the driver brought up through its real probe on the
// simulated board, as the kernel brings it up on the printer: the module is
// loaded once per program, each test registers the board's node (probe) and
// unregisters it at the end (removal).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board.h"
#include "driver_calls.h"
#include "driver_fixture.h"
#include "hostk.h"
#include "poll_until.h"

class BoardTest : public ::testing::Test {
public:
    void SetUp() override
    {
        hostk_clock_set_speed(20.0);
        ASSERT_EQ(board_create(), 0);
        ASSERT_EQ(hostk_module_init(), 0);
        hostk_log_clear();
    }

    void TearDown() override
    {
        removeDriver();
        board_destroy();
    }

    // Registers the node; true when the driver bound to it.
    bool probe(const board_node_options *options = nullptr)
    {
        m_Node = board_node_new(options);
        if (!m_Node)
            return false;
        EXPECT_EQ(hostk_platform_device_register(m_Node), 0);
        return hostk_platform_device_is_bound(m_Node);
    }

    // A complete probe whose loop thread has finished starting up.
    void probeAndStart()
    {
        ASSERT_TRUE(probe());
        ASSERT_TRUE(waitLogged("Start Thread loop...")) << "the loop thread did not start";
    }

    // The loop thread leaves its passes, for tests that run the loop's
    // steps themselves: nothing else then samples the sensors, acts on the
    // error bits or consumes requests behind the test's back.
    void stopLoop()
    {
        drv_loop_stop(hostk_platform_device_drvdata(m_Node));
        ASSERT_TRUE(waitLogged("loop_thread stop", 60000)) << "the loop thread did not stop";
    }

    void removeDriver()
    {
        if (m_Node)
            hostk_platform_device_unregister(m_Node);
        m_Node = nullptr;
    }

    static size_t logged(const char *text) { return hostk_log_contains(text); }

    // The board's clock and interrupt threads run on their own, so a test
    // waits for the effect it checks (pollUntil).
    static bool waitLogged(const char *text, int ms = 5000)
    {
        return pollUntil([text] { return logged(text) != 0; }, ms);
    }

    // The block as the driver holds it.
    static printer_info *block() { return drv_block(); }
    static status_area &status() { return drv_block()->status; }
    static qa_block &qa() { return drv_block()->qa; }

    hostk_pdev *m_Node = nullptr;
};
