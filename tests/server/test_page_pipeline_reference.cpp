// The server's page pipeline against the plain reference pipeline: for a
// table of small pages over every mode the pipeline knows, the print buffer,
// the drop counts, the published swaths, the converted flag, record 161 and
// the converted image agree byte for byte. Both draw their random values
// from the same seeds, so any change in what runs in parallel, in which
// order, or how a float rounds shows up here. The reference's output is also
// held to a committed digest per case, so that every machine checks the
// same bytes.
#include "convert_print.h"
#include "golden_digest.h"
#include "icc_root.h"
#include "noisy_gradient.h"
#include "image_print_thread.h"
#include "page_fixture.h"
#include "page_pipeline_qa.h"
#include "poll_until.h"
#include "print_thread.h"
#include "reference_page_pipeline.h"

#include <random>

namespace {

struct Case {
    const char *name;
    int dpi;            // INPUTDPI
    quint32 quality;    // 1 draft, 2 normal, 3 high (QA overlap), 4 high (overlap 114)
    int seamless;       // QA seamless_val
    int floatPass;      // qa[63]
    int jitter;         // qa[62]
    int shift;          // qa[75] (76 and 77 below)
    int penKind;
    int channelOrder;
    int sharing;        // qa[58]
    int direction;      // DIRECTIONMODE
    int width, height;
    const char *golden; // digest of the output (GoldenOf) with the test's seed
};

const Case kCases[] = {
    // name                dpi q  P  flt jit shf pen ord v2 dir  W    H    golden
    {"draft300 jitter",     0, 1, 31, 1, 12, 0, 0, 1, 0, 0, 41, 400, "1ef61c1a1e5deee0"},
    {"draft300 int jitter", 0, 1, 31, 0, 12, 0, 4, 0, 0, 0, 41, 400, "38ff671ae3d87521"},
    {"normal300",           0, 2, 31, 1, 0, 0, 4, 1, 0, 0, 48, 420, "a32047db32f86f33"},
    {"normal300 int",       0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 48, 420, "d53f6fa3d78115ba"},
    {"normal300 no overlap", 0, 2, 0, 1, 0, 0, 0, 1, 0, 0, 37, 380, "a4ad489448e5e744"},
    {"normal300 v2",        0, 2, 31, 1, 0, 0, 4, 0, 1, 0, 48, 420, "43f690f82821f391"},
    {"high300 114",         0, 4, 31, 1, 0, 0, 4, 1, 0, 0, 40, 300, "06246b73c87fbc82"},
    {"high300 114 int",     0, 4, 31, 0, 0, 0, 0, 3, 0, 0, 40, 300, "82316ab91b101714"},
    {"high300 31 v3",       0, 3, 31, 1, 0, 0, 0, 1, 1, 0, 44, 400, "23b408de29520249"},
    {"high300 one way",     0, 3, 31, 1, 0, 0, 4, 1, 0, 2, 44, 400, "0f63dec1f989ab1b"},
    {"shift left",          0, 2, 31, 1, 0, 1, 4, 1, 0, 0, 52, 500, "abddf7570614e07f"},
    {"shift both",          0, 1, 31, 1, 6, 2, 0, 3, 0, 0, 52, 500, "3ad4395a899d5163"},
    {"normal600 62",        1, 2, 31, 1, 0, 0, 4, 1, 0, 0, 60, 800, "16c3b2d7adf53f24"},
    {"normal600 int",       1, 2, 31, 0, 0, 0, 0, 0, 0, 0, 60, 800, "929c6204c3c060cc"},
    {"draft600",            1, 1, 0, 1, 0, 0, 4, 3, 0, 0, 45, 700, "5e0e7ce252547abf"},
    {"high600 228",         1, 4, 31, 1, 0, 0, 4, 1, 1, 0, 33, 900, "6af01500a7693bef"},
    {"one swath",           0, 2, 31, 1, 0, 0, 4, 1, 0, 0, 30, 120, "c890e2b46e95123f"},
    {"last step folds",     0, 4, 31, 1, 0, 0, 4, 1, 0, 0, 30, 570, "da8e82ded4ab6fbe"},
    // Full width: the right end of forward swaths, the left of reverse ones.
    {"full width 300",      0, 2, 31, 1, 0, 0, 0, 1, 0, 0, 1252, 200, "abb7bbbe48ef0177"},
    {"full width 600 high", 1, 4, 31, 1, 0, 0, 0, 1, 0, 0, 2504, 400, "1268f0e9e5a3d695"},
};

// A page as a host draws one: bands of equal rows, runs of one colour long
// and short (white, inks, greys), and a few rows and pixels of noise, so
// that equal rows and runs of equal pixels are common.
QImage FlatImage(int w, int h, quint32 seed)
{
    std::minstd_rand r(seed);
    static const quint8 colours[][3] = {{255, 255, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0},
                                        {200, 30, 40},   {128, 128, 128}, {20, 20, 20},  {240, 250, 255}};
    QImage img(w, h, QImage::Format_RGB888);
    std::vector<quint8> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        // A new band now and then, a noisy row now and then.
        if (y == 0 || r() % 9 == 0) {
            int x = 0;
            while (x < w) {
                // Two draws in one expression would come in the order the
                // compiler picks (the checking build picks the other one).
                const quint32 draw = r();
                const int run = 1 + int(draw % (r() % 3 ? 12 : 40));
                const quint8 *c = colours[r() % 8];
                for (int k = 0; k < run && x < w; ++k, ++x)
                    std::memcpy(&row[size_t(3 * x)], c, 3);
            }
        }
        std::memcpy(img.scanLine(y), row.data(), row.size());
        if (r() % 23 == 0)
            for (int x = 0; x < w; ++x)
                img.scanLine(y)[3 * x + int(r() % 3)] = quint8(r());
        else if (r() % 5 == 0)
            img.scanLine(y)[3 * int(r() % quint32(w))] ^= 0x40;
    }
    return img;
}

class PagePipelineReferenceTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        InstallIccProfiles(m_Root);
        g_AppConfig.m_iLocalLutEn = 1;
        block()->qa.lcms_mode = 3;
        m_Converter.reset(new CImagePrintThread());
    }
    void TearDown() override
    {
        m_Converter.reset();
        PageTest::TearDown();
    }

    QList<QByteArray> printRequests() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : m_Peer.writes())
            if (r.size() > 7 && quint8(r[7]) == PWMCMD_PRINTBUF)
                out << r;
        return out;
    }

    // What the pipeline gives for a page: every byte the comparison below
    // looks at.
    static std::string GoldenOf(const ReferenceResult &r)
    {
        CGoldenDigest d;
        d.add(r.printBuffer);
        d.add(r.converted);
        for (const qint64 n : {qint64(r.drops[0]), qint64(r.drops[1]), qint64(r.drops[2]), qint64(r.swathCount),
                               qint64(r.lastRemain), qint64(r.extendedRows), qint64(r.bytesPerLine)})
            d.addNumber(n);
        return d.hex();
    }

    void check(const Case &c, quint32 seed, const char *golden,
               QImage (*makeImage)(int w, int h, quint32 seed) = NoisyGradient)
    {
        SCOPED_TRACE(c.name);
        g_AppConfig.m_iInputDpi = c.dpi;
        g_AppConfig.m_iDirectionMode = c.direction;
        qa_block &qa = block()->qa;
        qa.seamless_val = quint16(c.seamless);
        qa.qa[QA_FLOAT_DIFFUSION] = quint8(c.floatPass);
        qa.qa[QA_ED_OFFSET] = quint8(c.jitter);
        qa.qa[QA_SHIFT_MODE] = quint8(c.shift);
        qa.qa[QA_SHIFT_LEFT] = c.shift ? 104 : 0;
        qa.qa[QA_SHIFT_RIGHT] = c.shift ? 93 : 0;
        qa.qa[58] = quint8(c.sharing);
        block()->pen.param1 = quint8(c.channelOrder);
        block()->pen.param2 = quint8(c.penKind);

        const QImage img = makeImage(c.width, c.height, seed);
        _ImagePrintHeader_ h = header(quint32(c.width), quint32(c.height), c.quality);
        h.PaperKinds = 1;
        CPageSettings *p = page(h, true);
        for (int y = 0; y < c.height; ++y)
            std::memcpy(p->Image()->scanLine(y), img.constScanLine(y), size_t(c.width) * 3);
        ASSERT_NE(p->PrintBuffer(), nullptr);
        const int buf = p->BufferIndex();

        ReferencePage ref;
        ref.image = *p->Image();
        ref.opt = p->Header();
        ref.convert = true;
        ref.dpi = p->Mode().m_dpi_mode;
        ref.nozzleMode = p->Mode().m_nozzle_mode;
        ref.high = p->Mode().m_high_quality;
        ref.direction = p->Mode().m_direction_mode;
        ref.overlap = p->Mode().m_seamless_val;
        ref.claimedBytes = p->ClaimedBytes();
        ref.swathBytes = p->Mode().m_swath_bytes;
        ref.qa = qa;
        ref.penKind = quint8(c.penKind);
        ref.channelOrder = quint8(c.channelOrder);
        ref.jitterSeed = seed;
        ref.splitSeed = seed + 1;
        const ReferenceResult want = RunReferencePipeline(ref);
        EXPECT_EQ(GoldenOf(want), std::string(golden)) << "the reference pipeline's output (seed " << seed << ")";

        for (int k = 0; k < 3; ++k)
            block()->buf_info[buf].drop_count[k] = 0;
        block()->status.image_cnt = 0;
        block()->status.swath_ready[buf] = 77;
        m_Peer.clearRecords();
        std::minstd_rand jitter(seed);
        m_Converter->m_jitter = [&jitter] { return quint32(jitter()); };
        m_Converter->Printer()->m_seedSource = [seed] { return seed + 1; };
        m_Converter->StartConvert(p);

        EXPECT_EQ((block()->status.image_cnt >> buf) & 1, 1);
        EXPECT_EQ(block()->status.swath_ready[buf], quint32(want.swathCount));
        EXPECT_EQ(block()->buf_info[buf].drop_count[0], want.drops[0]);
        EXPECT_EQ(block()->buf_info[buf].drop_count[1], want.drops[1]);
        EXPECT_EQ(block()->buf_info[buf].drop_count[2], want.drops[2]);
        EXPECT_GT(want.drops[0] + want.drops[1] + want.drops[2], 0u);
        ASSERT_EQ(m_Converter->m_iExtendedRows, want.extendedRows);
        ASSERT_EQ(m_Converter->m_iBytesPerLine, want.bytesPerLine);
        // Buffers held as a ring of rows keep the page's last rows at the end.
        const int held = m_Converter->m_iHeldRows;
        const size_t bpl = size_t(want.bytesPerLine);
        for (int e = held > 0 ? want.extendedRows - held : 0; e < want.extendedRows; ++e) {
            const size_t slot = size_t(held > 0 ? e % held : e);
            ASSERT_EQ(std::memcmp(m_Converter->m_pConvBuf + slot * bpl, want.converted.data() + size_t(e) * bpl, bpl),
                      0)
                << "converted image, extended row " << e;
        }
        ASSERT_EQ(size_t(p->ClaimedBytes()), want.printBuffer.size());
        size_t firstDiff = 0;
        while (firstDiff < want.printBuffer.size() && p->PrintBuffer()[firstDiff] == want.printBuffer[firstDiff])
            ++firstDiff;
        EXPECT_EQ(firstDiff, want.printBuffer.size()) << "print buffer differs at byte " << firstDiff;

        // Record 161 as the device client sends it for the reference's page.
        ASSERT_TRUE(pollUntil([&] { return printRequests().size() == 1; }));
        const QByteArray sent = printRequests().first();
        const PrintBufferRequest e = {buf, p->Mode().m_dpi_mode, p->Mode().m_nozzle_mode, want.lastRemain,
                                      p->Mode().m_direction_mode, qint32(p->Header().CopyCount),
                                      qint32(p->Header().Height), want.swathCount, p->Mode().m_multipass_num,
                                      p->Mode().m_seamless_val};
        m_Peer.clearRecords();
        g_PwmIoWorker.encpwm_SendPrintBuffer(e);
        ASSERT_TRUE(pollUntil([&] { return printRequests().size() == 1; }));
        EXPECT_EQ(sent.toHex(), printRequests().first().toHex());
    }

    std::unique_ptr<CImagePrintThread> m_Converter;
};

