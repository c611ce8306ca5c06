// The control requests in-process, over a board without the driver: every
// name set there lands on the board input it names (read back through the
// board's own calls, which in-process tests use), every name the list shows
// answers as the list says, and the outside calls are read by their names.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "board.h"
#include "control_commands.h"
#include "hostk.h"
#include "paper.h"

extern "C" {
// C linkage to the pen module's functions, for reading back what the requests set.
int test_fpga(void);
uint32_t get_fpga_ver(void);
uint32_t get_encoder_pos(void);
}

namespace {

using mechsim::controlRequest;

// A board with no kernel-side mapping: every check here goes through controlRequest and the
// board's own calls.
class ControlCommands : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(board_create(), 0); }
    void TearDown() override { board_destroy(); }
};

TEST_F(ControlCommands, EachInputLandsOnTheBoardInputItNames)
{
    // Each case pairs a request with a check of the board input it should reach.
    const struct {
        const char *request;
        bool (*landed)();
    } cases[] = {
        {"set die-temp 75", [] { return board_die_temperature() == board_die_counts(75); }},
        {"set die-temp -20.5", [] { return board_die_temperature() == board_die_counts(-20.5); }},
        {"set cover 1", [] { return board_input("cov-sn") == 1; }},
        {"set cover-at-pass 7", [] { return board_cover_at_pass() == 7u; }},
        {"set button.1 1", [] { return board_input("btn1") == 1 && board_input("btn3") == 0; }},
        {"set button.3 1", [] { return board_input("btn3") == 1; }},
        {"set roll-end 1", [] { return board_input("roll-sn") == 1; }},
        {"set paper 0", [] {
             // Without paper, the board flag turns false, black-mark-sn reads 1, and the XADC
             // levels are 30000 (gap) and 50000 (black mark).
             return !board_paper() && board_input("black-mark-sn") == 1
                    && xadc_value(XADC_GAP) == 30000 && xadc_value(XADC_BLACK_MARK) == 50000;
         }},
        {"set line.jam-sn 1", [] { return board_input("jam-sn") == 1; }},
        {"set xadc.18 0x1234", [] { return xadc_value(18) == 0x1234; }},
        {"set xadc.31 65535", [] { return xadc_value(31) == 65535; }},
        {"set pen-fpga-test 7", [] { return test_fpga() == 7; }},
        {"set pen-fpga-version 0x20210218", [] { return get_fpga_ver() == 0x20210218u; }},
        {"set pen-encoder-pos 4000000000", [] { return get_encoder_pos() == 4000000000u; }},
        {"set pen-id 0x2A5C0011", [] { return pen_id() == 0x2A5C0011u; }},
        {"set encoder -25 4096", [] {
             // The encoder request writes both words: -25 into the word at FPGA_ENC_SET and 4096
             // into the word at FPGA_ENC_CLR.
             return int32_t(fpga_word(FPGA_ENC_SET)) == -25 && fpga_word(FPGA_ENC_CLR) == 4096;
         }},
        {"set carriage-blocked 1", [] { return carriage_blocked(); }},
        {"set carriage-friction 300", [] { return carriage_extra_friction() == 300u; }},
        // no driver: nobody acknowledges the bits
        {"set pwm-pending 0x5", [] { return fpga_pending() == 0x50000u; }},
    };
    // All cases run in order on one board, so the gets below see the last value set for each name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(controlRequest(c.request), "ok");
        EXPECT_TRUE(c.landed());
    }
    // and read back as set
    EXPECT_EQ(controlRequest("get die-temp"), "ok -20.5");
    EXPECT_EQ(controlRequest("get cover"), "ok 1");
    EXPECT_EQ(controlRequest("get cover-at-pass"), "ok 7");
    EXPECT_EQ(controlRequest("get button.1"), "ok 1");
    EXPECT_EQ(controlRequest("get button.2"), "ok 0");
    EXPECT_EQ(controlRequest("get paper"), "ok 0");
    // 0x1234 is answered in decimal, 4660.
    EXPECT_EQ(controlRequest("get xadc.18"), "ok 4660");
    EXPECT_EQ(controlRequest("get encoder"), "ok -25 4096");
    // Set as 0x5, the bits stand in fpga_pending() as 0x50000, shifted up 16, but get answers 0x5.
    EXPECT_EQ(controlRequest("get pwm-pending"), "ok 0x5");
    // The pen id is answered in lowercase hex.
    EXPECT_EQ(controlRequest("get pen-id"), "ok 0x2a5c0011");
    // an output the driver does not drive yet
    EXPECT_EQ(controlRequest("get line.led-r"), "ok -");
    EXPECT_EQ(controlRequest("get line-label.led-r"), "ok");
}

