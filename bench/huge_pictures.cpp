// huge_pictures - the memory and the time each path takes for pictures far
// larger than the printer prints: refused with a message, or fitted, in
// bounded memory and at once.
//
// Makes its files under a temporary root (or --files, kept for a second run):
// a 50000 x 50000 PNG of a few MB, a 20000 x 20000 PNG, an 8000 x 12000 JPEG
// photo, a PDF of one 16 x 24 in page, a TIFF whose first page is 20000 x
// 20000 (a small page behind it), and the largest JPEG page the printer
// takes. Then for each file:
//  - pagesend: sends it to printcored (mechsim behind it) on port 9100; its
//    peak resident memory (wait4) above the peak of a run that only starts
//    (--help), its time to exit, its exit status and its message;
//  - printcored: its resident memory (the driver's print memory left out,
//    as bench_rig.h says) sampled from before pagesend starts until 3 s
//    after it ends, the highest above what it held before;
//  - panel: appTavolin's image print screen's load in a process of its own
//    (the picture read fitted to the print's width, a PDF page rendered as
//    the screen renders it, a TIFF through the page chooser, then the
//    picture for print with its boxes answered): the peak resident memory
//    above what the process held before (VmHWM, reset first), the time to
//    the box or the picture;
//  - preview: the file explorer's preview of the same file, the same way.
// It prints a table: file, path, result and message, time, peak memory above
// idle, and whether the path kept under 300 MB and 5 s. Exit status 0 when
// every row passes.
//
// The ports are fixed: run it in a network namespace of its own,
//   build/tests/support/netns_run build/bench/huge_pictures
// Never run by the tests: its figures depend on the machine. --pagesend,
// --printcored and --panel-bench measure another build's programs.
#include "cpdfloading.h"
#include "huge_picture_files.h"
#include "picture_loader.h"
#include "tavo_path.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef MECHSIM_PATH
#error "MECHSIM_PATH names the simulator"
#endif
#ifndef PRINTCORED_PATH
#error "PRINTCORED_PATH names the print server"
#endif
#ifndef PAGESEND_PATH
#error "PAGESEND_PATH names the page sender"
#endif

#include "bench_rig.h"

namespace {

using benchrig::fileHolds;
using benchrig::launch;
using benchrig::residentKb;
using benchrig::stop;
using benchrig::waitFor;

using Clock = std::chrono::steady_clock;

constexpr double kMemoryGoalMb = 300.0;
constexpr double kTimeGoalS = 5.0;
// No process of the bench may take the machine's memory: above this much
// address space an allocation fails (and the row with it).
constexpr rlim_t kAddressSpaceCap = rlim_t(6) << 30;
const char kDownload[] = "/home/root/download/";

struct CHugeFile {
    const char* name;
    const char* kind;
};

const CHugeFile kFiles[] = {
    {"png50000.png", "PNG 50000 x 50000"},
    {"png20000.png", "PNG 20000 x 20000"},
    {"photo8000.jpg", "JPEG 8000 x 12000"},
    {"poster.pdf", "PDF 16 x 24 in"},
    {"pages.tif", "TIFF 20000 x 20000 + 1"},
    {"largest.jpg", "JPEG 6000 x 7400"},
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void CapAddressSpace()
{
    const rlimit cap = {kAddressSpaceCap, kAddressSpaceCap};
    ::setrlimit(RLIMIT_AS, &cap);
}

// ---- the files ----------------------------------------------------------------

QImage Photo(const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(40, 110, 200));
    sky.setColorAt(1, QColor(240, 200, 120));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(200, 40, 60));
    p.drawEllipse(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 3));
    return image;
}

bool WritePoster(const QString& file)
{
    QPdfWriter pdf(file);
    pdf.setPageSize(QPageSize(QSizeF(16, 24), QPageSize::Inch));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(72);
    QPainter p(&pdf);
    QLinearGradient ramp(0, 0, 16 * 72, 24 * 72);
    ramp.setColorAt(0, QColor(250, 220, 40));
    ramp.setColorAt(1, QColor(30, 60, 160));
    p.fillRect(QRect(0, 0, 16 * 72, 24 * 72), ramp);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 120));
    p.drawText(QRect(0, 0, 16 * 72, 24 * 72), Qt::AlignCenter, QStringLiteral("SALE"));
    return p.end();
}

