// kill_rounds - kill rounds on the whole printer: what a crash of the print
// server, a restart of the board, or both, leaves of an operation under way.
//
// Each round starts mechsim and printcored under a temporary root of its own
// (a known start), begins an operation as a panel or host begins it, kills
// printcored, mechsim or both with SIGKILL inside it, starts them again and
// reads what the printer shows. The figures of every target and point are
// printed as one Markdown table; what they count is in --help.
//
// The ports are fixed: run it in a network namespace of its own,
//   build/tests/support/netns_run build/bench/kill_rounds [--programs <build>]
// Never run by the tests (a smoke test runs one round of each kind).
#include "kill_round.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <signal.h>

#ifndef TAVOLIN_BUILD_DIR
#error "TAVOLIN_BUILD_DIR names this build's folder"
#endif

namespace {

// Passed to setApplicationDescription in main, so --help prints it above the options; the counting
// rules it states are the ones the table's lost, doubled and counter below cut columns report.
const char *const kHelp =
    "Kill rounds on the whole printer: mechsim and printcored under a temporary root, an operation\n"
    "begun as a panel (port 9999) or a host (9100) begins it, SIGKILL inside it, both running again,\n"
    "and what the printer shows then. Every round starts anew (a root, mechsim with the QA file,\n"
    "printcored, ready) and every wait in it is bounded.\n"
    "\n"
    "Targets: printcored (killed and started again), board (mechsim killed and started again under\n"
    "the printcored that runs on), both (printcored, then mechsim, killed at once; mechsim and then\n"
    "printcored started again).\n"
    "\n"
    "Points, and what \"lost\" counts at each:\n"
    "  settings       command 15 changes the quality and the sleep time; once command 14 reads\n"
    "                 them back, the kill comes 0 to 250 ms later. Lost: a value read back that\n"
    "                 command 14 no longer shows after the restart (one per round), unless the\n"
    "                 read-back said it was not stored yet (SettingsNotStoredYet in kill_round.cpp).\n"
    "  position save  device sub-command 38 (command 211) stores the present positions, and once\n"
    "                 the settings file and factorydefault.bin hold them, new ones (left and start\n"
    "                 of printing moved); once sub-command 36 reads those back, the kill comes 0 to\n"
    "                 250 ms later. Lost: the positions of sub-command 36 and of factorydefault.bin\n"
    "                 disagree after the restart (one per round).\n"
    "  download       command 20 on the panel's port: one image (1024 x 2730, 8.4 MB) whole into a\n"
    "                 slot, then another into another slot, killed after a random share of its\n"
    "                 bytes or up to 100 ms after its last. Under the board target the panel sends\n"
    "                 the rest. Left behind: after a new printcored, every slot file in the root's\n"
    "                 /tmp (no slot is anyone's); under a printcored that ran on, a slot file that\n"
    "                 is not a whole image; and a partial update archive. Then one more download.\n"
    "                 Lost: a round that left bytes behind or whose next download did not land.\n"
    "  page           the sample page, one copy, pagesend on port 9100; killed 0 to 300 ms after a\n"
    "                 random one of its passes before its last (mechsim's pen-passes).\n"
    "  firmware copy  command 6 from the panel names a 32 MiB archive on a mounted stick; killed\n"
    "                 once the copy's /tmp/update.tar.gz.part has reached a random size (or when\n"
    "                 the copy is done). Left behind: the partial archive in the root's /tmp. Then\n"
    "                 the same request with a new version once the printer has been ready for 3 s\n"
    "                 with no service request in the block: it works when the update script is\n"
    "                 called with that version within 30 s (a request not taken by then is made\n"
    "                 once more, and noted) and the archive is whole.\n"
    "                 Lost: a round that left bytes behind or whose next update did not start.\n"
    "  mid-job        the sample page, 3 to 6 copies (pagesend --copies); killed 0 to 500 ms after\n"
    "                 a random number (1 to copies - 1) of whole copies were cut.\n"
    "  For page and mid-job, once nothing prints any more (no print buffer busy, the state not\n"
    "  printing, and command 24 not printing or a loss shown, which holds the queue; at most\n"
    "  240 s) the loss the printer reports is read:\n"
    "  command 9's ErrorBits 0x2000 with the number of lost copies as the u32 at body offset 48\n"
    "  (the short status reply's ErrorCode 30 says the same); a printer that reports one is cleared\n"
    "  with command 25 (0), as an operator clears it. Then the sample page at draft quality is\n"
    "  sent, and its piece, which comes after everything the printer still printed, ends the round.\n"
    "  Lost: copies acknowledged (pagesend exited 0) that neither came out whole nor were reported\n"
    "  lost.\n"
    "\n"
    "Doubled: whole copies of the round's page on cut pieces beyond the copies acknowledged.\n"
    "Counter below cut: whole copies cut minus the rise of command 9's PageCount over the round\n"
    "(less the draft page's), when positive; a counter that went back counts its fall too.\n"
    "\n"
    "A whole copy: a piece's event log (beside its PNG) counts the drop units of each ink that\n"
    "landed on it. A copy of one page at one quality always lays the same units, measured once at\n"
    "the start from one copy printed without a fault; a piece holds k whole copies when each ink's\n"
    "units are k times the copy's within 0.5 % of a copy. Less, or a remainder beyond that, is a\n"
    "copy cut short (waste, counted in the notes); a piece without ink is blank stock.";

// Set by onStop on SIGINT or SIGTERM and checked by each of main's three loops before the next
// target, point or round, so the round under way runs to its end and the table is still printed
// for the rounds that finished, marked as stopped early.
std::atomic<bool> g_bStop{false};

// Only stores the flag; it interrupts no wait of the running round, so stopping takes effect once
// that round returns.
void onStop(int)
{
    g_bStop = true;
}

// main indexes these arrays with t from 0 to 2 and p from 0 to 5, and the cells map is keyed by
// those indexes, so this order is also the order of the table's rows: target first, then point.
const KillTarget kTargets[] = {KillTarget::Printcored, KillTarget::Board, KillTarget::Both};
const KillPoint kPoints[] = {KillPoint::Settings, KillPoint::PositionSave, KillPoint::Download,
                             KillPoint::Page,     KillPoint::FirmwareCopy, KillPoint::MidJob};

// Lets names with spaces, such as "position save", be given as position-save on the command line;
// selected applies it to both sides of the comparison.
std::string dashed(std::string name)
{
    for (char &c : name)
        if (c == ' ')
            c = '-';
    return name;
}

// "target/point", either part "*" or left out: printcored/page, board,
// */mid-job, /download.
bool selected(const QStringList &only, KillTarget target, KillPoint point)
{
    // Without --only every target and point runs.
    if (only.isEmpty())
        return true;
    // An entry matches when both of its parts match. For example, "board" splits into one part,
    // parts.value(1) is an empty string and so any point of board matches, while "/download" has
    // an empty target part and matches the download point of every target.
    for (const QString &entry : only) {
        const QStringList parts = entry.split(QLatin1Char('/'));
        const std::string t = parts.value(0).trimmed().toStdString();
        const std::string p = dashed(parts.value(1).trimmed().toStdString());
        if ((t.empty() || t == "*" || t == TargetName(target))
            && (p.empty() || p == "*" || p == dashed(PointName(point))))
            return true;
    }
    // No entry matched, so main skips the pair, which then gets neither a cell nor a row.
    return false;
}

// The totals of one target and point over all their rounds; it becomes one row of the table.
struct Cell {
    int rounds = 0;
    int notRun = 0;
    // Summed figures of the rounds that ran; lostText sets lost against acked for copies, and
    // against rounds otherwise.
    int lost = 0;
    int doubled = 0;
    int counterBelowCut = 0;
    int acked = 0;
    // Rounds that left bytes behind, with the largest amount any one of them left; only the
    // download and firmware copy notes show these.
    int leftRounds = 0;
    long long leftMax = 0;
    // Rounds whose next download or update did not work; it is counted for every round that ran
    // but shown only for download and firmware copy.
    int nextFailed = 0;
    std::map<std::string, int> sums;      // "N what": N summed
    std::map<std::string, int> times;     // a phrase: rounds that showed it

