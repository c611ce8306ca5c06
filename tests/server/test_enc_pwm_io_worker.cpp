// The device client: start-up against the driver, every record's bytes, the
// ioctl wrappers, the media answer, and life without a driver.
#include "device_client_fixture.h"
#include "settings_saver.h"
#include "enc_pwm_device.h"
#include "poll_until.h"

#include <QSettings>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <future>
#include <utility>
#include <vector>

namespace {

// A record of len bytes: 0x60, the code, the closing 1 when tail, and the
// listed bytes; every other byte 0.
QByteArray record(int len, int code, bool tail, std::vector<std::pair<int, int>> bytes = {})
{
    // Zero-filled first, so every byte the caller does not name compares as 0; with len 8 or 37
    // only bytes 0 and 7 are set, which gives the header of a longer record that the caller
    // completes with replace().
    QByteArray r(len, 0);
    r[0] = char(0x60);
    r[7] = char(code);
    if (tail)
        r[63] = 1;
    // The listed bytes are written last, so they can overwrite the header or the closing byte;
    // each pair is (index, value), for example {8, 1} puts 1 at byte 8.
    for (const auto &b : bytes)
        r[b.first] = char(b.second);
    return r;
}

// Copies exactly len bytes from p, so that structs can be compared with records byte for byte.
QByteArray blockBytes(const void *p, int len)
{
    return QByteArray(static_cast<const char *>(p), len);
}

using DeviceClient = DeviceClientTest;

TEST_F(DeviceClient, StartUpPrimesTheDriverAndTakesOverTheBlock)
{
    // The loaded settings must be in place before the init call, since the QA block sent to the
    // driver is completed from them.
    g_AppConfig.Settings_load();    // the positions the QA block is completed from
    std::memcpy(g_AppConfig.m_FactoryFlash.serial, "sn:A1\n", 6);
    g_AppConfig.m_FactoryFlash.bm_adc = 1;
    g_AppConfig.m_FactoryFlash.driver_ic = 2;
    // Taken before the init call, because the init completes the QA block in the shared region in
    // place; this copy is what the driver held beforehand.
    const QByteArray driverQa = blockBytes(&m_Peer.block()->qa, QA_BLOCK_SIZE);

    ASSERT_TRUE(m_Worker.EncPwmIOInit(ENC_PWM_DEVICE_PATH));

    // Factory bytes first, then the QA block as loaded and completed.
    const QList<QByteArray> sent = m_Peer.writes();
    // Exactly two records, and in this order: the factory record, then the QA record.
    ASSERT_EQ(sent.size(), 2);
    // The factory record is 37 bytes: an 8-byte header, then the first 29 bytes of the factory
    // flash from byte 8; its byte 35 is flash byte 27.
    QByteArray factory = record(37, PWMCMD_FACTORY, false);
    factory.replace(8, 29, blockBytes(&g_AppConfig.m_FactoryFlash, 29));
    EXPECT_EQ(sent[0], factory);
    EXPECT_EQ(factory[35], 1);      // the byte the driver takes as the ADC flag
    // 192 = 8 header bytes + QA_BLOCK_SIZE, as the comparison of mid(8) with the whole QA block
    // shows.
    ASSERT_EQ(sent[1].size(), 192);
    EXPECT_EQ(sent[1].left(8), record(8, PWMCMD_QA_MOTION, false));
    // These values are read in the peer's block, so the completed QA block was written back into
    // the shared region and was not only sent.
    const printer_info *b = m_Peer.block();
    EXPECT_EQ(sent[1].mid(8), blockBytes(&b->qa, QA_BLOCK_SIZE));
    EXPECT_EQ(b->qa.load_pos, 820);
    EXPECT_EQ(b->qa.fire1_pos, 823 + 130);
    EXPECT_EQ(b->qa.qa[17], 2);

    // A missing QA file takes the driver's values as they were.
    EXPECT_EQ(m_Root.read(QA_FILE_PATH), driverQa);

    // The signature field is 16 bytes and is compared in full, so the zero padding after the text
    // is checked too.
    EXPECT_EQ(QByteArray(b->signature, 16), QByteArray("TAVO ZYNQ TEST\0\0", 16));
    EXPECT_EQ(b->response_ready, PI_RESPONSE_CMA);

    // From now on the print server works in the driver's region.
    EXPECT_FALSE(g_SharedPrinterInfo->IsPrivateBlock());
    // Written through the peer and read through g_SharedPrinterInfo: this passes only when both
    // point into the same memory.
    m_Peer.block()->status.state = PRT_READY;
    EXPECT_EQ(g_SharedPrinterInfo->m_pPrinter->status.state, PRT_READY);
    ASSERT_NE(g_SharedPrinterInfo->m_cached_buffer, nullptr);
    // m_cached_buffer starts at the print area, so its byte 5 is region byte PI_PRINT_AREA_OFFSET
    // + 5.
    g_SharedPrinterInfo->m_cached_buffer[5] = 0x77;
    EXPECT_EQ(m_Peer.region()[PI_PRINT_AREA_OFFSET + 5], 0x77);
}

TEST_F(DeviceClient, StartUpFailuresLeaveThePrivateBlock)
{
    // A regular file exists but does not open as a device, which exercises the second failure
    // step.
    m_Root.write("/dev/plain-file", QByteArray(2048, 0));
    // A character device that opens but cannot be mapped.
    ASSERT_TRUE(QFile::link("/dev/null", m_Root.file("/dev/enc-null")));
    // Each path fails at a different step (missing, open, map), and each step has its own log
    // line.
    const struct { const char *path; const char *message; } cases[] = {
        {"/dev/enc-pwm-missing", "[RIR][ERROR]EncPwmIOInit: EncPwm File does not Exsited!!!"},
        {"/dev/plain-file", "[RIR][ERROR]EncPwmIOInit: enc-pwm open error"},
        {"/dev/enc-null", "[RIR][ERROR]EncPwmIOInit: enc-pwm memory allocation error"},
    };
    for (const auto &c : cases) {
        // Each case starts from the private block, so a case cannot pass on state left by the one
        // before it.
        freshPrivateBlock();
        m_Log.clear();
        // A new worker for each case, so no device stays open from an earlier case.
        CEncPwmIOWorker worker;
        EXPECT_FALSE(worker.EncPwmIOInit(c.path)) << c.path;
        EXPECT_TRUE(m_Log.contains(c.message)) << c.path;
        EXPECT_TRUE(g_SharedPrinterInfo->IsPrivateBlock()) << c.path;
        EXPECT_EQ(g_SharedPrinterInfo->m_pPrinter->status.state, PRT_NOT_READY) << c.path;
    }
}

TEST_F(DeviceClient, CharacterDeviceStartsUpThroughThePlainCalls)
{
    // /dev/zero opens and maps, but no driver fills the block behind it.
    ASSERT_TRUE(QFile::link("/dev/zero", m_Root.file("/dev/enc-zero")));
    CEncPwmIOWorker worker;
    ASSERT_TRUE(worker.EncPwmIOInit("/dev/enc-zero"));
    EXPECT_EQ(worker.Device()->kind(), CEncPwmDevice::KIND_CHARDEV);
    EXPECT_FALSE(g_SharedPrinterInfo->IsPrivateBlock());
    // Nothing in the /dev/zero mapping supplies a signature, so the one compared here was written
    // into the mapped block by the worker. Only the bytes before the first NUL are compared.
    EXPECT_EQ(QByteArray(g_SharedPrinterInfo->m_pPrinter->signature),
              QByteArray(PI_SIGNATURE_SERVER));
    freshPrivateBlock();    // before the views go with the worker
}

TEST_F(DeviceClient, EveryRecordHasItsBytes)
{
    openDevice();
    // These settings feed the SetMediaInfo record. Cutting 2, type 1 and material 4 go to bytes 11
    // to 13. Gap 0x12345 keeps its low 16 bits, 0x23 0x45, in bytes 14 and 15. Threshold 3000 =
    // 0x0BB8 goes to bytes 18 and 19. Length 0x01020304 fills bytes 20 to 23, high byte first.
    g_AppConfig.m_iCuttingOpt = 2;
    g_AppConfig.m_iPaperType = 1;
    g_AppConfig.m_iPaperMaterial = 4;
    g_AppConfig.m_iLabelGapLen = 0x12345;
    g_AppConfig.m_iLabelGapTh = 3000;
    g_AppConfig.m_iLabelLen = 0x01020304;
    CEncPwmIOWorker &w = m_Worker;

    // One case for each sender: a name for failure messages, the call, and the whole record
    // expected from it.
    struct Case {
        const char *name;
        std::function<void()> send;
        // Multi-byte values are sent high byte first. SendCmd(0x94070172) puts 0x94 in the code
        // byte 7 and 0x07, 0x01, 0x72 in bytes 8 to 10, with its three arguments in bytes 11 to
        // 13. DoActionCommand(7, -365) sends -365 as the 16-bit 0xFE93 in bytes 9 and 10.
        QByteArray bytes;
    };
    // paperForward puts the feed's magnitude in bytes 5 and 6, 1 in byte 8 when it is negative,
    // and its second argument in byte 9. For -300 that is 0x01 0x2C, then 1 and 1.
    // papreForwardDetail(0) sends 100 instead of 0. DoPausePrinting(2) sends the same record as
    // DoPausePrinting(0).
    const Case cases[] = {
        {"StopPrinting", [&] { w.encpwm_StopPrinting(); }, record(64, 1, false)},
        {"PreparePrint", [&] { w.encpwm_PreparePrint(); }, record(64, 3, false)},
        {"DoEject", [&] { w.encpwm_DoEject(); }, record(64, 26, true)},
        {"DoFhuTest", [&] { w.encpwm_DoFhuTest(); }, record(64, 32, true)},
        {"DoPruTest", [&] { w.encpwm_DoPruTest(); }, record(64, 33, true)},
        {"SpotLampSet(1)", [&] { w.encpwm_SpotLampSet(1); }, record(64, 46, true)},
        {"SpotLampSet(0)", [&] { w.encpwm_SpotLampSet(0); }, record(64, 47, true)},
        {"DoCutPaper", [&] { w.encpwm_DoCutPaper(); }, record(64, 63, true)},
        {"DoAlignPaper", [&] { w.encpwm_DoAlignPaper(); }, record(64, 64, true)},
        {"paperForward(-300, 1)", [&] { w.encpwm_paperForward(-300, 1); },
         record(64, 67, true, {{5, 0x01}, {6, 0x2C}, {8, 1}, {9, 1}})},
        {"paperForward(300, 0)", [&] { w.encpwm_paperForward(300, 0); },
         record(64, 67, true, {{5, 0x01}, {6, 0x2C}})},
        {"paperForward(65535, 1)", [&] { w.encpwm_paperForward(65535, 1); },
         record(64, 67, true, {{5, 0xFF}, {6, 0xFF}, {9, 1}})},
        {"paperForward(-65535, 0)", [&] { w.encpwm_paperForward(-65535, 0); },
         record(64, 67, true, {{5, 0xFF}, {6, 0xFF}, {8, 1}})},
        {"papreForwardDetail(0)", [&] { w.encpwm_papreForwardDetail(0); },
         record(64, 67, true, {{6, 100}})},
        {"papreForwardDetail(0x1234)", [&] { w.encpwm_papreForwardDetail(0x1234); },
         record(64, 67, true, {{5, 0x12}, {6, 0x34}})},
        {"paperBackwardDetail(7)", [&] { w.encpwm_paperBackwardDetail(7); },
         record(64, 67, true, {{6, 7}, {8, 1}})},
        {"SetIDBits(0x10203, 3)", [&] { w.encpwm_SetIDBits(0x10203, 3); },
         record(64, 105, true, {{9, 0x01}, {10, 0x02}, {11, 0x03}, {12, 3}})},
        {"DoServicing(8)", [&] { w.encpwm_DoServicing(8); }, record(64, 116, true, {{8, 8}})},
        {"DoCapping", [&] { w.encpwm_DoCapping(); }, record(64, 117, true)},
        {"DoUnCapping", [&] { w.encpwm_DoUnCapping(); }, record(64, 118, true)},
        {"DoSpit", [&] { w.encpwm_DoSpit(); }, record(64, 119, true, {{8, 119}})},
        {"InkPwrOn", [&] { w.encpwm_InkPwrOn(); }, record(64, 120, true)},
        {"InkPwrOff", [&] { w.encpwm_InkPwrOff(); }, record(64, 121, true)},
        {"SetMediaInfo", [&] { w.SetMediaInfo(); },
         record(64, 144, true, {{11, 2}, {12, 1}, {13, 4}, {14, 0x23}, {15, 0x45},
                                {18, 0x0B}, {19, 0xB8}, {20, 1}, {21, 2}, {22, 3}, {23, 4}})},
        {"DoRecoverStatus", [&] { w.DoRecoverStatus(); }, record(64, 145, true)},
        {"DoActionCommand(7, -365)", [&] { w.encpwm_DoActionCommand(7, -365); },
         record(64, 148, true, {{8, 7}, {9, 0xFE}, {10, 0x93}})},
        {"DoActionCommand(0, 0)", [&] { w.encpwm_DoActionCommand(0, 0); },
         record(64, 148, true)},
        {"DoEjectPaperAndCut", [&] { w.encpwm_DoEjectPaperAndCut(); }, record(64, 149, true)},
        {"machinesleep(1)", [&] { w.encpwm_machinesleep(1); }, record(64, 153, true, {{8, 1}})},
        {"machinesleep(0)", [&] { w.encpwm_machinesleep(0); }, record(64, 153, true)},
        {"DoStartDoc", [&] { w.encpwm_DoStartDoc(); }, record(64, 160, false)},
        {"DoEndDoc", [&] { w.encpwm_DoEndDoc(); }, record(64, 162, false)},
        {"DoPausePrinting(1)", [&] { w.encpwm_DoPausePrinting(1); }, record(64, 163, true)},
        {"DoPausePrinting(0)", [&] { w.encpwm_DoPausePrinting(0); }, record(64, 164, true)},
        {"DoPausePrinting(2)", [&] { w.encpwm_DoPausePrinting(2); }, record(64, 164, true)},
        {"SendCmd(0x94070172, 1, 2, 3)", [&] { w.encpwm_SendCmd(0x94070172u, 1, 2, 3); },
         record(64, 0x94, true, {{8, 0x07}, {9, 0x01}, {10, 0x72}, {11, 1}, {12, 2}, {13, 3}})},
    };
    // The records are cleared before each case, so the single write checked belongs to that case
    // alone.
    for (const Case &c : cases) {
        m_Peer.clearRecords();
        c.send();
        ASSERT_EQ(m_Peer.writes().size(), 1) << c.name;
        // Compared as hex strings, so a failure prints both records in readable form.
        EXPECT_EQ(lastRecord().toHex().toStdString(), c.bytes.toHex().toStdString()) << c.name;
    }
}

TEST_F(DeviceClient, QaAndFactoryRecordsCarryTheBlocks)
{
    openDevice();
    printer_info *b = g_SharedPrinterInfo->m_pPrinter;
    // Each QA byte gets a distinct value, i * 7 + 3, so a shifted or truncated copy cannot match.
    for (int i = 0; i < QA_BLOCK_SIZE; ++i)
        reinterpret_cast<quint8 *>(&b->qa)[i] = quint8(i * 7 + 3);
    m_Worker.encpwm_loadqa();
    // The QA record is 192 bytes with code 151 and no closing byte; the block itself starts at
    // byte 8.
    QByteArray qa = record(192, 151, false);
    qa.replace(8, QA_BLOCK_SIZE, blockBytes(&b->qa, QA_BLOCK_SIZE));
    EXPECT_EQ(lastRecord(), qa);
    EXPECT_EQ(quint8(lastRecord()[63]), quint8(55 * 7 + 3));  // QA byte 55, not a closing 1

    // Every serial byte is set to 0xFF so the serial's extent shows in the record.
    std::memset(g_AppConfig.m_FactoryFlash.serial, 0xFF, FACTORY_SERIAL_LEN);
    g_AppConfig.m_FactoryFlash.bm_adc = 0;
    g_AppConfig.m_FactoryFlash.driver_ic = 9;
    m_Worker.encpwm_loadFactorySetting();
    QByteArray factory = record(37, 152, false);
    // The expected record has 0xFF in bytes 8 to 34, the cleared bm_adc at byte 35 and driver_ic 9
    // at byte 36.
    factory.replace(8, 27, QByteArray(27, '\xff'));
    factory[36] = 9;
    EXPECT_EQ(lastRecord(), factory);
}

TEST_F(DeviceClient, FeedOfZeroOrLongerThanARecordAndInvalidIdBitsSendNothing)
{
    openDevice();
    // A zero feed is only logged at INFO level, and no record goes out.
    m_Worker.encpwm_paperForward(0, 1);
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]encpwm_paperForward: iFeed is Zero!"));
    // 2000 mm: its low 16 bits would feed 7456 steps
    for (int steps : {72992, -65536, INT_MIN}) {
        // -65536 is one step past the 65535 limit, and INT_MIN has a magnitude that no int can
        // hold; each one gets the refusal line with its own value.
        m_Worker.encpwm_paperForward(steps, 0);
        EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][ERROR]encpwm_paperForward: a feed of %1 steps is longer "
                                                  "than one feed (65535 steps): refused")
                                       .arg(steps)))
            << steps;
    }

    // The same ID bits 0x10203 with a count of 3 are sent in the record test, so these refusals
    // come from the count or the bits, not from the call itself.
    const struct { quint32 id; int count; } refused[] = {
        {0x10203, 0}, {0x10203, 9}, {0x10000, 3}, {0x808001, 1},
    };
    printer_info *b = g_SharedPrinterInfo->m_pPrinter;
    for (const auto &c : refused) {
        m_Worker.encpwm_SetIDBits(c.id, c.count);
        EXPECT_EQ(b->pen.id_bits, c.id);        // kept in the block all the same
        EXPECT_EQ(b->pen.id_bit_count, quint32(c.count));
    }
    // Nothing went out for any of the refused feeds or ID bits above.
    EXPECT_TRUE(m_Peer.writes().isEmpty());

    // An accepted pair still sends its single record, so the refusals above are not the call
    // failing for every input.
    m_Worker.encpwm_SetIDBits(0x808000, 8);
    EXPECT_EQ(m_Peer.writes().size(), 1);
}

