// The command records of write(): what each sets, and the print queue.
#include "device_test_support.h"

#include <functional>

// Driver entry points called directly, not through write().
extern "C" void enc_pwm_set_usb_cut_mode(int mode, int pages);
extern "C" int print_work(usb_page_header *header);

namespace {

// Each case runs on a fresh fixture: prepare runs first, then the bytes are written, then check
// runs.
struct RecordCase {
    const char *name;
    std::function<void(DeviceTest &)> prepare;
    std::vector<uint8_t> bytes;
    std::function<void(DeviceTest &)> check;
};

class RecordTable : public DeviceTest {};

// Record layout: magic at byte 0, a big-endian argument at 5 and 6, the code at 7, data from 8 on
// and the tail at 63. For example, arg 0x1234 gives r[5] = 0x12 and r[6] = 0x34.
std::vector<uint8_t> rec(uint8_t code, std::initializer_list<uint8_t> data = {}, uint16_t arg = 0)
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
    return r;
}

void nothing(DeviceTest &) {}

}  // namespace

TEST_F(RecordTable, EachRecordSetsWhatTheLoopConsumes)
{
    const std::vector<RecordCase> cases = {
        {"wake turns the backlight on and aligns",
         nothing, rec(PWMCMD_SLEEP, {0}),
         [](DeviceTest &) {
             uint32_t writes[8];
             // Waking writes exactly one register value, the backlight bit 0x10.
             ASSERT_EQ(drv_enc_reg_set_writes(writes, 8), 1u);
             EXPECT_EQ(writes[0], 0x10u);
             EXPECT_EQ(drv_var("g_cmd_action_flag"), 4 /* align */);
         }},
        {"sleep turns backlight and feed off",
         [](DeviceTest &) { drv_reg_set_word(0x34, 0x00000123); },
         rec(PWMCMD_SLEEP, {1}),
         [](DeviceTest &) {
             // 0x10 is the backlight and 0x02 the feed, the two bits sleeping clears.
             EXPECT_EQ(drv_ctrl_bits() & (0x10u | 0x02u), 0u);
             // Register 0x34 is prepared as 0x123 and is left as 0x40000000, with its low count
             // bits cleared.
             EXPECT_EQ(drv_reg_word(0x34), 0x40000000u);
             EXPECT_EQ(drv_var("g_cmd_action_flag"), 0);
         }},
        {"load position offset 370 is kept",
         nothing, rec(CMD_DO_ACTION, {DO_ACTION_SETLOADPOS, 0x01, 0x72}),
         [](DeviceTest &) {
             // The data bytes 0x01, 0x72 read big-endian give 370.
             EXPECT_EQ(drv_var("g_iLoadPosOffset"), 370);
             EXPECT_EQ(drv_var("g_func_command"), 4);
         }},
        {"load position offset 371 becomes 0",
         nothing, rec(CMD_DO_ACTION, {DO_ACTION_SETLOADPOS, 0x01, 0x73}),
         [](DeviceTest &) { EXPECT_EQ(drv_var("g_iLoadPosOffset"), 0); }},
        {"load position offset -370 is kept",
         nothing, rec(CMD_DO_ACTION, {DO_ACTION_SETLOADPOS, 0xFE, 0x8E}),
         [](DeviceTest &) { EXPECT_EQ(drv_var("g_iLoadPosOffset"), -370); }},
        {"other actions become the function command",
         [](DeviceTest &) { drv_set_var("g_func_command", 6); },
         rec(CMD_DO_ACTION, {42}),
         [](DeviceTest &) {
             EXPECT_EQ(drv_var("g_func_command"), 42);
             // The function command's previous value, 6, is logged when it is replaced.
             EXPECT_EQ(DeviceTest::logged("[PWM] Command 6 Set"), 1u);
         }},
        {"paper check below 1000 uses 10000",
         nothing, rec(PWMCMD_CHECKPAPER, {}, 999),
         [](DeviceTest &) {
             // 999 is below 1000, so the height 10000 is used instead.
             EXPECT_EQ(drv_var("check_paper_height"), 10000);
             EXPECT_EQ(drv_var("g_check_paper_flag"), 1);
         }},
        {"paper check of 1000 keeps it",
         nothing, rec(PWMCMD_CHECKPAPER, {}, 1000),
         [](DeviceTest &) { EXPECT_EQ(drv_var("check_paper_height"), 1000); }},
        {"paper check is ignored while the paper is jammed",
         [](DeviceTest &t) { t.status().error_code_bits = ERR_JAM; },
         rec(PWMCMD_CHECKPAPER, {}, 2000),
         [](DeviceTest &) {
             // While jammed, the flag stays 0 and the height keeps its default of 10000.
             EXPECT_EQ(drv_var("g_check_paper_flag"), 0);
             EXPECT_EQ(drv_var("check_paper_height"), 10000);
         }},
        {"single print selects a downloaded buffer",
         [](DeviceTest &t) { t.status().downloaded_mask = 0x08; },
         rec(PWMCMD_SINGLEPRINT, {3, 1, 0x01, 0x02}),
         [](DeviceTest &t) {
             // Mask 0x08 is buffer 3, and the last two data bytes read big-endian give a seamless
             // move of 0x0102.
             EXPECT_EQ(t.status().print_selected, 0x08);
             EXPECT_EQ(t.status().image_cnt, 0x08);
             EXPECT_EQ(t.status().single_buffer, 3);
             EXPECT_EQ(t.status().page_count, 1);
             EXPECT_EQ(t.status().print_type, 1);
             EXPECT_EQ(t.status().seamless_flag, 1);
             EXPECT_EQ(t.status().seamless_move, 0x0102);
         }},
        {"single print of buffer 9 selects nothing",
         [](DeviceTest &t) { t.status().downloaded_mask = 0xFF; t.status().print_selected = 0x10; },
         rec(PWMCMD_SINGLEPRINT, {9}),
         [](DeviceTest &t) { EXPECT_EQ(t.status().print_selected, 0); }},
        {"multi print selects only downloaded buffers",
         [](DeviceTest &t) { t.status().downloaded_mask = 0x0C; },
         rec(PWMCMD_MULTIPRINT, {0x0F}, 5),
         [](DeviceTest &t) {
             // The requested 0x0F masked by the downloaded 0x0C gives 0x0C, and the argument 5
             // becomes the page count.
             EXPECT_EQ(t.status().print_selected, 0x0C);
             EXPECT_EQ(t.status().page_count, 5);
         }},
        {"pre-print takes only buffer 0",
         [](DeviceTest &t) { t.status().downloaded_mask = 0xFF; },
         rec(PWMCMD_ZUVA_PREPRINT, {0xFF}),
         [](DeviceTest &t) {
             // Of the requested 0xFF, only bit 0 is taken.
             EXPECT_EQ(t.status().print_selected, 0x01);
             EXPECT_EQ(t.status().print_type, 3);
         }},
        {"print takes only buffers 1 and 2",
         [](DeviceTest &t) { t.status().downloaded_mask = 0xFF; },
         rec(PWMCMD_ZUVA_PRINT, {0xFF}),
         [](DeviceTest &t) {
             // Of 0xFF, only bits 1 and 2 are taken, which is 0x06.
             EXPECT_EQ(t.status().print_selected, 0x06);
             EXPECT_EQ(t.status().print_type, 4);
         }},
        {"gap align is ignored on continuous paper",
         [](DeviceTest &t) { t.qa().qa[QA_PAPER_TYPE] = PAPER_CONTINUOUS; },
         rec(PWMCMD_GAPALIGN),
         [](DeviceTest &) { EXPECT_EQ(drv_var("move_to_gap_pos_align_flag"), 0); }},
        {"gap cut align on labels",
         [](DeviceTest &t) { t.qa().qa[QA_PAPER_TYPE] = PAPER_GAP_LABEL; },
         rec(PWMCMD_GAPCUTALIGN),
         [](DeviceTest &) { EXPECT_EQ(drv_var("move_to_gap_pos_cut_and_align_flag"), 1); }},
        {"new pen announced",
         nothing, rec(PWMCMD_SVC_SERVICING, {1}),
         [](DeviceTest &t) {
             EXPECT_EQ(drv_var("g_iNewPenInstalled"), 1);
             EXPECT_EQ(t.status().service_request, 0);
             EXPECT_EQ(DeviceTest::logged("encpwm_set_servicing_cmd: PWMCMD_SVC_SERVICING New Pen Installed"), 1u);
         }},
        {"new pen ignored by the QA switch",
         [](DeviceTest &t) { t.qa().qa[QA_IGNORE_NEW_PEN] = 1; },
         rec(PWMCMD_SVC_SERVICING, {1}),
         [](DeviceTest &) {
             EXPECT_EQ(drv_var("g_iNewPenInstalled"), 0);
             EXPECT_EQ(DeviceTest::logged("SKIP New Pen Installed"), 1u);
         }},
        {"servicing with a mode",
         nothing, rec(PWMCMD_SVC_SERVICING, {3}),
         [](DeviceTest &t) {
             EXPECT_EQ(drv_var("g_iServicingMode"), 3);
             // Modes other than 1 are stored and raise a servicing request.
             EXPECT_EQ(t.status().service_request, SVC_REQ_SERVICING);
         }},
        {"spit only when ready",
         [](DeviceTest &t) { t.status().state = PRT_PRINTING; },
         rec(PWMCMD_SPIT),
         [](DeviceTest &t) { EXPECT_EQ(t.status().spit_request, 0); }},
        {"spit when ready",
         [](DeviceTest &t) { t.status().state = PRT_READY; },
         rec(PWMCMD_SPIT),
         [](DeviceTest &t) { EXPECT_EQ(t.status().spit_request, 1); }},
        {"feed takes direction, cutting and amount",
         nothing, rec(PWMCMD_FEED, {1, 1}, 0x1234),
         [](DeviceTest &) {
             EXPECT_EQ(drv_var("g_cmd_action_flag"), 1);
             EXPECT_EQ(drv_var("g_cmd_fhu_direction"), 1);
             EXPECT_EQ(drv_var("g_cmd_fhu_cutting"), 1);
             // Data bytes 0 and 1 are the direction and cutting, and the argument 0x1234 is the
             // amount.
             EXPECT_EQ(drv_var("g_cmd_fhu_move_amount"), 0x1234);
         }},
        {"pen id bits",
         nothing, rec(PWMCMD_SETIDBIT, {0x12, 0x34, 0x56, 0x78, 9}),
         [](DeviceTest &) {
             // The first four data bytes read big-endian give 0x12345678, and the fifth, 9, is the
             // id.
             EXPECT_EQ(drv_var("shiftData"), 0x12345678);
             EXPECT_EQ(drv_var("idData"), 9);
             EXPECT_EQ(drv_var("set_id_bit_flag"), 1);
         }},
        {"stop clears the busy mask and cancels the pen",
         [](DeviceTest &t) { t.status().print_selected = 0xA5; },
         rec(PWMCMD_STOPPRINT),
         [](DeviceTest &t) {
             EXPECT_EQ(t.status().print_selected, 0);
             EXPECT_EQ(drv_var("stop_flag"), 1);
             // The cancel reaches code outside the driver exactly once.
             EXPECT_EQ(outside_calls(OUTSIDE_PRINT_CANCEL), 1u);
         }},
        {"eject clears stop and asks the loop",
         [](DeviceTest &) { drv_set_var("stop_flag", 1); },
         rec(PWMCMD_EJECT),
         [](DeviceTest &t) {
             EXPECT_EQ(drv_var("stop_flag"), 0);
             EXPECT_EQ(t.status().eject_request, 1);
         }},
        {"pause and resume",
         nothing, rec(PWMCMD_PAUSE),
         [](DeviceTest &) {
             EXPECT_EQ(drv_var("g_iPausePrinting"), 1);
             EXPECT_EQ(drv_var("g_iPauseReady"), 0);
         }},
        {"factory record takes the black-mark ADC flag from byte 35",
         nothing,
         [] { auto r = rec(PWMCMD_FACTORY); r.resize(PWMCMD_FACTORY_LEN); r[35] = 1; return r; }(),
         [](DeviceTest &) { EXPECT_EQ(drv_var("g_bBlackMarkAdc"), 1); }},
        {"unknown code changes nothing",
         nothing, rec(0x55, {1, 2, 3}),
         [](DeviceTest &t) {
             // With an unknown code, the action flag and the service request both keep their reset
             // values.
             EXPECT_EQ(drv_var("g_cmd_action_flag"), 0);
             EXPECT_EQ(t.status().service_request, 0);
         }},
    };

    // TearDown then SetUp before each case, so no case sees another's state; the first pass also
    // replaces the state left by the fixture's own SetUp.
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.prepare(*this);
        // write returns the full record length for every code in the table.
        EXPECT_EQ(write(c.bytes), ptrdiff_t(c.bytes.size()));
        c.check(*this);
    }
}

