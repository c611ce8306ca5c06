// The printer over a long run: pages one after another over port 9100 with
// mechsim unpaced, while panels poll port 9999 the whole time. Every page
// comes out, the page counter and the pen's drops add up, and the memory and
// open descriptors of both programs level off.
//
// TAVOLIN_SOAK_PAGES sets the number of pages (500 for the long run); without
// it the test is skipped, so that a plain ctest run leaves it out. The
// figures are printed at the end.
#include "printer_rig.h"
#include "wire_client.h"

#include <QImage>
#include <QPainter>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <thread>

namespace {

struct Usage {
    long rssKb = 0;
    int fds = 0;
};

Usage usageOf(pid_t pid)
{
    Usage u;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmRSS:") == 0)
            u.rssKb = std::atol(line.c_str() + 6);
    if (DIR *dir = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (const dirent *e = ::readdir(dir))
            u.fds += e->d_name[0] != '.';
        ::closedir(dir);
    }
    return u;
}

// Sum of the drop units per ink that the driver counted for each page.
void countedDrops(const std::string &log, long long sum[3], int *pages)
{
    const std::string tag = "[PWM]IMG DROP";
    *pages = 0;
    sum[0] = sum[1] = sum[2] = 0;
    for (size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) {
        long long c, m, y;
        if (std::sscanf(log.c_str() + at, "[PWM]IMG DROP C %lldd, M %lldd Y %lldd", &c, &m, &y) == 3) {
            sum[0] += c;
            sum[1] += m;
            sum[2] += y;
            ++*pages;
        }
    }
}

bool penDrops(CPrinterRig &rig, long long out[3])
{
    const std::string pen = rig.control("get pen-drops");
    return std::sscanf(pen.c_str(), "ok cyan=%lld magenta=%lld yellow=%lld", &out[0], &out[1],
                       &out[2]) == 3;
}

TEST(Soak, ManyPagesWithPanelsPollingAllComeOutAndNothingGrows)
{
    const char *env = std::getenv("TAVOLIN_SOAK_PAGES");
    if (!env)
        GTEST_SKIP() << "TAVOLIN_SOAK_PAGES is not set";
    const int pages = std::max(4, std::atoi(env));
    CPrinterRig::Options options;
    options.speed.clear();
    CPrinterRig rig(options);
    ASSERT_TRUE(rig.start()) << rig.why();
    // A label as a shop prints it: a frame, a bar code and a small
    // coloured mark on white. The sample page's full colour patches would
    // empty the pen's ink gauge after about 300 pages.
    const std::string label = rig.tmpDir() + "/label.png";
    {
        QImage image(1200, 600, QImage::Format_RGB888);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 8));
        painter.drawRect(20, 20, 1160, 560);
        for (int bar = 0; bar < 40; ++bar)    // a bar code
            painter.fillRect(80 + bar * 18, 80, 4 + (bar * 7) % 9, 200, Qt::black);
        painter.fillRect(1000, 400, 120, 120, QColor(0, 160, 220));
        painter.end();
        ASSERT_TRUE(image.save(QString::fromStdString(label)));
    }
    const size_t before = rig.pieces().size();
    const uint32_t printed = rig.block()->status.printed_pages;
    long long fired0[3];
    ASSERT_TRUE(penDrops(rig, fired0));

    // panels asking for the status and the job status all along, one after
    // another: the printer serves the panel that connected last
    std::atomic<bool> done{false};
    std::atomic<long> polls{0}, pollFailures{0};
    std::vector<std::thread> panels;
    // a failed assertion leaves the test with the panels stopped, so that
    // the rig still ends its programs
    struct Join {
        std::atomic<bool> &done;
        std::vector<std::thread> &threads;
        ~Join()
        {
            done = true;
            for (std::thread &t : threads)
                if (t.joinable())
                    t.join();
        }
    } join{done, panels};
    for (int n = 0; n < 1; ++n)
        panels.emplace_back([&] {
            while (!done) {
                CWireClient panel(kPanelPort, 60000);
                for (int i = 0; i < 50 && !done; ++i) {
                    _Prn_Status status;
                    _JobStatus_ job;
                    if (!panel.status(&status) || !panel.jobStatus(&job)) {
                        ++pollFailures;
                        break;
                    }
                    ++polls;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });

    const pid_t server = rig.server().pid(), sim = rig.sim().pid();
    Usage serverAt[3], simAt[3];
    int sent = 0;
    for (; sent < pages; ++sent) {
        // usage after a quarter (warmed up), half, and all of the pages
        if (sent == pages / 4 || sent == pages / 2) {
            const int k = sent == pages / 4 ? 0 : 1;
            ASSERT_TRUE(rig.waitForPieces(before + size_t(sent))) << rig.why();
            serverAt[k] = usageOf(server);
            simAt[k] = usageOf(sim);
        }
        ASSERT_EQ(rig.sendPage({label, "--timeout", "120"}), 0) << "page " << sent << rig.why();
    }
    ASSERT_TRUE(rig.waitForPieces(before + size_t(pages))) << rig.why();
    ASSERT_TRUE(pollUntil([&] { return rig.busyMask() == 0 && rig.state() == PRT_READY; }, 120000,
                          kPollStepMs))
        << rig.logs();
    serverAt[2] = usageOf(server);
    simAt[2] = usageOf(sim);
    done = true;
    for (std::thread &t : panels)
        t.join();

    EXPECT_EQ(rig.pieces().size(), before + size_t(pages));
    EXPECT_TRUE(QImage(QString::fromStdString(rig.pieces().back())).width() > 0);
    EXPECT_EQ(rig.block()->status.printed_pages, printed + uint32_t(pages));
    EXPECT_EQ(pollFailures.load(), 0);

    // every drop the driver counted left the pen, the same for every page
    long long counted[3], fired[3];
    int countedPages = 0;
    countedDrops(rig.sim().err(), counted, &countedPages);
    ASSERT_TRUE(penDrops(rig, fired));
    EXPECT_EQ(countedPages, pages);
    for (int ink = 0; ink < 3; ++ink) {
        EXPECT_EQ(fired[ink] - fired0[ink], counted[ink]) << "ink " << ink;
        EXPECT_EQ(counted[ink] % pages, 0) << "ink " << ink;
    }

    // memory and descriptors: what the second half added is small beside
    // what the programs hold (a short run only shows the figures: its
    // programs have not come to their working size yet)
    const bool levelled = pages >= 100;
    for (int p = 0; p < 2; ++p) {
        const Usage *u = p == 0 ? serverAt : simAt;
        const char *name = p == 0 ? "printcored" : "mechsim";
        std::printf("soak: %s after %d/%d/%d pages: RSS %ld/%ld/%ld kB, fds %d/%d/%d\n", name,
                    pages / 4, pages / 2, pages, u[0].rssKb, u[1].rssKb, u[2].rssKb, u[0].fds,
                    u[1].fds, u[2].fds);
        EXPECT_LE(u[2].fds, u[0].fds + 2) << name;
        if (levelled) {
            EXPECT_LE(u[2].rssKb, u[1].rssKb + u[1].rssKb / 10 + 16384) << name;
        }
    }
    std::printf("soak: %d pages, %ld panel polls, drops C %lld M %lld Y %lld\n", pages, polls.load(),
                counted[0], counted[1], counted[2]);
}

}  // namespace
