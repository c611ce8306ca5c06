// page_pipeline - how long the page pipeline takes for a full 600 dpi page,
// measured against the one thing it cannot do without: the colour transform
// of the page.
//
//   a: one cmsDoTransformLineStride of the whole page on one thread, with the
//      transform the pipeline makes for it;
//   b: StartConvert of the page, until it returns (every swath written and
//      the page marked converted).
//
// Each is taken best of 5 for the standard page (quality 2, float pass), for
// quality 4 (overlap 228, about three times the rows) and for the per-pixel
// pass. The page is 2504 x 3600 RGB with smooth gradients and noise, no two
// neighbouring pixels equal: Little CMS keeps the last pixel's result, so a
// flat page would transform several times faster and flatter the ratio.
//
//   page_pipeline [--check] [Google Benchmark options]
// --check exits 1 when the standard page's b/a is above its bar (1.5) or
// quality 4's above its own (2.0); the bars are meant for a run pinned to two
// cores (taskset -c 0,1), where threads alone cannot meet them.
#include "image_print_thread.h"
#include "page_pipeline_qa.h"
#include "page_settings.h"
#include "print_thread.h"
#include "protocol.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "tavo_path.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <sched.h>
#include <sys/mman.h>
#include <time.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const int kWidth = 2504;
const int kHeight = 3600;
const double kBar = 1.5;
const double kBarQuality4 = 2.0;
const quint32 kCmaAddr = 0x20000000u;

struct Scenario {
    const char *name;
    quint32 quality;
    int floatPass;
    const char *outputProfile;
};
const Scenario kStandard = {"standard", 2, 1, "tavo_plain_normal.icm"};
const Scenario kQuality4 = {"quality 4", 4, 1, "tavo_plain_high.icm"};
const Scenario kPerPixel = {"per-pixel pass", 2, 0, "tavo_plain_normal.icm"};

// Best seconds of each measurement, by name.
std::map<std::string, double> g_Best;

void Record(const std::string &key, double seconds)
{
    auto it = g_Best.find(key);
    if (it == g_Best.end() || seconds < it->second)
        g_Best[key] = seconds;
}

// Gradients over the page with noise on top; every pixel differs from its
// left and upper neighbour.
std::vector<quint8> MakePage()
{
    std::mt19937 rng(20261212);
    const size_t bpl = size_t(kWidth) * 3;
    std::vector<quint8> px(bpl * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        quint8 *row = &px[size_t(y) * bpl];
        for (int x = 0; x < kWidth; ++x) {
            const int base[3] = {255 * x / kWidth, 255 * y / kHeight, 255 - 255 * (x + y) / (kWidth + kHeight)};
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = quint8(std::clamp(base[c] + int(rng() % 25) - 12, 0, 255));
            for (;;) {
                const bool sameLeft = x > 0 && std::memcmp(row + 3 * x, row + 3 * (x - 1), 3) == 0;
                const bool sameUp = y > 0 && std::memcmp(row + 3 * x, row + 3 * x - bpl, 3) == 0;
                if (!sameLeft && !sameUp)
                    break;
                row[3 * x] = quint8(row[3 * x] + 1);
            }
        }
    }
    return px;
}