// Makes the files that are not there yet; each in a process of its own, so
// that the photos' pixels are given back before anything is measured.
bool MakeFiles(const QString& dir)
{
    for (const CHugeFile& f : kFiles) {
        const QString file = dir + "/" + f.name;
        if (QFile::exists(file))
            continue;
        const pid_t pid = ::fork();
        if (pid == 0) {
            CapAddressSpace();
            const QString name = QString::fromLatin1(f.name);
            bool ok = false;
            if (name == "png50000.png")
                ok = WriteRampPng(file + ".part", QSize(50000, 50000));
            else if (name == "png20000.png")
                ok = WriteRampPng(file + ".part", QSize(20000, 20000));
            else if (name == "photo8000.jpg")
                ok = Photo(QSize(8000, 12000)).save(file + ".part", "jpg", 85);
            else if (name == "largest.jpg")
                ok = Photo(QSize(6000, 7400)).save(file + ".part", "jpg", 85);
            else if (name == "poster.pdf")
                ok = WritePoster(file + ".part");
            else if (name == "pages.tif")
                ok = WriteStripTiff(file + ".part", {{QSize(20000, 20000), QColor(30, 140, 90)},
                                                     {QSize(600, 400), QColor(200, 30, 30)}});
            ::_exit(ok && QFile::rename(file + ".part", file) ? 0 : 1);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "huge_pictures: cannot make %s\n", qPrintable(file));
            return false;
        }
        std::printf("huge_pictures: made %s (%.1f MB)\n", f.name, QFileInfo(file).size() / 1048576.0);
        std::fflush(stdout);
    }
    return true;
}

// ---- a row of the table -------------------------------------------------------

struct CRow {
    int order = 0;   // the file's place in kFiles
    QString file;
    QString path;
    QString result;
    double seconds = -1;
    double peakMb = -1;
    // The time is judged on the panel, which must not freeze, and on a
    // refusal; a page that prints takes the time its sending takes.
    bool timed = true;
    bool measured() const { return seconds >= 0 && peakMb >= 0; }
    bool pass() const { return measured() && (!timed || seconds < kTimeGoalS) && peakMb < kMemoryGoalMb; }
};

QString OneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1String(" / "));
    return text.simplified();
}

// ---- the panel's load, in the child --------------------------------------------

// appTavolin's image print screen: the picture fitted to the print's width
// (300 dpi), a PDF's first page rendered at 300 dpi fitted to it, a TIFF of
// several pages through the chooser; then the picture for print. The
// explorer's preview: the picture, a PDF page at 72 dpi and a TIFF's first
// page, each read at most as wide as the preview (its label in
// fileexplorer.ui).
constexpr int kPreviewWidth = 241;
int PanelChild(const QString& logical, bool preview)
{
    CapAddressSpace();
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Every box and the chooser are answered as soon as they show; the time
    // is the first one's.
    QString said;
    Clock::time_point start;
    Clock::time_point firstBox;
    bool boxed = false;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        if (!boxed) {
            boxed = true;
            firstBox = Clock::now();
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            said += (said.isEmpty() ? "" : " | ") + (box->informativeText().isEmpty() ? box->text() : box->informativeText());
        else
            said += (said.isEmpty() ? "" : " | ") + QStringLiteral("(page chooser)");
        modal->close();
    });
    answer.start();

    long idleKb = -1;
    QString result;
    QTimer::singleShot(0, [&] {
        // What the process holds now is its idle; the high-water mark
        // starts again from it.
        if (clear.open(QIODevice::WriteOnly)) {
            clear.write("5");
            clear.close();
        }
        idleKb = StatusKb("VmRSS:");
        start = Clock::now();
        QImage picture;
        if (preview) {
            const PdfPageReader readPdf = [](const QString& pdf) {
                const CPdfRenderLines none = {nullptr, nullptr, nullptr, nullptr};
                QImage page;
                if (RenderPdfFirstPage(pdf, 72, "huge_pictures", none, nullptr, kPreviewWidth))
                    page.load(tavo::path(QStringLiteral(PDF_PREVIEW_FILE)));
                return page;
            };
            picture = LoadPictureByType(logical, readPdf, TIFF_FIRST_PAGE, nullptr, kPreviewWidth);
            result = picture.isNull() ? QStringLiteral("no preview")
                                      : QStringLiteral("preview %1 x %2").arg(picture.width()).arg(picture.height());
        } else {
            const int maxWidth = PrintWidthDots(0);
            const PdfPageReader readPdf = [maxWidth](const QString& pdf) {
                const CPdfRenderLines none = {nullptr, nullptr, nullptr, nullptr};
                QImage page;
                if (RenderPdfFirstPage(pdf, 300, "huge_pictures", none, nullptr, maxWidth))
                    page.load(tavo::path(QStringLiteral(PDF_PREVIEW_FILE)));
                return page;
            };
            PictureNotice notice;
            const QImage read = LoadPictureByType(logical, readPdf, TIFF_CHOOSE_PAGE, nullptr, maxWidth, &notice);
            picture = PictureForPrint(read, logical, notice);
            result = picture.isNull() ? QStringLiteral("refused")
                                      : QStringLiteral("print %1 x %2").arg(picture.width()).arg(picture.height());
        }
        QApplication::quit();
    });
    QApplication::exec();
    const Clock::time_point end = Clock::now();
    const long peakKb = StatusKb("VmHWM:");
    const double ms = Ms((boxed ? firstBox : end) - start);
    std::printf("ROW\t%s\t%.0f\t%ld\n", qPrintable(OneLine(result + (said.isEmpty() ? "" : ": " + said))), ms,
                peakKb - idleKb);
    return 0;
}