TEST_F(DeviceTest, PrinterSettingsSetPaperTypeAndCalibration)
{
    auto label = record(PWMCMD_PRINTER_SETTINGS);
    // Settings layout: cut mode as big-endian 32 bits at 8, type at 12, gap width as 16 bits at
    // 14, threshold at 16 and height at 20.
    put_be32(label, 8, 2);                 // cut mode
    label[12] = PAPER_GAP_LABEL;
    put_be16(label, 14, 120);              // gap width
    put_be32(label, 16, 4500);             // threshold
    put_be32(label, 20, 2400);             // paper height
    ASSERT_EQ(write(label), PWMCMD_LEN);
    EXPECT_EQ(drv_var("g_cut_mode"), 2);
    EXPECT_EQ(qa().qa[QA_PAPER_TYPE], PAPER_GAP_LABEL);
    EXPECT_EQ(drv_var("gap_width"), 120);
    EXPECT_EQ(drv_var("g_label_gap_th"), 4500);
    EXPECT_EQ(drv_var("paper_height"), 2400);

    auto unknown = record(PWMCMD_PRINTER_SETTINGS);
    put_be32(unknown, 8, 1);
    // Paper type 3 is not applied: the cut mode changes, but the type and the height keep the
    // label values.
    unknown[12] = 3;
    put_be32(unknown, 20, 99);
    ASSERT_EQ(write(unknown), PWMCMD_LEN);
    EXPECT_EQ(drv_var("g_cut_mode"), 1);
    EXPECT_EQ(qa().qa[QA_PAPER_TYPE], PAPER_GAP_LABEL) << "type 3 changes only the cut mode";
    EXPECT_EQ(drv_var("paper_height"), 2400);

    auto continuous = record(PWMCMD_PRINTER_SETTINGS);
    ASSERT_EQ(write(continuous), PWMCMD_LEN);
    EXPECT_EQ(qa().qa[QA_PAPER_TYPE], PAPER_CONTINUOUS);
}