    void add(const RoundFigures &f)
    {
        // A round that did not run adds only to notRun and to a "not run: why" phrase. Its figures
        // are ignored, so rounds counts only the rounds that ran.
        if (!f.run) {
            ++notRun;
            ++times["not run: " + f.why];
            return;
        }
        ++rounds;
        lost += f.lost;
        doubled += f.doubled;
        counterBelowCut += f.counterBelowCut;
        acked += f.acked;
        if (f.leftBytes > 0) {
            ++leftRounds;
            leftMax = std::max(leftMax, f.leftBytes);
        }
        nextFailed += f.nextWorks ? 0 : 1;
        for (const std::string &note : f.notes) {
            int n = 0, used = 0;
            // A note that starts with an integer is summed under the rest of its text. For "3
            // waste pieces", %d reads 3, the space in the format skips the blank and %n stores 2,
            // so sums["waste pieces"] grows by 3. Any other note is counted as a phrase. %n does
            // not add to sscanf's result, which is why used is checked on its own.
            if (std::sscanf(note.c_str(), "%d %n", &n, &used) == 1 && used > 0)
                sums[note.substr(size_t(used))] += n;
            else
                ++times[note];
        }
    }

    // The unit depends on what one loss is at the point. For example, lost 2 and acked 15 at
    // mid-job give "2 of 15 copies", while settings with 10 rounds and 1 loss give "1 of 10
    // values".
    std::string lostText(KillPoint point) const
    {
        switch (point) {
        case KillPoint::Page:
        case KillPoint::MidJob:
            return std::to_string(lost) + " of " + std::to_string(acked) + " copies";
        case KillPoint::Settings:
            return std::to_string(lost) + " of " + std::to_string(rounds) + " values";
        case KillPoint::PositionSave:
            return std::to_string(lost) + " of " + std::to_string(rounds) + " saves";
        default:
            return std::to_string(lost) + " of " + std::to_string(rounds) + " rounds";
        }
    }