TEST_F(ControlCommands, OutsideCallsAreReadByTheFunctionsNames)
{
    EXPECT_EQ(controlRequest("get calls.test_fpga"), "ok 0");
    test_fpga();
    test_fpga();
    // The test expects the carriage DAC and XADC_GAP to be read back below as dac.2 and
    // xadc-reads.17.
    ad8801_write(DAC_CARRIAGE, 77);
    uint16_t value;
    xadc_axi_read_reg(XADC_GAP, &value);
    EXPECT_EQ(controlRequest("get calls.test_fpga"), "ok 2");
    EXPECT_EQ(controlRequest("get calls.ad8801_write"), "ok 1");
    EXPECT_EQ(controlRequest("get calls.xadc_axi_read_reg"), "ok 1");
    EXPECT_EQ(controlRequest("get dac.2"), "ok 77");
    EXPECT_EQ(controlRequest("get dac.0"), "ok -1");
    EXPECT_EQ(controlRequest("get dac-writes.2"), "ok 1");
    EXPECT_EQ(controlRequest("get xadc-reads.17"), "ok 1");
    // nothing fired yet
    EXPECT_EQ(controlRequest("get pen-drops"), "ok cyan=0 magenta=0 yellow=0");
    EXPECT_EQ(controlRequest("get pen-passes"), "ok 0");
    // The last-call record lists the call count, three arguments, the power state, the power
    // request and the spit amount.
    EXPECT_EQ(controlRequest("get last-call.test_fpga"),
              "ok calls=2 args=0,0,0 powered=0 power-request=0 spit-amount=0");
    // printf is not an outside function, and the error names the key form it expected.
    EXPECT_EQ(controlRequest("get calls.printf"),
              "error unknown key 'printf' of calls: expected <function>");
    // ad8801_write is an outside function but not a pen function, so last-call refuses it.
    EXPECT_EQ(controlRequest("get last-call.ad8801_write"),
              "error unknown key 'ad8801_write' of last-call: expected <pen-function>");

    // every outside function has its count under its own name
    for (unsigned n = 0; board_outside_function(n); ++n) {
        SCOPED_TRACE(board_outside_function(n));
        EXPECT_GE(board_outside_calls(board_outside_function(n)), 0);
    }
    EXPECT_EQ(board_outside_calls("hp_check_cartridge"), 0);
    // A name that is not an outside function gives -1, while a known one that was never called
    // gives 0.
    EXPECT_EQ(board_outside_calls("ad8801"), -1);
}

// What list shows is what the table serves: each readable name answers a
// get, each settable one refuses a value it cannot take by name.
TEST_F(ControlCommands, EveryListedNameAnswersAsListed)
{
    // The reply is "ok " followed by entries separated by ';', each entry being a name and then
    // its access (r, w or rw).
    const std::string list = controlRequest("list");
    ASSERT_EQ(list.compare(0, 3, "ok "), 0);
    std::istringstream entries(list.substr(3));
    // A form after a dot is swapped for a sample key, so the name can really be asked:
    // "button.<1..3>" becomes "button.2".
    const struct {
        const char *form;
        const char *sample;
    } keys[] = {{"<line>", "cov-sn"}, {"<1..3>", "2"},     {"<0..31>", "0"},
                {"<0..7>", "5"},       {"<0..4>", "1"},     {"<function>", "work_prt"},
                {"<pen-function>", "init_pen"}};
    size_t names = 0;
    for (std::string entry; std::getline(entries, entry, ';');) {
        std::istringstream words(entry);
        std::string name, access;
        words >> name >> access;
        SCOPED_TRACE(name);
        const size_t dot = name.find('.');
        if (dot != std::string::npos) {
            const std::string form = name.substr(dot + 1);
            bool found = false;
            for (const auto &k : keys) {
                if (form == k.form) {
                    name = name.substr(0, dot + 1) + k.sample;
                    found = true;
                }
            }
            EXPECT_TRUE(found) << form;
        }
        ASSERT_TRUE(access == "r" || access == "w" || access == "rw") << access;
        const std::string got = controlRequest("get " + name);
        // Write-only names refuse get with "error "; every other name answers starting with "ok".
        const std::string expected = access == "w" ? "error " : "ok";
        EXPECT_EQ(got.compare(0, expected.size(), expected), 0) << got;
        // A bad set value shows the access: read-only names answer "can only be read", and the
        // others reject the value by name.
        const std::string set = controlRequest("set " + name + " not-a-value");
        EXPECT_NE(set.find(access == "r" ? "can only be read" : "bad value 'not-a-value'"),
                  std::string::npos) << set;
        ++names;
    }
    // At least 30 names must be listed.
    EXPECT_GE(names, 30u);
}