// A calibration the print server asks for is pending in the media answer
// from the record's write on, not from the loop's next pass: a read right
// after it cannot take the values from before for the check's result. What
// the check measures (or that it measured nothing) outlasts settings records
// until the answer has been read: a record sent meanwhile carries the
// settings' older values, which would replace the measurement first.
TEST_F(DeviceTest, ACheckIsPendingAtOnceAndItsOutcomeOutlastsSettingsUntilRead)
{
    qa().qa[QA_PAPER_TYPE] = PAPER_GAP_LABEL;
    auto answer = [this] {
        EXPECT_EQ(write(record(CMD_MEDIA_INFO)), PWMCMD_LEN);
        return read(64);
    };
    // the settings' older values: a length, no gap, the default threshold
    auto older = record(PWMCMD_PRINTER_SETTINGS);
    older[12] = PAPER_GAP_LABEL;
    put_be32(older, 16, 3000);
    put_be32(older, 20, 1000);

    // This action starts the check, and the answer right after it already shows byte 1 set.
    ASSERT_EQ(write(record(CMD_DO_ACTION, {DO_ACTION_5})), PWMCMD_LEN);
    std::vector<uint8_t> a = answer();
    ASSERT_EQ(a.size(), 15u);
    EXPECT_EQ(a[1], 1) << "pending before any pass of the loop";

    // the check runs and measures (as check_paper_type leaves it)
    drv_set_var("paper_height", 2300);
    drv_set_var("gap_width", 110);
    drv_set_var("g_label_gap_th", 10700);
    const struct {
        const char *when;
        int checking, unread;
    } held[] = {{"while the check runs", 1, 0}, {"after it, before its outcome is read", 0, 1}};
    // Both cases must hold: the check is still running, or it has finished but its outcome is
    // unread.
    for (const auto &h : held) {
        SCOPED_TRACE(h.when);
        drv_set_var("g_check_paper_flag", h.checking);
        drv_set_var("g_media_check_unread", h.unread);
        // The type is set to something else first, so taking the record's label type is visible.
        qa().qa[QA_PAPER_TYPE] = PAPER_BLACK_MARK;
        ASSERT_EQ(write(older), PWMCMD_LEN);
        EXPECT_EQ(qa().qa[QA_PAPER_TYPE], PAPER_GAP_LABEL) << "the paper type is taken";
        EXPECT_EQ(drv_var("paper_height"), 2300);
        EXPECT_EQ(drv_var("gap_width"), 110);
        EXPECT_EQ(drv_var("g_label_gap_th"), 10700);
    }

    a = answer();
    ASSERT_EQ(a.size(), 15u);
    // Once read, byte 1 is clear and the answer carries the measured values.
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(get_le32(a, 3), 2300u);
    EXPECT_EQ(get_le32(a, 7), 110u);
    EXPECT_EQ(get_le32(a, 11), 10700u);
    // read: the settings' values are the printer's again
    ASSERT_EQ(write(older), PWMCMD_LEN);
    EXPECT_EQ(drv_var("paper_height"), 1000);
    EXPECT_EQ(drv_var("gap_width"), 0);
    EXPECT_EQ(drv_var("g_label_gap_th"), 3000);
}

