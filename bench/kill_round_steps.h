// kill_round_steps.h - the inside of a kill round: the round's own steps
// (kill_round.cpp: start, kill, restart, count) and the operations it kills
// (kill_round_points.cpp), and what both use to speak to the printer.
#pragma once

#include "kill_round.h"
#include "wire_client.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace killround {

// Reply-only bits of command 9's ErrorBits above the driver's: copies were
// lost (their number is the u32 at body offset 48), and the mechanism does
// not answer. The short status reply (command 0) says the first with its
// ErrorCode. A printer without them reports no loss.
constexpr uint32_t kErrCopiesLost = 0x2000;
constexpr uint32_t kErrNotAnswering = 0x4000;
constexpr int kLostCopiesOffset = 48;
constexpr uint32_t kCodeCopiesLost = 30;

using Clock = std::chrono::steady_clock;

// Longest wait for one answer on a port.
constexpr int kAnswerMs = 2000;
// How long a round asks for the status it starts and ends with.
constexpr int kStartStatusMs = 30000;
// Longest waits of a round's steps.
constexpr int kUpMs = 90000;            // the restarted printer ready, or showing an error of its own
constexpr int kSettleMs = 240000;       // nothing printing any more
constexpr int kPieceMs = 240000;        // a piece of a job that prints
constexpr int kStoredMs = 10000;        // a change on storage

// The sample page as a host sends it; the round's page and the page after it.
const std::vector<std::string> kPageArgs = {"--sample", "--timeout", "120"};
const std::vector<std::string> kProbeArgs = {"--sample", "--quality", "1", "--timeout", "120"};

// Downloads: a slot image of the size the panel's pictures have (8.4 MB),
// and a small one for the download after the restart.
constexpr uint32_t kDownloadWidth = 1024, kDownloadHeight = 2730;
constexpr uint32_t kNextWidth = 64, kNextHeight = 64;

// The firmware archive on the stick.
constexpr long long kArchiveBytes = 32ll << 20;
const char *const kStick = "/run/media/sda1";
const char *const kArchiveSource = "/run/media/sda1/update.tar.gz";
const char *const kArchive = "/tmp/update.tar.gz";
const char *const kArchivePart = "/tmp/update.tar.gz.part";
const char *const kCommandLog = "/var/log/tavolin-commands.log";
const char *const kUpdateScript = "/usr/bin/fwupdate.sh";

void sleepMs(int ms);

// One request on a connection of its own, as a panel (9999) or a host
// (9100) makes it; false without its answer within kAnswerMs.
bool ask(uint16_t port, uint32_t command, _VorelPacketT *reply, const void *body = nullptr, size_t size = 0);

// Command 9's reply.
struct Status {
    bool ok = false;
    uint8_t state = 0;
    uint32_t errorBits = 0;
    uint32_t pageCount = 0;
    uint32_t lostCopies = 0;
};
Status readStatus(uint16_t port);

std::string hex(uint32_t value);

// The six positions of a position record or of the factory file.
struct Positions {
    int32_t v[6] = {};
    bool operator==(const Positions &o) const;
    bool operator!=(const Positions &o) const { return !(*this == o); }
};

class CKillRound
{
public:
    CKillRound(KillTarget target, KillPoint point, const RoundSetup &setup, std::mt19937 &random)
        : m_Target(target), m_Point(point), m_Setup(setup), m_Random(random), m_Rig(rigOptions(setup))
    {
        // A panel holding its connection for the download would lose the
        // port to every status request there: those go to the host port.
        m_StatusPort = point == KillPoint::Download ? kHostPort : kPanelPort;
    }

    RoundFigures run();

private:
    static CPrinterRig::Options rigOptions(const RoundSetup &setup)
    {
        CPrinterRig::Options options;
        options.programs = setup.programs;
        options.speed = setup.speed;
        return options;
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_Random); }

    RoundFigures notRun(const std::string &why)
    {
        m_F.run = false;
        m_F.why = why;
        if (m_Setup.verbose)
            std::fprintf(stderr, "%s%s\n", why.c_str(), m_Rig.logs().c_str());
        keepRoot();
        return m_F;
    }
    void keepRoot()
    {
        if (!m_Setup.keep)
            return;
        m_Rig.keepRoot();
        std::fprintf(stderr, "kill_rounds: the round's root is kept: %s\n", m_Rig.root().c_str());
    }
    void note(const std::string &what) { m_F.notes.push_back(what); }

    // ---- the round's steps
    void kill();
    bool restart();
    bool up();
    void takePieces();
    void tally();
    std::string rootFile(const char *logical) const { return m_Rig.file(logical); }
    long long fileSize(const char *logical) const
    {
        struct stat st;
        return ::stat(rootFile(logical).c_str(), &st) == 0 ? (long long)st.st_size : -1;
    }

    // ---- the points: what comes before the kill (false: the round cannot
    // run, m_strWhy says why), the kill itself inside the operation, and
    // what the restarted printer shows
    bool settingsRound();
    void settingsAfter();
    bool positionRound();
    void positionAfter();
    bool factoryPositions(Positions *p) const;   // factorydefault.bin's
    bool downloadRound();
    void downloadAfter();
    bool pageRound();
    bool midJobRound();
    void printAfter();
    bool firmwareRound();
    void firmwareAfter();

    bool sendDownload(CWireClient &panel, uint32_t slot, uint32_t width, uint32_t height, size_t bytes);
    static long long slotFileBytes(uint32_t width, uint32_t height);
    bool updateStarted(const std::string &version) const;

    const KillTarget m_Target;
    const KillPoint m_Point;
    const RoundSetup &m_Setup;
    std::mt19937 &m_Random;
    CPrinterRig m_Rig;
    uint16_t m_StatusPort;
    RoundFigures m_F;
    std::string m_strWhy;
    bool m_bKilled = false;

    uint32_t m_uPagesBefore = 0;
    // Every piece cut in the round, of every mechsim run, with its ink.
    struct Piece {
        std::string png;
        PieceInk ink;
    };
    std::vector<Piece> m_Pieces;
    size_t m_SeenOfRun = 0;     // pieces of the present mechsim run taken
    size_t m_ProbeFrom = SIZE_MAX;

    // settings
    _Printer_Settings_ m_OldSettings{}, m_NewSettings{};
    bool m_bNotStoredYet = false;
    // position save
    Positions m_OldPositions, m_NewPositions;
    // download
    std::unique_ptr<CWireClient> m_pPanel;
    uint32_t m_uSlotA = 0, m_uSlotB = 0;
    // firmware copy
    std::string m_strVersion;
};

}  // namespace killround