TEST_F(ControlCommands, ThePaperPathIsSetAndReadByItsNames)
{
    EXPECT_EQ(controlRequest("set media black-mark 1000 80 width 60 front 500"), "ok");
    // The answer adds "left 300", which the request did not give, and drops the front, which is
    // read separately.
    EXPECT_EQ(controlRequest("get media"), "ok black-mark 1000 80 width 60 left 300");
    EXPECT_EQ(controlRequest("get paper-front"), "ok 500");
    for (const char *bad : {"labels 1000", "black-mark 80 1000", "labels 1000 120 width",
                            "labels 1000 120 depth 3", "roll", "continuous extra"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(controlRequest(std::string("set media ") + bad).compare(0, 10, "error bad "),
                  0);
    }
    EXPECT_EQ(controlRequest("get media"), "ok black-mark 1000 80 width 60 left 300");

    // With the paper pulled out there is no front, the gap level reads PAPER_LEVEL_GAP_NONE and
    // black-mark-sn reads 1.
    EXPECT_EQ(controlRequest("set paper-pull-out 1"), "ok");
    EXPECT_EQ(controlRequest("get paper-front"), "ok none");
    EXPECT_EQ(xadc_value(XADC_GAP), PAPER_LEVEL_GAP_NONE);
    EXPECT_EQ(board_input("black-mark-sn"), 1);

    // a sheet from the black-mark sensor to the gap sensor
    EXPECT_EQ(controlRequest("set paper-insert-front -1727 1727"), "ok");
    EXPECT_EQ(xadc_value(XADC_GAP), PAPER_LEVEL_LABEL);
    EXPECT_EQ(board_input("black-mark-sn"), 0);
    EXPECT_EQ(controlRequest("set paper-jam 1"), "ok");
    EXPECT_EQ(controlRequest("set paper-jam 0"), "ok");

    EXPECT_EQ(controlRequest("set media continuous"), "ok");
    EXPECT_EQ(board_input("roll-sn"), 0);
    EXPECT_EQ(controlRequest("set paper-roll-out 1"), "ok");
    EXPECT_EQ(board_input("roll-sn"), 1);
    // No pieces and no cuts were made by these requests.
    EXPECT_EQ(controlRequest("get paper-pieces"), "ok 0");
    EXPECT_EQ(controlRequest("get paper-cuts"), "ok 0");
}

}  // namespace

namespace {

using mechsim::controlRequest;

class StationControls : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(board_create(), 0); }
    // The two station flags the test turns on are cleared before the board is destroyed.
    void TearDown() override
    {
        station_set_blocked(false);
        station_set_home_never(false);
        board_destroy();
    }
};

// The station's scenario inputs are taken, its outputs read as the model has them.
TEST_F(StationControls, TheStationIsSetAndReadByItsNames)
{
    // A new board has the sled at position 0 and capped.
    EXPECT_EQ(controlRequest("get svc-position"), "ok 0");
    EXPECT_EQ(controlRequest("get svc-capped"), "ok 1");
    // Moving the sled to 700 uncaps it, and the move is logged as the event cap=open.
    station_place(700);
    EXPECT_EQ(controlRequest("get svc-position"), "ok 700");
    EXPECT_EQ(controlRequest("get svc-capped"), "ok 0");
    EXPECT_EQ(controlRequest("get svc-events"), "ok cap=open");
    EXPECT_NE(controlRequest("get events").find("cap=open"), std::string::npos);
    // The spit is logged as its function name, then amount@position: 300@700.
    station_spit("hpinkjet_do_spit", 300);
    EXPECT_EQ(controlRequest("get svc-events"), "ok cap=open hpinkjet_do_spit=300@700");
    EXPECT_EQ(controlRequest("get svc-wipes"), "ok 0");
    // Every request here is accepted; svc-home-never is left at 1.
    for (const char *request : {"set svc-blocked 1", "set svc-home-never 1", "set svc-cr-wiring 1",
                                "set pen-heat-misses -1", "set svc-blocked 0",
                                "set svc-cr-wiring 0", "set pen-heat-misses 0"})
        EXPECT_EQ(controlRequest(request), "ok") << request;
    // the sensor no longer reads home: the sled at home is still capped
    station_place(0);
    // With home-never still set, the sensor no longer reads home, yet the sled back at 0 reads
    // capped.
    EXPECT_EQ(controlRequest("get svc-capped"), "ok 1");
    // Only 0 or 1 is taken, and the error says what 1 means.
    EXPECT_EQ(controlRequest("set svc-blocked 2"),
              "error bad value '2' for svc-blocked: expected 0|1 (1: the sled held, its steps lost)");
}

}  // namespace