// Holds the page fields that request() reads, with copies and height nested as a print option, as
// the cases below list them.
struct TestPage {
    struct { qint32 CopyCount; qint32 Height; } m_PrintOpt;
    qint32 m_buf_num, m_dpi_mode, m_nozzle_mode, m_LastRemain, m_direction_mode;
    qint32 m_swath_count, m_multipass_num, m_seamless_val;

    // The order differs from the case initialisers: copies and height come sixth and seventh here,
    // after direction.
    PrintBufferRequest request() const
    {
        return {m_buf_num, m_dpi_mode, m_nozzle_mode, m_LastRemain, m_direction_mode, m_PrintOpt.CopyCount,
                m_PrintOpt.Height, m_swath_count, m_multipass_num, m_seamless_val};
    }
};

TEST_F(DeviceClient, PrintBufferRequestCarriesThePagesOptions)
{
    openDevice();
    printer_info *b = g_SharedPrinterInfo->m_pPrinter;
    // cut_pos 1200 is the base of word 12. Buffer 2's last_move 77 is added only in the case with
    // a remainder; the other cases add 341.
    b->qa.fhuMoveStep = 530;
    b->qa.cut_pos = 1200;
    b->buf_info[2].last_move = 77;

    struct Case {
        const char *name;
        TestPage page;
        quint32 seamless;   // word 8: whole feed units of a pass
        // For example, 432.5087 units give word 8 = 432, and word 5 = 33338, about 0.5087 × 65536.
        quint32 fraction;   // word 5: and its fraction, 1/65536 units
        quint32 cut;        // word 12
    };
    // {copies, height}, buffer, dpi, nozzle, remain, direction, swaths, passes, overlap;
    // a pass advances its rows at 25.4 / dpi mm, in units of 0.027406 mm,
    // whatever the feed amount
    const Case cases[] = {
        // 140 rows: 432.5087
        {"300 dpi", {{3, 1000}, 2, 0, 1, 0, 0, 6, 2, 31}, 432, 33338, 1200 + 341},
        // three passes advance the overlap's 31 rows: 95.7698
        {"three passes", {{1, 500}, 2, 0, 4, 0, 2, 3, 3, 31}, 95, 50448, 1541},
        // 311 rows at 600 dpi: 480.3936
        {"600 dpi", {{1, 900}, 2, 1, 0, 0, 0, 3, 2, 31}, 480, 25794, 1541},
        // 171 rows: 528.2785
        {"partial last swath", {{2, 1234}, 2, 0, 1, 50, 0, 8, 2, 0}, 528, 18250, 1200 + 77},
    };
    for (const Case &c : cases) {
        m_Peer.clearRecords();
        m_Worker.encpwm_SendPrintBuffer(c.page.request());
        const QByteArray r = lastRecord();
        // A print-buffer record is 256 bytes: the 8-byte header, 17 words from byte 8 (bytes 8 to
        // 75), then zeros.
        ASSERT_EQ(r.size(), 256) << c.name;
        EXPECT_EQ(r.left(8), record(8, 161, false)) << c.name;
        // Byte 63 falls inside word 13, at bytes 60 to 63.
        EXPECT_EQ(r[63], 0) << c.name;  // byte 63 belongs to the options here
        quint32 words[17];
        // The words are copied in host byte order, the same order in which the expected values are
        // built.
        std::memcpy(words, r.constData() + 8, sizeof(words));
        // The word layout: 0 zero, 1 buffer, 2 copies, 3 swaths, 4 dpi, 5 fraction, 6 zero, 7
        // height, 8 whole units, 9 the constant 4, 10 nozzle, 11 direction, 12 cut, 13 remainder,
        // 14 to 16 zero.
        const quint32 expected[17] = {
            0, quint32(c.page.m_buf_num), quint32(c.page.m_PrintOpt.CopyCount),
            quint32(c.page.m_swath_count), quint32(c.page.m_dpi_mode), c.fraction, 0,
            quint32(c.page.m_PrintOpt.Height), c.seamless, 4, quint32(c.page.m_nozzle_mode),
            quint32(c.page.m_direction_mode), c.cut, quint32(c.page.m_LastRemain), 0, 0, 0};
        for (int k = 0; k < 17; ++k)
            EXPECT_EQ(words[k], expected[k]) << c.name << " word " << k;
        // Everything after the 17 words must stay zero.
        EXPECT_EQ(r.mid(76), QByteArray(256 - 76, 0)) << c.name;
    }
}