// Runs this program's panel load of `logical` under `root` in a child.
CRow PanelRow(const std::string& program, const QString& root, const CHugeFile& f, bool preview)
{
    CRow row;
    row.order = int(&f - kFiles);
    row.file = QString::fromLatin1(f.kind);
    row.path = preview ? QStringLiteral("panel preview") : QStringLiteral("panel print");
    const QString out = root + "/panel.out";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TAVOLIN_ROOT", QFile::encodeName(root).constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int o = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(QFile::encodeName(root + "/panel.err").constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        const std::string logical = std::string(kDownload) + f.name;
        ::execl(program.c_str(), program.c_str(), preview ? "--panel-preview" : "--panel-print", logical.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    QFile o(out);
    const QByteArray text = o.open(QIODevice::ReadOnly) ? o.readAll() : QByteArray();
    const int at = text.indexOf("ROW\t");
    if (at < 0 || !WIFEXITED(status)) {
        row.result = WIFSIGNALED(status) ? QStringLiteral("crashed (signal %1)").arg(WTERMSIG(status))
                                         : QStringLiteral("no result (exit %1)").arg(WEXITSTATUS(status));
        return row;
    }
    const QList<QByteArray> fields = text.mid(at).split('\n').first().split('\t');
    row.result = QString::fromUtf8(fields.value(1));
    row.seconds = fields.value(2).toDouble() / 1000.0;
    row.peakMb = fields.value(3).toDouble() / 1024.0;
    return row;
}

// ---- pagesend and printcored ----------------------------------------------------

struct CSent {
    int status = -1;
    double seconds = -1;
    long peakKb = -1;
    QString said;
};

CSent RunPagesend(const std::string& pagesend, const std::vector<std::string>& args, const QString& root)
{
    CSent sent;
    const QString err = root + "/pagesend.err";
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        CapAddressSpace();
        const int e = ::open(QFile::encodeName(err).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(e, 2);
        ::dup2(e, 1);
        std::vector<char*> argv = {const_cast<char*>(pagesend.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(pagesend.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        sent.seconds = Ms(Clock::now() - start) / 1000.0;
        sent.peakKb = usage.ru_maxrss;
        sent.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    QFile e(err);
    if (e.open(QIODevice::ReadOnly)) {
        // Qt's note about the run-time directory is not pagesend's.
        for (const QString& line : QString::fromLocal8Bit(e.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1String("QStandardPaths:")))
                sent.said += (sent.said.isEmpty() ? "" : " / ") + line.simplified();
        }
    }
    return sent;
}

// The highest resident memory of `pid` while it is sampled.
class CSampler
{
public:
    explicit CSampler(pid_t pid) : m_pid(pid), m_thread([this] {
        while (!m_stop.load()) {
            m_peak = std::max(m_peak.load(), residentKb(m_pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }) {}
    long stop()
    {
        m_stop = true;
        m_thread.join();
        return m_peak;
    }

private:
    pid_t m_pid;
    std::atomic<long> m_peak{-1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv)
{
    // The panel's load of one file, in a process of its own.
    if (argc == 3 && (qstrcmp(argv[1], "--panel-print") == 0 || qstrcmp(argv[1], "--panel-preview") == 0)) {
        QApplication app(argc, argv);
        return PanelChild(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[1], "--panel-preview") == 0);
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Memory and time of every path for huge pictures."));
    parser.addHelpOption();
    const QCommandLineOption filesOpt(QStringLiteral("files"),
                                      QStringLiteral("Where the files are made and kept (default: the run's root)."),
                                      QStringLiteral("dir"));
    const QCommandLineOption pagesendOpt(QStringLiteral("pagesend"), QStringLiteral("The page sender."),
                                         QStringLiteral("path"), QStringLiteral(PAGESEND_PATH));
    const QCommandLineOption serverOpt(QStringLiteral("printcored"), QStringLiteral("The print server."),
                                       QStringLiteral("path"), QStringLiteral(PRINTCORED_PATH));
    const QCommandLineOption panelOpt(QStringLiteral("panel-bench"),
                                      QStringLiteral("This program of another build, for the panel's rows."),
                                      QStringLiteral("path"), QCoreApplication::applicationFilePath());
    parser.addOptions({filesOpt, pagesendOpt, serverOpt, panelOpt});
    parser.process(app);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString root = dir.path();
    for (const char* sub : {"/opt/prj", "/tmp", "/home/root/download"})
        QDir().mkpath(root + sub);
    const QString files = parser.isSet(filesOpt) ? parser.value(filesOpt) : root + "/files";
    QDir().mkpath(files);
    if (!MakeFiles(files))
        return 1;
    for (const CHugeFile& f : kFiles)
        QFile::link(QFileInfo(files + "/" + f.name).absoluteFilePath(), root + kDownload + f.name);

    std::vector<CRow> rows;
    // The panel first: nothing else runs meanwhile.
    const std::string panel = parser.value(panelOpt).toStdString();
    for (const CHugeFile& f : kFiles) {
        rows.push_back(PanelRow(panel, root, f, false));
        rows.push_back(PanelRow(panel, root, f, true));
    }

    const pid_t sim = launch(MECHSIM_PATH, {"--media", "continuous width 110 left 920"}, root,
                             QStringLiteral("mechsim"));
    if (!waitFor([&] { return fileHolds(root + "/mechsim.out", "mechsim: serving "); }, 60)) {
        std::fprintf(stderr, "huge_pictures: mechsim did not start (see %s)\n", qPrintable(root));
        stop(sim);
        return 1;
    }
    const pid_t server = launch(parser.value(serverOpt).toStdString(), {}, root, QStringLiteral("printcored"));
    if (!waitFor([&] { return fileHolds(root + "/printcored.err", "INIT SEQUENCE START"); }, 120)) {
        std::fprintf(stderr, "huge_pictures: printcored did not start\n");
        stop(server);
        stop(sim);
        return 1;
    }
    // Start-up's warming of the first page's buffers runs on.
    std::this_thread::sleep_for(std::chrono::seconds(5));

    const std::string pagesend = parser.value(pagesendOpt).toStdString();
    const CSent idle = RunPagesend(pagesend, {"--help"}, root);
    for (const CHugeFile& f : kFiles) {
        const long before = residentKb(server);
        CSampler sampler(server);
        const CSent sent = RunPagesend(pagesend, {"--timeout", "60", (files + "/" + f.name).toStdString()}, root);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const long peak = sampler.stop();
        CRow row;
        row.order = int(&f - kFiles);
        row.file = QString::fromLatin1(f.kind);
        row.path = QStringLiteral("pagesend");
        row.result = QStringLiteral("exit %1: %2").arg(sent.status).arg(sent.said);
        row.seconds = sent.seconds;
        row.timed = sent.status != 0;
        row.peakMb = sent.peakKb >= 0 && idle.peakKb >= 0 ? (sent.peakKb - idle.peakKb) / 1024.0 : -1;
        rows.push_back(row);
        CRow core;
        core.order = row.order;
        core.file = row.file;
        core.path = QStringLiteral("printcored");
        core.result = sent.status == 0 ? QStringLiteral("took the page") : QStringLiteral("nothing came");
        core.seconds = sent.seconds;
        core.timed = false;
        core.peakMb = before >= 0 && peak >= 0 ? std::max(0L, peak - before) / 1024.0 : -1;
        rows.push_back(core);
    }
    stop(server);
    stop(sim);

    std::printf("\n%-24s %-14s %8s %10s  %-4s  %s\n", "file", "path", "time s", "peak MB", "goal", "result");
    bool all = true;
    std::stable_sort(rows.begin(), rows.end(), [](const CRow& a, const CRow& b) { return a.order < b.order; });
    for (const CRow& r : rows) {
        all = all && r.pass();
        std::printf("%-24s %-14s %8.2f %10.1f  %-4s  %s\n", qPrintable(r.file), qPrintable(r.path), r.seconds,
                    r.peakMb, r.pass() ? "pass" : "FAIL", qPrintable(r.result.left(300)));
    }
    std::printf("(goal: under %.0f MB above idle, and under %.0f s on the panel and for a refusal; "
                "pagesend's idle peak %.1f MB)\n", kMemoryGoalMb, kTimeGoalS, idle.peakKb / 1024.0);
    return all ? 0 : 2;
}