TEST_F(DeviceTest, MediaAnswerLogsAnyPaperHeightInMillimetres)
{
    // The height is any 32-bit word of the settings record; its log line in
    // millimetres must not overflow on the way (the sanitizer build stops on
    // that, the others printed a wrapped number).
    struct Case { uint8_t type; uint32_t height; const char *line; };
    const Case cases[] = {
        {PAPER_GAP_LABEL, 2400, "[PWM]LABEL paper height mm = 2400, <= 65"},
        {PAPER_GAP_LABEL, 0x7FFFFFFF, "[PWM]LABEL paper height mm = 2147483647, <= 58841051"},
        {PAPER_BLACK_MARK, 0x80000000, "[PWM]BM paper height mm = -2147483648, <= -58841051"},
    };
    for (const Case &c : cases) {
        auto settings = record(PWMCMD_PRINTER_SETTINGS);
        settings[12] = c.type;
        put_be32(settings, 20, c.height);
        ASSERT_EQ(write(settings), PWMCMD_LEN);
        // The log is cleared after the settings write, so only the media answer's line is counted.
        hostk_log_clear();
        ASSERT_EQ(write(record(CMD_MEDIA_INFO)), PWMCMD_LEN);
        EXPECT_EQ(logged(c.line), 1u) << c.line;
        const std::vector<uint8_t> answer = read(MEDIA_ANSWER_LEN_LONG);
        ASSERT_EQ(answer.size(), size_t(MEDIA_ANSWER_LEN_LONG));
        // The height is echoed in the answer unchanged, whatever its log line shows.
        EXPECT_EQ(get_le32(answer, 3), c.height);
    }
}