// The driver's side as the pipeline sees it: a block and a print area in
// memory, our profiles in a temporary root, the QA values of the page.
class Printer
{
public:
    Printer()
    {
        qputenv("TAVOLIN_ROOT", QFile::encodeName(m_Root.path()));
        const QString icc = m_Root.path() + "/home/root/icc/default";
        QDir().mkpath(icc);
        const QDir source(QStringLiteral(TAVOLIN_ICC_DIR));
        for (const QString &f : source.entryList(QDir::Files))
            QFile::copy(source.filePath(f), icc + "/" + f);

        void *region = mmap(nullptr, PI_REGION_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_pRegion = static_cast<quint8 *>(region == MAP_FAILED ? nullptr : region);
        printer_info *b = reinterpret_cast<printer_info *>(m_pRegion);
        b->cma_size = PI_REGION_SIZE;
        b->cma_addr = kCmaAddr;
        for (int i = 0; i < PI_BUFFER_SLOTS; ++i)
            b->buf_info[i].buf = kCmaAddr + quint32(i) * PI_BUFFER_STRIDE + PI_PRINT_AREA_OFFSET;
        b->status.state = PRT_READY;
        b->qa.lcms_mode = 3;
        b->qa.qa[QA_FLOAT_DIFFUSION] = 1;
        b->qa.seamless_val = 31;
        b->qa.diffMode = 1;
        b->qa.fhuMoveStep = 529;
        b->pen.param1 = 1;
        b->pen.param2 = 4;
        delete g_SharedPrinterInfo;
        g_SharedPrinterInfo = new CSharedPrinterInfo(b, m_pRegion + PI_PRINT_AREA_OFFSET);
        g_AppConfig = settings_app();
        g_AppConfig.m_iInputDpi = 1;
        m_Pixels = MakePage();
    }
    ~Printer() { qunsetenv("TAVOLIN_ROOT"); }

    printer_info *block() const { return g_SharedPrinterInfo->m_pPrinter; }

    // A page with its print buffer claimed; every earlier page counts as printed.
    std::unique_ptr<CPageSettings> page(const Scenario &s)
    {
        block()->qa.qa[QA_FLOAT_DIFFUSION] = quint8(s.floatPass);
        block()->status.print_selected = 0;
        _ImagePrintHeader_ h;
        std::memset(&h, 0, sizeof(h));
        h.HeaderSize = IMAGE_HEADER_SIZE;
        h.Width = kWidth;
        h.Height = kHeight;
        h.Size = quint32(ImageRowBytes(kWidth) * kHeight);
        h.CopyCount = 1;
        h.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
        h.PrintQuality = s.quality;
        h.PaperKinds = 1;
        return std::unique_ptr<CPageSettings>(new CPageSettings(m_Pixels.data(), h, true, true));
    }

    const std::vector<quint8> &pixels() const { return m_Pixels; }
    QString profile(const char *name) const { return m_Root.path() + "/home/root/icc/default/" + name; }

private:
    QTemporaryDir m_Root;
    quint8 *m_pRegion = nullptr;
    std::vector<quint8> m_Pixels;
};

Printer *g_Printer = nullptr;
CImagePrintThread *g_Converter = nullptr;

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Transform(benchmark::State &state, Scenario s)
{
    cmsHPROFILE in = cmsOpenProfileFromFile(g_Printer->profile("tavo_inputv4.icc").toLocal8Bit().constData(), "r");
    cmsHPROFILE out = cmsOpenProfileFromFile(g_Printer->profile(s.outputProfile).toLocal8Bit().constData(), "r");
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_SATURATION,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    if (t == nullptr) {
        state.SkipWithError("no transform");
        return;
    }
    const std::vector<quint8> &src = g_Printer->pixels();
    std::vector<quint8> dst(src.size());
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        cmsDoTransformLineStride(t, src.data(), dst.data(), kWidth, kHeight, kWidth * 3, kWidth * 3, 0, 0);
        const double sec = Seconds(t0);
        benchmark::DoNotOptimize(dst.data());
        state.SetIterationTime(sec);
        Record(std::string("a ") + s.name, sec);
    }
    cmsDeleteTransform(t);
}

void BM_StartConvert(benchmark::State &state, Scenario s)
{
    for (auto _ : state) {
        std::unique_ptr<CPageSettings> page = g_Printer->page(s);
        if (page->m_prt_buf == nullptr) {
            state.SkipWithError("no print buffer");
            return;
        }
        const double cpu0 = CpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        g_Converter->StartConvert(page.get());
        const double sec = Seconds(t0);
        state.SetIterationTime(sec);
        Record(std::string("b ") + s.name, sec);
        // The processor time of all the pipeline's threads: what the page
        // costs whatever else the machine is doing.
        Record(std::string("b cpu ") + s.name, CpuSeconds() - cpu0);
    }
}

int CoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}

std::string CpuModel()
{
    std::ifstream f("/proc/cpuinfo");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

// Prints a, b and b/a of a scenario; returns b/a (0 when not measured).
double Summary(const Scenario &s)
{
    const auto a = g_Best.find(std::string("a ") + s.name);
    const auto b = g_Best.find(std::string("b ") + s.name);
    if (a == g_Best.end() || b == g_Best.end())
        return 0.0;
    const double ratio = b->second / a->second;
    const double cpu = g_Best[std::string("b cpu ") + s.name];
    std::printf("%-15s a %7.1f ms  b %7.1f ms  b/a %.2f  %.1f MP/s  (b's threads used %.1f ms of processor time)\n",
                s.name, a->second * 1e3, b->second * 1e3, ratio, double(kWidth) * kHeight / 1e6 / b->second,
                cpu * 1e3);
    return ratio;
}

void QuietLog(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type >= QtWarningMsg && !msg.startsWith(QLatin1String("[RIR]")))
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

}  // namespace

int main(int argc, char **argv)
{
    bool check = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0)
            check = true;
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    // The pipeline's page logs would drown the table.
    qInstallMessageHandler(QuietLog);

    Printer printer;
    g_Printer = &printer;
    CImagePrintThread converter;
    g_Converter = &converter;

    for (const Scenario *s : {&kStandard, &kQuality4, &kPerPixel}) {
        benchmark::RegisterBenchmark((std::string("a/") + s->name).c_str(), BM_Transform, *s)
            ->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("b/") + s->name).c_str(), BM_StartConvert, *s)
            ->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nbest of 5, %d cores usable (%s)\n", CoreCount(), CpuModel().c_str());
    const double ratio = Summary(kStandard);
    const double ratio4 = Summary(kQuality4);
    Summary(kPerPixel);
    if (!check)
        return 0;
    struct Bar {
        const char *name;
        double ratio, bar;
    } bars[] = {{kStandard.name, ratio, kBar}, {kQuality4.name, ratio4, kBarQuality4}};
    bool met = true;
    for (const Bar &b : bars) {
        if (b.ratio <= 0.0) {
            std::printf("check: %s was not measured\n", b.name);
            met = false;
            continue;
        }
        std::printf("check: %s b/a %.2f, bar %.2f: %s\n", b.name, b.ratio, b.bar, b.ratio <= b.bar ? "met" : "NOT met");
        met = met && b.ratio <= b.bar;
    }
    return met ? 0 : 1;
}