    // Joins the parts with "; ": for download and firmware copy first the bytes left and the next
    // download or update, then the summed notes, then the phrases.
    std::string notesText(KillPoint point) const
    {
        std::vector<std::string> parts;
        if (point == KillPoint::Download || point == KillPoint::FirmwareCopy) {
            char text[96];
            if (leftRounds)
                std::snprintf(text, sizeof text, "bytes left in %d rounds, at most %.1f MB", leftRounds,
                              double(leftMax) / 1e6);
            else
                std::snprintf(text, sizeof text, "nothing left");
            parts.push_back(text);
            parts.push_back(nextFailed ? "next " + std::string(point == KillPoint::Download ? "download" : "update")
                                             + " failed in " + std::to_string(nextFailed)
                                       : "next " + std::string(point == KillPoint::Download ? "download" : "update")
                                             + " worked every time");
        }
        // Both maps iterate in key order, so the summed notes and the phrases each come out
        // alphabetically, with the sums first.
        for (const auto &s : sums)
            parts.push_back(std::to_string(s.second) + " " + s.first);
        for (const auto &t : times)
            parts.push_back(t.first + (t.second > 1 ? " (" + std::to_string(t.second) + "x)" : ""));
        std::string text;
        for (const std::string &p : parts)
            text += (text.empty() ? "" : "; ") + p;
        // The text becomes a table cell, where a '|' would split it into an extra column.
        for (char &c : text)
            if (c == '|')
                c = '/';
        return text;
    }
};

// One line per round goes to stderr while the table goes to stdout, so the table can be redirected
// on its own; the round number is shown starting from 1.
void printRound(KillTarget target, KillPoint point, int round, const RoundFigures &f, double seconds)
{
    std::fprintf(stderr, "kill_rounds: %s / %s round %d (%.0f s): ", TargetName(target), PointName(point), round + 1,
                 seconds);
    if (!f.run) {
        std::fprintf(stderr, "not run: %s\n", f.why.c_str());
        return;
    }
    std::fprintf(stderr, "lost %d, doubled %d, counter below cut %d", f.lost, f.doubled, f.counterBelowCut);
    if (point == KillPoint::Page || point == KillPoint::MidJob)
        std::fprintf(stderr, " (acknowledged %d, whole %d, reported lost %d)", f.acked, f.whole, f.reported);
    if (point == KillPoint::Download || point == KillPoint::FirmwareCopy)
        std::fprintf(stderr, " (left %lld bytes, next %s)", f.leftBytes, f.nextWorks ? "worked" : "failed");
    for (const std::string &note : f.notes)
        std::fprintf(stderr, "; %s", note.c_str());
    std::fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char **argv)
{
    // The QCoreApplication has to exist before parser.process reads the arguments.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kHelp));
    parser.addHelpOption();
    const QCommandLineOption programsOpt(
        QStringLiteral("programs"),
        QStringLiteral("The build folder whose host/mechsim/mechsim, server/printcored, tools/pagesend and "
                       "icc/default are run (default: this build's)."),
        QStringLiteral("dir"), QStringLiteral(TAVOLIN_BUILD_DIR));
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds per target and point (default 10)."),
                                       QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"),
                                     QStringLiteral("Seed of the random delays and choices (default 1); each round's "
                                                    "own follows from it, its target, point and number."),
                                     QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption onlyOpt(QStringLiteral("only"),
                                     QStringLiteral("Only these, comma-separated: target/point, either part * or left "
                                                    "out (printcored/mid-job, board, */position-save)."),
                                     QStringLiteral("list"));
    const QCommandLineOption speedOpt(QStringLiteral("speed"),
                                      QStringLiteral("mechsim's --speed: simulated time at most this many times real "
                                                     "time (default 4, as the end-to-end tests run it)."),
                                      QStringLiteral("f"), QStringLiteral("4"));
    const QCommandLineOption verboseOpt(QStringLiteral("verbose"),
                                        QStringLiteral("The programs' last log lines of every round with a note."));
    const QCommandLineOption keepOpt(QStringLiteral("keep"),
                                     QStringLiteral("Keep the root (logs, pieces, files) of every round with a note."));
    parser.addOptions({programsOpt, roundsOpt, seedOpt, onlyOpt, speedOpt, verboseOpt, keepOpt});
    parser.process(app);

    RoundSetup setup;
    // The path is made absolute so the programs are found from any working directory; by default
    // it is the build this binary was compiled in.
    const std::string dir = QFileInfo(parser.value(programsOpt)).absoluteFilePath().toStdString();
    setup.programs.mechsim = dir + "/host/mechsim/mechsim";
    setup.programs.printcored = dir + "/server/printcored";
    setup.programs.pagesend = dir + "/tools/pagesend";
    setup.programs.iccDir = dir + "/icc/default";
    setup.speed = parser.value(speedOpt).toStdString();
    setup.verbose = parser.isSet(verboseOpt);
    setup.keep = parser.isSet(keepOpt);
    // Each of the three programs has to be executable. Otherwise the run ends with exit status 2
    // before anything is measured or run.
    for (const std::string &program : {setup.programs.mechsim, setup.programs.printcored, setup.programs.pagesend}) {
        if (!QFileInfo(QString::fromStdString(program)).isExecutable()) {
            std::fprintf(stderr, "kill_rounds: %s is not there\n", program.c_str());
            return 2;
        }
    }
    // QString::toInt gives 0 for text that is not a number, so a bad --rounds value runs one round
    // per pair.
    const int rounds = std::max(1, parser.value(roundsOpt).toInt());
    const unsigned seed = parser.value(seedOpt).toUInt();
    // SkipEmptyParts keeps "a,,b" or a trailing comma from adding an empty entry, which selected
    // would take as matching every pair.
    const QStringList only = parser.value(onlyOpt).split(QLatin1Char(','), Qt::SkipEmptyParts);

    // Value-initialised, so the mask is empty and the flags are 0; the handler only sets g_bStop.
    struct sigaction stop {};
    stop.sa_handler = onStop;
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);