TEST_F(DeviceTest, QaRecordLoadsOnlyTheCarriageMotionWords)
{
    std::vector<uint8_t> r = record(PWMCMD_QA_MOTION, {}, 0, PWMCMD_QA_LEN);
    for (int w = 0; w < QA_MOTION_WORDS; w++) {
        // Each word is 1000 plus its index, and word 9 is -20 to test the sign. So accel_speed is
        // word 0, sKd word 5, start_position word 9 and end_position word 10.
        int32_t v = (w == 9) ? -20 : 1000 + w;
        std::memcpy(&r[8 + QA_MOTION_OFFSET + 4 * w], &v, 4);   // little-endian words
    }
    // Byte 8 is where the payload starts; it must not change the block's load_pos.
    r[8] = 0x12;                     // load_pos in the record must not reach the block
    uint16_t load_pos_before = qa().load_pos;

    ASSERT_EQ(write(r), PWMCMD_QA_LEN);
    const PWM_data *servo = drv_servo();
    EXPECT_EQ(servo->accel_speed, 1000);
    EXPECT_EQ(servo->sKd, 1005);
    EXPECT_EQ(servo->start_position, -20);
    EXPECT_EQ(servo->end_position, 1010);
    EXPECT_EQ(drv_var("g_bStartRollChk"), 1);
    EXPECT_EQ(qa().load_pos, load_pos_before);
}