TEST_F(PagePipelineReferenceTest, EveryModeMatchesTheReferenceByteForByte)
{
    quint32 seed = 1;
    for (const Case &c : kCases)
        check(c, seed++, c.golden);
}

TEST_F(PagePipelineReferenceTest, WorkBuffersHeldAsARingOfRowsGiveTheSameBytes)
{
    // The fewest rows the stream can work with: a row is laid out only once
    // the swath whose row had its slot is written, and no page stalls.
    // Both passes, the jitter, the shifts, pass sharing, one way, both
    // resolutions and the wide overlap, the folded last step.
    m_Converter->m_RingBytes = 1;
    int ringed = 0;
    for (const size_t k : {0, 3, 5, 6, 9, 11, 15, 17}) {
        const Case &c = kCases[k];
        check(c, quint32(k + 1), c.golden);
        const int held = m_Converter->m_iHeldRows;
        if (held > 0) {
            ++ringed;
            EXPECT_LT(held, m_Converter->m_iExtendedRows) << c.name;
        }
    }
    EXPECT_GT(ringed, 0);
}

TEST_F(PagePipelineReferenceTest, PagesOfEqualRowsAndRunsMatchTheReference)
{
    // The server converts and prepares a row equal to the row above, and a
    // run of equal pixels, once.
    const Case cases[] = {
        // name                dpi q  P  flt jit shf pen ord v2 dir  W    H    golden
        {"flat normal300 int",  0, 2, 31, 0, 0, 0, 4, 1, 0, 0, 96, 700, "9547c57808aadeae"},
        {"flat draft300 int jitter", 0, 1, 31, 0, 10, 0, 4, 1, 0, 0, 96, 500, "f631073884fe0223"},
        {"flat high300 float",  0, 4, 31, 1, 0, 0, 4, 1, 1, 0, 80, 400, "ace1a49d941241a2"},
        {"flat shift int",      0, 2, 31, 0, 0, 2, 0, 3, 0, 0, 64, 600, "5046215a3d55a85f"},
        {"flat normal600 int",  1, 2, 31, 0, 0, 0, 4, 1, 0, 0, 120, 1100, "6c888698ba330b10"},
        {"flat high600 int",    1, 4, 31, 0, 0, 0, 4, 1, 1, 0, 90, 900, "a0b0bdc4ba1b9f32"},
    };
    quint32 seed = 100;
    for (const Case &c : cases)
        check(c, seed++, c.golden, FlatImage);
    block()->qa.lcms_mode = 0;
    check(cases[0], seed++, "493bceb32322037d", FlatImage);
}

TEST_F(PagePipelineReferenceTest, WithoutColourConversionAndInTheOlderColourMode)
{
    block()->qa.lcms_mode = 0;
    check(kCases[2], 50, "5c11ba38cdbf513d");
    check(kCases[12], 51, "ec70c24332e257e3");
    block()->qa.lcms_mode = 3;
    block()->qa.qa[QA_OLD_COLOUR_MODE] = 1;
    check(kCases[6], 52, "18fd947f1637b065");
}

}  // namespace