    // Taken before the reference measurement, so the minutes reported include it.
    const auto start = std::chrono::steady_clock::now();
    std::string why;
    // Fills setup.page and setup.probe with a copy's passes and drop units of each ink, which the
    // rounds use to decide what counts as a whole copy. If this fails, the run ends with status 1
    // before any round.
    if (!MeasureReferencePages(&setup, &why)) {
        std::fprintf(stderr, "kill_rounds: %s\n", why.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "kill_rounds: a copy of the sample page: %d passes, drop units %lld %lld %lld; at draft quality: "
                 "%d passes\n",
                 setup.page.passes, setup.page.cyan, setup.page.magenta, setup.page.yellow, setup.probe.passes);

    // Keyed by the array indexes, so rows come out in kTargets then kPoints order, and only pairs
    // that were selected get an entry.
    std::map<std::pair<int, int>, Cell> cells;
    int total = 0;
    for (int t = 0; t < 3 && !g_bStop; ++t) {
        for (int p = 0; p < 6 && !g_bStop; ++p) {
            if (!selected(only, kTargets[t], kPoints[p]))
                continue;
            Cell &cell = cells[{t, p}];
            for (int r = 0; r < rounds && !g_bStop; ++r) {
                // Each round's generator depends only on the seed, the target, the point and the
                // round number. A round therefore makes the same random draws whatever else --only
                // selects or stopping skips.
                std::seed_seq seq{seed, unsigned(t), unsigned(p), unsigned(r)};
                std::mt19937 random(seq);
                const auto begun = std::chrono::steady_clock::now();
                // Blocks for the whole round, including its bounded waits, which is why the stop
                // flag is checked only between rounds.
                const RoundFigures f = RunKillRound(kTargets[t], kPoints[p], setup, random);
                printRound(kTargets[t], kPoints[p], r, f,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
                cell.add(f);
                ++total;
            }
        }
    }
    const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;

    // The heading names the build folder, seed, speed and round count, so a table can be traced
    // back to the run that made it.
    std::printf("Kill rounds of %s (seed %u, mechsim --speed %s): %d rounds in %.1f min%s.\n\n", dir.c_str(), seed,
                setup.speed.c_str(), total, minutes, g_bStop ? ", stopped early" : "");
    std::printf("| target | point | rounds | lost | doubled | counter below cut | notes |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto &entry : cells) {
        const KillTarget target = kTargets[entry.first.first];
        const KillPoint point = kPoints[entry.first.second];
        const Cell &c = entry.second;
        std::printf("| %s | %s | %d | %s | %d | %d | %s |\n", TargetName(target), PointName(point), c.rounds,
                    c.lostText(point).c_str(), c.doubled, c.counterBelowCut, c.notesText(point).c_str());
    }
    // The exit status is 0 whatever the figures show; only an unusable program (2) or a failed
    // reference measurement (1) change it.
    return 0;
}
