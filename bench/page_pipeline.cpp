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
// cores (taskset -c 0,1), where threads alone cannot meet them. Every run
// reports the load average and the share of the processor time the transform
// runs asked for that they got (the scheduler's run and wait times of their
// one thread); on a busy machine (a share below 90 %, or a load average above
// the machine's CPUs) --check gives no verdict and exits 3.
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
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <random>
#include <string>
#include <vector>

namespace {

const int kWidth = 2504;
const int kHeight = 3600;
const double kBar = 1.5;
const double kBarQuality4 = 2.0;
const quint32 kCmaAddr = 0x20000000u;
// Below this share of the processor time they asked for, the run's threads
// waited for other programs: the figures say more about the machine.
const double kMinCpuShare = 0.90;
const int kExitBusy = 3;

const char kUsage[] =
    "usage: page_pipeline [--check] [--help] [Google Benchmark options]\n"
    "Times the page pipeline (b: StartConvert of a 2504 x 3600 page) against one colour\n"
    "transform of the page (a), for the standard page, quality 4 and the per-pixel pass,\n"
    "and reports the load average and the CPU share the run had.\n"
    "  --check   a verdict on the bars: the standard page's b/a at most 1.5, quality 4's\n"
    "            at most 2.0, meant for a run pinned to two cores (taskset -c 0,1).\n"
    "            Exit 0 met, 1 not met, 3 no verdict: the machine was busy (the transform\n"
    "            runs got less than 90 % of the CPU time they asked for, or the load\n"
    "            average was above the number of CPUs).\n"
    "  --help    this text, then Google Benchmark's own options.\n";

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

// The scheduler's account of the calling thread: nanoseconds it ran and
// nanoseconds it was runnable but waited for a CPU; false when unknown.
bool ThreadSchedTimes(double *run, double *wait)
{
    std::ifstream f("/proc/thread-self/schedstat");
    return bool(f >> *run >> *wait);
}

// What the transform runs (a, one thread, nothing else of ours running) got
// of the CPU: the share of the time they wanted that they ran. Other
// programs on the run's CPUs show here; the pipeline's own threads, which
// may outnumber the CPUs, do not.
struct CpuShare {
    double run = 0, wait = 0;
    bool known = true;
    double share() const { return known && run + wait > 0 ? run / (run + wait) : -1.0; }
};
CpuShare g_TransformShare;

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
        double run0 = 0, wait0 = 0, run1 = 0, wait1 = 0;
        const bool known = ThreadSchedTimes(&run0, &wait0);
        const auto t0 = std::chrono::steady_clock::now();
        cmsDoTransformLineStride(t, src.data(), dst.data(), kWidth, kHeight, kWidth * 3, kWidth * 3, 0, 0);
        const double sec = Seconds(t0);
        if (known && ThreadSchedTimes(&run1, &wait1)) {
            g_TransformShare.run += run1 - run0;
            g_TransformShare.wait += wait1 - wait0;
        } else {
            g_TransformShare.known = false;
        }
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
        if (page->PrintBuffer() == nullptr) {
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

// The scheduler's account of all of this process's threads, by thread:
// nanoseconds run and nanoseconds waited for a CPU.
std::map<std::string, std::pair<double, double>> ProcessSchedTimes()
{
    std::map<std::string, std::pair<double, double>> threads;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream f(("/proc/self/task/" + tid + "/schedstat").toStdString());
        double run = 0, wait = 0;
        if (f >> run >> wait)
            threads[tid.toStdString()] = {run, wait};
    }
    return threads;
}

// The share of the CPU time the threads wanted between two readings that they
// got (threads started in between count from 0); -1 when unknown.
double ProcessShare(const std::map<std::string, std::pair<double, double>> &before,
                    const std::map<std::string, std::pair<double, double>> &after)
{
    double run = 0, wait = 0;
    for (const auto &[tid, times] : after) {
        const auto was = before.find(tid);
        run += times.first - (was == before.end() ? 0.0 : was->second.first);
        wait += times.second - (was == before.end() ? 0.0 : was->second.second);
    }
    return before.empty() || run + wait <= 0 ? -1.0 : run / (run + wait);
}

// The three load averages, as /proc/loadavg gives them.
struct LoadAverage {
    double one = -1, five = -1, fifteen = -1;
    std::string text() const
    {
        char line[64];
        std::snprintf(line, sizeof line, "%.2f %.2f %.2f", one, five, fifteen);
        return one < 0 ? std::string("unknown") : std::string(line);
    }
};

LoadAverage ReadLoadAverage()
{
    LoadAverage l;
    std::ifstream f("/proc/loadavg");
    if (!(f >> l.one >> l.five >> l.fifteen))
        l = LoadAverage();
    return l;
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
        // Ours first; Google Benchmark prints its own options and exits.
        if (i > 0 && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) {
            std::fputs(kUsage, stdout);
            std::fputs("\nGoogle Benchmark options:\n", stdout);
            std::fflush(stdout);
        }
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
    const LoadAverage loadBefore = ReadLoadAverage();
    const auto schedBefore = ProcessSchedTimes();
    benchmark::RunSpecifiedBenchmarks();
    const double runShare = ProcessShare(schedBefore, ProcessSchedTimes());
    const LoadAverage loadAfter = ReadLoadAverage();
    benchmark::Shutdown();

    std::printf("\nbest of 5, %d cores usable (%s)\n", CoreCount(), CpuModel().c_str());
    const double share = g_TransformShare.share();
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("machine: load average %s before the run, %s after it (%ld CPUs)\n", loadBefore.text().c_str(),
                loadAfter.text().c_str(), cpus);
    if (runShare >= 0)
        std::printf("machine: the run's threads had %.0f %% of the CPU time they asked for (the pipeline's own "
                    "threads queue for the usable cores too)\n",
                    runShare * 100.0);
    if (share < 0)
        std::printf("machine: the CPU share the run had is unknown (no /proc/thread-self/schedstat)\n");
    else
        std::printf("machine: the transform runs had %.0f %% of the CPU time they asked for (%.2f s waiting for a "
                    "CPU other programs held)\n",
                    share * 100.0, g_TransformShare.wait / 1e9);
    const double ratio = Summary(kStandard);
    const double ratio4 = Summary(kQuality4);
    Summary(kPerPixel);
    if (!check)
        return 0;
    std::ostringstream busy;
    if (share >= 0 && share < kMinCpuShare)
        busy << "the transform runs had " << int(share * 100.0 + 0.5) << " % of the CPU time they asked for (at least "
             << int(kMinCpuShare * 100.0) << " % wanted)";
    const double load = std::max(loadBefore.one, loadAfter.one);
    if (cpus > 0 && load > double(cpus))
        busy << (busy.tellp() > 0 ? "; " : "") << "the load average was " << load << " on " << cpus << " CPUs";
    if (busy.tellp() > 0) {
        std::printf("check: no verdict, the machine was busy: %s; run it again on a quiet machine\n",
                    busy.str().c_str());
        return kExitBusy;
    }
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