TEST_F(DeviceTest, WriteReturnsTheBytesTakenAndRefusesABadBuffer)
{
    EXPECT_EQ(write(record(PWMCMD_CUT, {}, 0, PWMCMD_LEN)), 64);
    EXPECT_EQ(write(record(PWMCMD_FACTORY, {}, 0, PWMCMD_FACTORY_LEN)), 37);
    EXPECT_EQ(write(record(PWMCMD_QA_MOTION, {}, 0, PWMCMD_QA_LEN)), 192);
    // A 300-byte buffer with an unknown code is taken as one 256-byte record.
    EXPECT_EQ(write(record(0x55, {}, 0, 300)), 256) << "one record at most";

    // the record's second half lies in a faulting page: nothing is acted on
    std::vector<uint8_t> r = record(PWMCMD_SVC_CAP);
    // Half the record faults, so the write fails and none of it is acted on.
    hostk_uaccess_set_fault(r.data() + 32, 32);
    EXPECT_EQ(hostk_write(m_file, r.data(), r.size()), -EFAULT);
    hostk_uaccess_clear_fault();
    EXPECT_EQ(status().service_request, 0);
}

TEST_F(DeviceTest, DebugSwitchLogsEveryRecord)
{
    write(record(PWMCMD_CUT));
    EXPECT_EQ(logged("cmd:3f"), 0u);
    qa().qa[QA_DEBUG] = QA_DEBUG_CMD;
    qa().load_pos = 760;
    write(record(PWMCMD_CUT));
    EXPECT_EQ(logged("cmd:3f"), 1u);
    // With the debug switch set, the line also carries the QA block's load_pos, 760.
    EXPECT_EQ(logged(",760"), 1u);
}

// ---- print queue ----

static std::vector<uint8_t> print_buffer_record(uint32_t buf, uint32_t copies, uint32_t swaths)
{
    std::vector<uint8_t> r(PWMCMD_PRINTBUF_LEN, 0);
    r[0] = PWMCMD_MAGIC;
    r[7] = PWMCMD_PRINTBUF;
    PrtOpt opt{};
    opt.iBufPos = buf;
    opt.CopyCount = copies;
    opt.swath_count = swaths;
    opt.image_height = 1200;
    opt.pass_count = 4;
    opt.last_move = 77;
    // Unlike rec(), no tail byte is set, because byte 63 lies inside the options.
    std::memcpy(&r[PRTOPT_RECORD_OFFSET], &opt, sizeof(opt));   // byte 63 is an option byte here
    return r;
}

TEST_F(DeviceTest, PrintBuffersAreQueuedInOrderBetweenStartAndEnd)
{
    ASSERT_EQ(write(record(PWMCMD_STARTDOC)), 64);
    EXPECT_EQ(drv_var("g_pj_printing"), 1);
    EXPECT_EQ(drv_var("g_pj_ready_to_endprint"), 0);

    for (uint32_t b : {2u, 5u, 0u}) {
        status().print_selected |= 1u << b;     // the print server claims, then queues
        // Each buffer record is taken as 256 bytes.
        ASSERT_EQ(write(print_buffer_record(b, b + 1, 10 + b)), 256);
    }
    // Buffer 5 gets copies b + 1 = 6 and swaths 10 + b = 15.
    EXPECT_EQ(drv_prtq(5)->CopyCount, 6u);
    EXPECT_EQ(drv_prtq(5)->swath_count, 15u);
    EXPECT_EQ(drv_prtq(5)->image_height, 1200u);
    EXPECT_EQ(drv_prtq(5)->last_move, 77u);
    // Read as hexadecimal, the mask 24 is bits 2 and 5, and 25 below adds bit 0.
    EXPECT_EQ(logged("Print Image Buffer Mask 24 = PrtOpt.iBufPos = 5"), 1u);

    // the job end is announced while buffers are busy: the job stays open
    ASSERT_EQ(write(record(PWMCMD_ENDDOC)), 64);
    EXPECT_EQ(drv_var("g_pj_printing"), 1);
    EXPECT_EQ(drv_var("g_pj_ready_to_endprint"), 1);
    EXPECT_EQ(logged("PJ PRINTEND but it is  printing 25"), 1u);

    uint32_t idx;
    std::vector<uint32_t> order;
    while (drv_print_q_get(&idx))
        order.push_back(idx);
    // The queue gives buffers back in the order they were queued.
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 5, 0}));

    status().print_selected = 0;
    write(record(PWMCMD_ENDDOC));
    // With nothing selected, the end record closes the job.
    EXPECT_EQ(drv_var("g_pj_printing"), 0);
}