TEST_F(DeviceClient, PrintBufferRequestThatCannotBeRightIsNotSent)
{
    openDevice();
    // Buffers 8 and -1 fail the buffer check with their value in the log line; 256 swaths and
    // 65536 rows pass that check but are refused as a page.
    const struct { const char *name; TestPage page; const char *log; } cases[] = {
        {"buffer 8", {{1, 100}, 8, 0, 1, 0, 0, 1, 2, 0}, "FATAL : buf_num is invalid  !! 8"},
        {"buffer -1", {{1, 100}, -1, 0, 1, 0, 0, 1, 2, 0}, "FATAL : buf_num is invalid  !! -1"},
        {"256 swaths", {{1, 43000}, 0, 0, 1, 0, 0, 256, 2, 0}, "page refused"},
        {"65536 rows", {{1, 65536}, 0, 0, 1, 0, 0, 200, 2, 0}, "page refused"},
    };
    for (const auto &c : cases) {
        m_Log.clear();
        m_Worker.encpwm_SendPrintBuffer(c.page.request());
        EXPECT_TRUE(m_Log.contains(c.log)) << c.name;
    }
    // No case sent anything, not even a partial record.
    EXPECT_TRUE(m_Peer.writes().isEmpty());
}

TEST_F(DeviceClient, UpdateSwathStoresIntoTheBlockOnly)
{
    openDevice();
    // The arguments are the value and then the index: 12 lands in counter 7.
    m_Worker.encpwm_updateswath(12, 7);
    EXPECT_EQ(m_Peer.block()->status.swath_ready[7], 12u);
    // The pen word is read before the call, so any change the call makes to it shows in the
    // comparison.
    const quint32 penWord = m_Peer.block()->pen.pen_id;
    m_Worker.encpwm_updateswath(5, 8);      // no ninth counter: nothing written
    EXPECT_EQ(m_Peer.block()->pen.pen_id, penWord);
    // Updating a swath counter only stores into the shared block; it causes no traffic to the
    // driver.
    EXPECT_TRUE(m_Peer.writes().isEmpty());
    EXPECT_TRUE(m_Peer.ioctls().isEmpty());
}