TEST_F(DeviceTest, PrintBufferRecordOpensAJobByItself)
{
    write(print_buffer_record(1, 1, 1));
    EXPECT_EQ(drv_var("g_pj_printing"), 1);
    EXPECT_EQ(logged("Print Image Mode ON"), 1u);
}

TEST_F(DeviceTest, FullQueueStoresOptionsButQueuesNoMore)
{
    for (uint32_t b = 0; b < 8; b++)
        write(print_buffer_record(b, 1, 1));
    EXPECT_EQ(drv_print_q_len(), 8u);
    // The queue already holds 8, so buffer 3's options are replaced but nothing is queued.
    write(print_buffer_record(3, 9, 1));
    EXPECT_EQ(drv_print_q_len(), 8u);
    EXPECT_EQ(drv_prtq(3)->CopyCount, 9u);

    hostk_log_clear();
    drv_print_q_init();
    EXPECT_EQ(drv_print_q_len(), 0u);
    EXPECT_EQ(logged("[PWM]print_q_Init 8"), 1u);
    EXPECT_EQ(logged("[PWM]print_q_Init done 0"), 1u);
    // 10 lines: the count, the eight indexes and done.
    EXPECT_EQ(hostk_log_count(), 10u) << "count, eight indexes, done";
}

TEST_F(DeviceTest, EmptyQueueInitLogsOnlyCountAndDone)
{
    drv_print_q_init();
    EXPECT_EQ(hostk_log_count(), 2u);
    EXPECT_EQ(logged("[PWM]print_q_Init 0"), 1u);
}

TEST_F(DeviceTest, BufferIndexesFromUserSpaceAreBounded)
{
    PrtOpt before = *drv_prtq(0);
    // 8 is one past the last buffer index, 7, and 0xFFFFFFFF is far past it.
    write(print_buffer_record(8, 3, 3));
    write(print_buffer_record(0xFFFFFFFF, 3, 3));
    EXPECT_EQ(drv_print_q_len(), 0u);
    EXPECT_EQ(std::memcmp(&before, drv_prtq(0), sizeof(before)), 0);
    EXPECT_EQ(logged("out of range, ignored"), 2u);

    auto swath = record(PWMCMD_UPDATESWATH, {8, 0, 0, 0, 5});
    write(swath);
    EXPECT_EQ(logged("swath update for buffer 8 out of range"), 1u);

    // Data bytes 0, 0, 1, 4 read big-endian give 0x104 for buffer 2.
    write(record(PWMCMD_UPDATESWATH, {2, 0, 0, 1, 4}));
    EXPECT_EQ(drv_swath(2), 0x104);
}

TEST_F(DeviceTest, UsbCutModeAcceptsOnlyKnownModes)
{
    // through the exported function, as the USB gadget driver calls it
    enc_pwm_set_usb_cut_mode(1, 5);
    EXPECT_EQ(drv_var("g_cut_mode"), 1);
    EXPECT_EQ(drv_var("g_cut_pages"), 5);
    enc_pwm_set_usb_cut_mode(2, 5);
    // Mode 2 forces the page count to 1.
    EXPECT_EQ(drv_var("g_cut_pages"), 1);
    enc_pwm_set_usb_cut_mode(3, 5);
    // Mode 3 is rejected, so mode 2 stays.
    EXPECT_EQ(drv_var("g_cut_mode"), 2);
    EXPECT_EQ(logged("mode (3) is invalid!"), 1u);
}

TEST_F(DeviceTest, UsbPrintWorkPreparesThePenUnlessPrepared)
{
    usb_page_header header{};
    header.Width = 832;
    header.Height = 1200;
    header.DataAddr = 0x8000;
    qa().qa[QA_DEBUG] = QA_DEBUG_PRINT;

    EXPECT_EQ(print_work(&header), 1);
    EXPECT_EQ(drv_var("prepare_flag"), 1);
    // The data address 0x8000 is logged in hexadecimal.
    EXPECT_EQ(logged("!!!!!!! EncPwm Print Working...Width:832,Height:1200,Buf:8000"), 1u);

    drv_set_var("prepare_flag", 0);
    drv_set_var("prepared_flag", 1);
    // With prepared_flag set, print_work does not set prepare_flag again.
    EXPECT_EQ(print_work(&header), 1);
    EXPECT_EQ(drv_var("prepare_flag"), 0);
    EXPECT_EQ(logged("usb already prepare"), 1u);
}