// ---- ioctls --------------------------------------------------------------

PWM_data servoBlock()
{
    // Word i holds 100 + i, so any word found in an ioctl block names its own index: 108 is word 8
    // as read.
    PWM_data d;
    qint32 words[PWM_DATA_WORDS];
    for (int i = 0; i < PWM_DATA_WORDS; ++i)
        words[i] = 100 + i;
    std::memcpy(&d, words, sizeof(d));
    return d;
}

// Reads word i at byte 4 * i in host byte order, which is how the client lays out PWM_data.
qint32 word(const QByteArray &block, int i)
{
    qint32 v;
    std::memcpy(&v, block.constData() + 4 * i, 4);
    return v;
}

TEST_F(DeviceClient, IoctlWrappersCallTheDriverInOrder)
{
    openDevice();
    const PWM_data servo = servoBlock();
    // The wrappers that change the servo block start from this answer, so any word they leave
    // alone still holds its 100 + i value.
    m_Peer.setIoctlAnswer(GET_PRT_PARAM, blockBytes(&servo, sizeof(servo)));

    struct Case {
        const char *name;
        std::function<void()> call;
        // The exact ioctl numbers expected, in order; the wrappers that edit the servo block all
        // begin with the same read, 17.
        std::vector<unsigned> numbers;
        std::function<void(const QList<CFakeEncPwmPeer::IoctlCall> &)> check;
    };
    const auto none = [](const QList<CFakeEncPwmPeer::IoctlCall> &) {};
    const Case cases[] = {
        {"setPos0", [&] { m_Worker.encpwm_ioctl_setPos0(); }, {1, 6}, none},
        {"startMotor", [&] { m_Worker.encpwm_ioctl_startMotor(); }, {17, 9},
         [](const QList<CFakeEncPwmPeer::IoctlCall> &c) {
             // 110 is word 10 as read, copied into word 11, while words 8 and 0 keep their read
             // values 108 and 100.
             EXPECT_EQ(word(c[1].in, 11), 110);     // target: the end position
             EXPECT_EQ(word(c[1].in, 8), 108);
             EXPECT_EQ(word(c[1].in, 0), 100);
         }},
        {"returnMotor", [&] { m_Worker.encpwm_ioctl_returnMotor(); }, {17, 9},
         [](const QList<CFakeEncPwmPeer::IoctlCall> &c) { EXPECT_EQ(word(c[1].in, 11), 109); }},
        {"move2pos", [&] { m_Worker.encpwm_ioctl_move2pos(); }, {17, 9},
         [](const QList<CFakeEncPwmPeer::IoctlCall> &c) {
             // move2pos sets word 8 to 1 and leaves the target word 11 at 111, its own value as
             // read.
             EXPECT_EQ(word(c[1].in, 8), 1);
             EXPECT_EQ(word(c[1].in, 11), 111);
         }},
        {"stopMotor", [&] { m_Worker.encpwm_ioctl_stopMotor(); }, {17, 10, 1},
         [](const QList<CFakeEncPwmPeer::IoctlCall> &c) { EXPECT_EQ(word(c[1].in, 8), 0); }},
        {"SetPosMode(5)", [&] { m_Worker.encpwm_ioctl_SetPosMode(5); }, {17, 15},
         [](const QList<CFakeEncPwmPeer::IoctlCall> &c) {
             // A nonzero mode only sets word 8 to 1; the mode value 5 appears nowhere, and word 9
             // stays 109.
             EXPECT_EQ(word(c[1].in, 8), 1);
             EXPECT_EQ(word(c[1].in, 9), 109);
         }},
        {"SetPosMode(0)", [&] { m_Worker.encpwm_ioctl_SetPosMode(0); }, {17, 15},
         [](const QList<CFakeEncPwmPeer::IoctlCall> &c) { EXPECT_EQ(word(c[1].in, 8), 0); }},
        {"setprtparam",
         [&] {
             // The first member is the sub-command; the eleven values 1 to 11 follow it.
             _DevSub_MotorParam_ p = {6, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
             m_Worker.encpwm_ioctl_setprtparam(&p);
         },
         {17, 15},
         [](const QList<CFakeEncPwmPeer::IoctlCall> &c) {
             // Parameter i + 1 lands in servoWords[i]: for example, value 1 goes to word 14 and
             // value 11 to word 12.
             const int servoWords[11] = {14, 0, 1, 2, 3, 4, 5, 7, 9, 10, 12};
             for (int i = 0; i < 11; ++i)
                 EXPECT_EQ(word(c[1].in, servoWords[i]), i + 1) << "servo word " << servoWords[i];
             EXPECT_EQ(word(c[1].in, 6), 106);      // words not carried stay as read
             EXPECT_EQ(word(c[1].in, 8), 108);
             EXPECT_EQ(word(c[1].in, 11), 111);
         }},
        {"getDebugCnt", [&] { debug_count d; m_Worker.encpwm_ioctl_getDebugCnt(&d); }, {13}, none},
        {"getSensor", [&] { sensor_answer s; m_Worker.encpwm_ioctl_getSensor(&s); }, {16}, none},
        {"getPrintedSwath", [&] { quint32 n; m_Worker.encpwm_ioctl_getPrintedSwath(&n); }, {20}, none},
        {"getTsrTemp", [&] { tsr_temp t; m_Worker.encpwm_ioctl_getTsrTemp(&t); }, {21}, none},
        {"checkBusy", [&] { m_Worker.encpwm_ioctl_checkBusy(); }, {11}, none},
    };
    for (const Case &c : cases) {
        m_Peer.clearRecords();
        c.call();
        const QList<CFakeEncPwmPeer::IoctlCall> calls = m_Peer.ioctls();
        std::vector<unsigned> numbers;
        for (const auto &call : calls)
            numbers.push_back(call.number);
        EXPECT_EQ(numbers, c.numbers) << c.name;
        // The checks index c[1], so they run only when the sequence matched and that call exists.
        if (numbers == c.numbers)
            c.check(calls);
        // No ioctl wrapper sends a record.
        EXPECT_TRUE(m_Peer.writes().isEmpty()) << c.name;
    }
}

TEST_F(DeviceClient, IoctlAnswersReachTheCaller)
{
    openDevice();
    const PWM_data servo = servoBlock();
    m_Peer.setIoctlAnswer(GET_PRT_PARAM, blockBytes(&servo, sizeof(servo)));
    _DevSub_MotorParam_ param;
    std::memset(&param, 0, sizeof(param));
    param.SubCmd = 5;
    m_Worker.encpwm_ioctl_getprtparam(&param);
    // This is the inverse of the setprtparam mapping: the sub-command 5 is kept, then words 14, 0
    // to 5, 7, 9, 10 and 12 of the answer, that is 114, 100 to 105, 107, 109, 110 and 112.
    const _DevSub_MotorParam_ expected = {5, 114, 100, 101, 102, 103, 104, 105, 107, 109, 110, 112};
    EXPECT_EQ(blockBytes(&param, sizeof(param)), blockBytes(&expected, sizeof(expected)));

    QByteArray capture(PI_CAPTURE_SIZE, 0);
    // The first byte of each 4096-byte page is numbered, so a shifted or short copy fails the
    // comparison.
    for (int i = 0; i < capture.size(); i += 4096)
        capture[i] = char(i / 4096 + 1);
    m_Peer.setIoctlAnswer(GET_DEBUG_INFO, capture);
    // Filled with 0x33, so the bytes the call does not write stay visible.
    std::vector<char> extra(sizeof(_DevSub_GetDebugInfo_Extra_), '\x33');
    m_Worker.encpwm_ioctl_getDebugInfo(reinterpret_cast<_DevSub_GetDebugInfo_Extra_ *>(extra.data()));
    EXPECT_EQ(QByteArray(extra.data(), 4), QByteArray(4, '\x33'));   // the first word is the caller's
    // The capture lands right after the first word, filling exactly PI_CAPTURE_SIZE bytes.
    EXPECT_EQ(QByteArray(extra.data() + 4, PI_CAPTURE_SIZE), capture);

    // Read as the host's 32-bit word: 01 00 00 00 gives 1.
    m_Peer.setIoctlAnswer(GET_BUSY, QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(m_Worker.encpwm_ioctl_checkBusy(), 1);
    // Likewise, 2A 01 00 00 gives 0x12A, that is 298.
    m_Peer.setIoctlAnswer(GET_PRINTED_SWATH, QByteArray("\x2A\x01\x00\x00", 4));
    quint32 swaths = 0;
    m_Worker.encpwm_ioctl_getPrintedSwath(&swaths);
    EXPECT_EQ(swaths, 0x12Au);
}

TEST_F(DeviceClient, WithoutDriverEveryCallFailsWithItsLogLine)
{
    CEncPwmIOWorker worker;
    // The worker holds no device from here on, yet each call below must still return and log.
    ASSERT_FALSE(worker.EncPwmIOInit("/dev/enc-pwm-missing"));

    struct Case { const char *name; std::function<void()> call; std::vector<const char *> lines; };
    const Case cases[] = {
        {"setPos0", [&] { worker.encpwm_ioctl_setPos0(); },
         {"[RIR][ERROR]encpwm_ioctl_setPos0: pwm disable error",
          "[RIR][ERROR]encpwm_ioctl_setPos0: encoder position set 0 error"}},
        {"startMotor", [&] { worker.encpwm_ioctl_startMotor(); },
         {"GET_PRT_PARAM error", "start carridge move error"}},
        {"stopMotor", [&] { worker.encpwm_ioctl_stopMotor(); },
         {"GET_PRT_PARAM error", "stop carridge move error", "pwm disable error"}},
        {"SetPosMode", [&] { worker.encpwm_ioctl_SetPosMode(1); },
         {"GET_PRT_PARAM error", "SET_PRT_PARAM error"}},
        {"getSensor", [&] { sensor_answer s; worker.encpwm_ioctl_getSensor(&s); },
         {"get buffer count erro"}},
        {"getPrintedSwath", [&] { quint32 n; worker.encpwm_ioctl_getPrintedSwath(&n); },
         {"get Printed Swath Cnt error"}},
        {"getTsrTemp", [&] { tsr_temp t; worker.encpwm_ioctl_getTsrTemp(&t); },
         {"get Printed TSR TEMP error"}},
        {"record", [&] { worker.DoRecoverStatus(); }, {"enc-pwm is not open"}},
    };
    // A wrapper with several steps logs the failure of each step and does not stop at the first;
    // stopMotor, for example, logs three lines.
    for (const Case &c : cases) {
        m_Log.clear();
        c.call();
        for (const char *line : c.lines)
            EXPECT_TRUE(m_Log.contains(line)) << c.name << ": " << line;
    }

    // A failed read leaves the caller's record alone.
    _DevSub_MotorParam_ param = {5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const QByteArray before = blockBytes(&param, sizeof(param));
    worker.encpwm_ioctl_getprtparam(&param);
    EXPECT_EQ(blockBytes(&param, sizeof(param)), before);

    g_AppConfig.m_iPaperType = 1;
    // Without a device, GetMediaInfo returns 0 even for label paper, and EncPwmWriteData returns
    // -1.
    EXPECT_EQ(worker.GetMediaInfo(), 0);
    EXPECT_EQ(worker.EncPwmWriteData(record(64, 145, true).constData(), 64), -1);
}

// ---- the media answer ----------------------------------------------------

QByteArray mediaAnswer(quint8 flag, quint8 type, qint32 height, qint32 gap, qint32 threshold)
{
    // The answer is 15 bytes: code 0x96, flag, type, then length, gap and threshold as host-order
    // 32-bit words at bytes 3, 7 and 11.
    QByteArray a(15, 0);
    a[0] = char(0x96);
    a[1] = char(flag);
    a[2] = char(type);
    std::memcpy(a.data() + 3, &height, 4);
    std::memcpy(a.data() + 7, &gap, 4);
    std::memcpy(a.data() + 11, &threshold, 4);
    return a;
}

TEST_F(DeviceClient, MediaAnswerSetsAndSavesTheCalibration)
{
    openDevice();
    g_AppConfig.Settings_load();
    // The panel saves its keys after this program loaded them.
    settings_app panel;
    // A second settings object stands for the panel: it writes SLEEPTIME 600 to the file after
    // g_AppConfig has loaded it.
    panel.Settings_load();
    panel.m_iPaperType = 1;
    panel.m_SleepTime = 600;
    panel.Settings_save();

    g_AppConfig.m_iPaperType = 1;
    m_Peer.setReadAnswer(mediaAnswer(0, 1, 1000, 80, 2500));
    // The call returns 1 after one record with code 150 and the closing byte, and one read of 32
    // bytes.
    EXPECT_EQ(m_Worker.GetMediaInfo(), 1);

    EXPECT_EQ(m_Peer.writes(), QList<QByteArray>{record(64, 150, true)});
    EXPECT_EQ(m_Peer.readCounts(), QList<quint32>{32});
    EXPECT_EQ(g_AppConfig.m_iLabelLen, 1000);
    EXPECT_EQ(g_AppConfig.m_iLabelGapLen, 80);
    EXPECT_EQ(g_AppConfig.m_iLabelGapTh, 2500);
    // The saved file is read back directly, so the check covers what was written, not only what is
    // in memory.
    QSettings saved(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
    EXPECT_EQ(saved.value("PRINTERSETTINGS/LABELLEN").toInt(), 1000);
    EXPECT_EQ(saved.value("PRINTERSETTINGS/LABELGAPTH").toInt(), 2500);
    // The save reloaded first: what the panel saved meanwhile is kept.
    EXPECT_EQ(saved.value("PRINTERSETTINGS/SLEEPTIME").toInt(), 600);
    EXPECT_EQ(g_AppConfig.m_SleepTime, 600);
}

// The stored calibration is the last one that succeeded: an answer that
// measured nothing (a calibration that failed), one that is not ready yet or
// one that makes no sense leaves it as it is. What the media reply is to say
// comes back apart from it: the answer's values, none while nothing can be
// said, the stored ones when the driver was not asked or did not answer.
TEST_F(DeviceClient, MediaAnswerCases)
{
    openDevice();
    struct Case {
        const char *name;
        int paperType;
        QByteArray answer;
        int result;
        int len, gap, th;       // the three settings afterwards
        bool saved;
        int reported[3];        // length, gap, threshold
    };
    // Label paper asks, continuous paper does not. A zero length and gap counts as an answer
    // (returns 1) that stores nothing. A pending check, a code other than 0x96 or a continuous
    // type reports zeros. A short answer or none reports the stored 11, 22, 33.
    const Case cases[] = {
        {"continuous paper asks nothing", 0, mediaAnswer(0, 1, 1, 2, 3), 0, 11, 22, 33, false, {11, 22, 33}},
        {"black mark", 2, mediaAnswer(0, 2, 700, 40, 3000), 1, 700, 40, 3000, true, {700, 40, 3000}},
        {"nothing measured", 1, mediaAnswer(0, 1, 0, 0, 2800), 1, 11, 22, 33, false, {0, 0, 2800}},
        {"short answer", 1, QByteArray("\x96\x00\x00", 3), 0, 11, 22, 33, false, {11, 22, 33}},
        {"no answer", 1, QByteArray(), 0, 11, 22, 33, false, {11, 22, 33}},
        {"paper check pending", 1, mediaAnswer(1, 1, 500, 50, 2000), 0, 11, 22, 33, false, {0, 0, 0}},
        {"wrong code", 1, mediaAnswer(0, 1, 500, 50, 2000).replace(0, 1, "\x95"), 0, 11, 22, 33, false,
         {0, 0, 0}},
        {"continuous in the driver", 1, mediaAnswer(0, 0, 500, 50, 2000), 0, 11, 22, 33, false, {0, 0, 0}},
    };
    // The file is removed first, so its existence afterwards tells whether this case saved.
    for (const Case &c : cases) {
        QFile::remove(m_Root.file("/home/root/vorelsettings.ini"));
        m_Peer.clearRecords();
        // The stored values start at 11, 22 and 33 so that any change by the case shows.
        g_AppConfig.m_iPaperType = c.paperType;
        g_AppConfig.m_iLabelLen = 11;
        g_AppConfig.m_iLabelGapLen = 22;
        g_AppConfig.m_iLabelGapTh = 33;
        m_Peer.setReadAnswer(c.answer);
        MediaCalibration reported;
        EXPECT_EQ(m_Worker.GetMediaInfo(&reported), c.result) << c.name;
        EXPECT_EQ(g_AppConfig.m_iLabelLen, c.len) << c.name;
        EXPECT_EQ(g_AppConfig.m_iLabelGapLen, c.gap) << c.name;
        EXPECT_EQ(g_AppConfig.m_iLabelGapTh, c.th) << c.name;
        EXPECT_EQ(m_Root.exists("/home/root/vorelsettings.ini"), c.saved) << c.name;
        // Only paper type 0 sends no request; every other type sends exactly one.
        EXPECT_EQ(m_Peer.writes().size(), c.paperType == 0 ? 0 : 1) << c.name;
        EXPECT_EQ(reported.length, c.reported[0]) << c.name;
        EXPECT_EQ(reported.gap, c.reported[1]) << c.name;
        EXPECT_EQ(reported.threshold, c.reported[2]) << c.name;
    }
}

// A paper check started through the client (actions 3 and 5) is pending
// until an answer says no check runs any more; then its outcome has been
// read, stored when it succeeded.
TEST_F(DeviceClient, AStartedCheckIsPendingUntilAnAnswerSaysItEnded)
{
    openDevice();
    // Label paper is set through the saved settings, so every GetMediaInfo below asks the driver.
    settingsave::Update([](settings_app &s) { s.m_iPaperType = 1; });
    const struct {
        int action;
        bool pending;
    } actions[] = {{DO_ACTION_5, true}, {DO_ACTION_CHECK_PAPER, true}, {DO_ACTION_LABEL_ALIGN, false}};
    for (const auto &a : actions) {
        SCOPED_TRACE(a.action);
        m_Worker.encpwm_DoActionCommand(a.action, 0);
        EXPECT_EQ(m_Worker.CalibrationPending(), a.pending);
        // Flag 1 says a check still runs, so a pending state stays pending.
        m_Peer.setReadAnswer(mediaAnswer(1, 1, 0, 0, 3000));
        m_Worker.GetMediaInfo();
        EXPECT_EQ(m_Worker.CalibrationPending(), a.pending) << "the check still runs";
        // Flag 0 with measured values ends the pending state, and the values are stored.
        m_Peer.setReadAnswer(mediaAnswer(0, 1, 2300, 110, 10700));
        m_Worker.GetMediaInfo();
        EXPECT_FALSE(m_Worker.CalibrationPending());
    }
    // The last answer's values are what stay stored after the loop.
    EXPECT_EQ(g_AppConfig.m_iLabelLen, 2300);
    EXPECT_EQ(g_AppConfig.m_iLabelGapLen, 110);
    EXPECT_EQ(g_AppConfig.m_iLabelGapTh, 10700);
}

}  // namespace

namespace {

// A mechanism that stops answering while a worker's record waits for it: a
// port thread's stop is not held for the worker's wait, and what could not
// be sent goes out once the mechanism answers again.
TEST_F(DeviceClient, AStopNotSentWhileTheMechanismDoesNotAnswerGoesOutWhenItAnswers)
{
    openDevice();
    // The peer takes records but sends no answers, so the worker's record waits.
    m_Peer.setStopped(true);
    auto worker = std::async(std::launch::async, [&] {
        // The worker's own wait is long, so it stays blocked until the peer goes on.
        CEncPwmDevice::SetThreadWaitMs(600000);
        m_Worker.encpwm_DoSpit();
    });
    // A nonzero silence means the record has gone out and its answer is awaited.
    ASSERT_TRUE(pollUntil([&] { return m_Worker.SilentForMs() > 0; }, 20000));

    auto port = std::async(std::launch::async, [&] {
        // The port thread sets its own short wait, which applies only to its calls.
        CEncPwmDevice::SetThreadWaitMs(DEVICE_PORT_WAIT_MS);
        m_Worker.encpwm_StopPrinting();
    });
    ASSERT_EQ(port.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the port's stop waited for the worker's record";
    // The worker is still waiting; only the port's call has ended.
    EXPECT_NE(worker.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("the stop is sent once the mechanism answers")));

    m_Peer.setStopped(false);
    worker.get();
    // Each probe gives the held-back stop a chance to go out, so the poll ends once the second
    // record arrives.
    ASSERT_TRUE(pollUntil([&] {
        m_Worker.ProbeDevice();
        return m_Peer.writes().size() == 2;
    }, 20000));
    // The spit went out first and the stop after it, and the stop record carries no closing byte.
    EXPECT_EQ(m_Peer.writes()[0][7], char(PWMCMD_SPIT));
    EXPECT_EQ(m_Peer.writes()[1], record(64, PWMCMD_STOPPRINT, false));
    // Sent once: later probes send nothing more.
    m_Worker.ProbeDevice();
    // Later probes find no held-back stop, so nothing more is written.
    m_Worker.ProbeDevice();
    EXPECT_EQ(m_Peer.writes().size(), 2);
}

}  // namespace
