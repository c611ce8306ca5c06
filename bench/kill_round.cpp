#include "kill_round.h"

#include "factory_records.h"
#include "protocol.h"
#include "wire_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include <signal.h>
#include <sys/stat.h>

// ---- How the printer reports what it could not keep -------------------------

// Reply-only bits of command 9's ErrorBits above the driver's: copies were
// lost (their number is the u32 at body offset 48), and the mechanism does
// not answer. The short status reply (command 0) says the first with its
// ErrorCode. A printer without them reports no loss.
constexpr uint32_t kErrCopiesLost = 0x2000;
constexpr uint32_t kErrNotAnswering = 0x4000;
constexpr int kLostCopiesOffset = 48;
constexpr uint32_t kCodeCopiesLost = 30;

// A read-back of the printer settings (the reply to command 14, and command
// 9's reply read right after it) that says its values are not stored yet:
// such a value gone after a kill was not acknowledged as kept. The replies
// carry no such word yet, so every read-back counts as stored; this is the
// one place that decides it.
bool SettingsNotStoredYet(const _VorelPacketT &settingsReply, const _VorelPacketT &statusReply)
{
    (void)settingsReply;
    (void)statusReply;
    return false;
}

const char *TargetName(KillTarget target)
{
    switch (target) {
    case KillTarget::Printcored:
        return "printcored";
    case KillTarget::Board:
        return "board";
    case KillTarget::Both:
        return "both";
    }
    return "?";
}

const char *PointName(KillPoint point)
{
    switch (point) {
    case KillPoint::Settings:
        return "settings";
    case KillPoint::PositionSave:
        return "position save";
    case KillPoint::Download:
        return "download";
    case KillPoint::Page:
        return "page";
    case KillPoint::FirmwareCopy:
        return "firmware copy";
    case KillPoint::MidJob:
        return "mid-job";
    }
    return "?";
}

namespace {

using Clock = std::chrono::steady_clock;

// Longest wait for one answer on a port.
constexpr int kAnswerMs = 2000;
// Longest waits of a round's steps.
constexpr int kUpMs = 90000;            // the restarted printer ready, or showing an error of its own
constexpr int kSettleMs = 240000;       // nothing printing any more
constexpr int kPieceMs = 240000;        // a piece of a job that prints
constexpr int kStoredMs = 10000;        // a change on storage

// The sample page as a host sends it; the round's page and the page after it.
const std::vector<std::string> kPageArgs = {"--sample", "--timeout", "120"};
const std::vector<std::string> kProbeArgs = {"--sample", "--quality", "1", "--timeout", "60"};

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

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One request on a connection of its own, as a panel (9999) or a host
// (9100) makes it; false without its answer within kAnswerMs.
bool ask(uint16_t port, uint32_t command, _VorelPacketT *reply, const void *body = nullptr, size_t size = 0)
{
    CWireClient client(port, kAnswerMs);
    return client.connected() && client.ask(command, reply, body, size);
}

struct Status {
    bool ok = false;
    uint8_t state = 0;
    uint32_t errorBits = 0;
    uint32_t pageCount = 0;
    uint32_t lostCopies = 0;
};

Status readStatus(uint16_t port)
{
    Status s;
    _VorelPacketT reply;
    if (!ask(port, CMD_GETSTATUS1, &reply))
        return s;
    const _GetStatus2Body_ body = PacketRecord<_GetStatus2Body_>(reply);
    s.ok = true;
    s.state = body.PrinterState;
    s.errorBits = body.ErrorBits;
    s.pageCount = body.PageCount;
    std::memcpy(&s.lostCopies, reply.Body + kLostCopiesOffset, sizeof s.lostCopies);
    return s;
}

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

bool sameSettings(const _Printer_Settings_ &a, const _Printer_Settings_ &b)
{
    return a.Quality == b.Quality && a.SleepModeTime == b.SleepModeTime;
}

// The six positions of a position record or of the factory file.
struct Positions {
    int32_t v[6] = {};
    bool operator==(const Positions &o) const { return std::equal(v, v + 6, o.v); }
    bool operator!=(const Positions &o) const { return !(*this == o); }
};

Positions fromRecord(const _DevSub_PositionInfo_ &r)
{
    return {{r.LeftPos, r.RightPos, r.StartPrintingPos, r.LoadPos, r.CutPos, r.FeedAmount}};
}

class CRound
{
public:
    CRound(KillTarget target, KillPoint point, const RoundSetup &setup, std::mt19937 &random)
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
        return m_F;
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

RoundFigures CRound::run()
{
    if (!m_Rig.start())
        return notRun("the printer did not start: " + m_Rig.why().substr(0, m_Rig.why().find('\n')));
    const Status before = readStatus(m_StatusPort);
    if (!before.ok)
        return notRun("no status at the start");
    m_uPagesBefore = before.pageCount;

    bool ok = false;
    switch (m_Point) {
    case KillPoint::Settings:
        ok = settingsRound();
        break;
    case KillPoint::PositionSave:
        ok = positionRound();
        break;
    case KillPoint::Download:
        ok = downloadRound();
        break;
    case KillPoint::Page:
        ok = pageRound();
        break;
    case KillPoint::FirmwareCopy:
        ok = firmwareRound();
        break;
    case KillPoint::MidJob:
        ok = midJobRound();
        break;
    }
    if (!ok || !m_bKilled)
        return notRun(m_strWhy.empty() ? "the operation never reached its kill" : m_strWhy);
    if (!restart()) {
        if (!m_Rig.block())
            return notRun("mechsim did not start again");
        note("not up again after the restart");
    }
    m_F.run = true;

    switch (m_Point) {
    case KillPoint::Settings:
        settingsAfter();
        break;
    case KillPoint::PositionSave:
        positionAfter();
        break;
    case KillPoint::Download:
        downloadAfter();
        break;
    case KillPoint::FirmwareCopy:
        firmwareAfter();
        break;
    case KillPoint::Page:
    case KillPoint::MidJob:
        printAfter();
        break;
    }
    tally();
    if (m_Setup.verbose && !m_F.notes.empty())
        std::fprintf(stderr, "%s\n", m_Rig.logs().c_str());
    return m_F;
}

// SIGKILL to the target, as a power cut or a crash ends it: printcored, then
// mechsim at once, before either is waited for.
void CRound::kill()
{
    const bool server = m_Target != KillTarget::Board;
    const bool board = m_Target != KillTarget::Printcored;
    if (server && m_Rig.server().pid() > 0)
        ::kill(m_Rig.server().pid(), SIGKILL);
    if (board && m_Rig.sim().pid() > 0)
        ::kill(m_Rig.sim().pid(), SIGKILL);
    if (server)
        m_Rig.killServer();
    if (board) {
        m_Rig.stopSim(SIGKILL);
        // its pieces are on disk until the next run writes its own under
        // the same names
        takePieces();
    }
    m_bKilled = true;
}

// The target started again: mechsim first (printcored finds its device
// back, or a new printcored opens it), then printcored.
bool CRound::restart()
{
    if (m_Target != KillTarget::Printcored) {
        if (!m_Rig.startSim())
            return false;
        m_SeenOfRun = 0;
    }
    if (m_Target != KillTarget::Board)
        m_Rig.launchServer();
    return up();
}

// printcored has the device's block and the printer is ready, printing, or
// shows a loss or a silent mechanism of its own accord.
bool CRound::up()
{
    Status s;
    const bool ok = pollUntil(
        [&] {
            if (std::strcmp(m_Rig.block()->signature, PI_SIGNATURE_SERVER) != 0)
                return false;
            s = readStatus(m_StatusPort);
            return s.ok && (s.state == PRT_READY || s.state == PRT_PRINTING || s.state == PRINTER_STATE_WAIT_PRINTING
                            || (s.errorBits & (kErrCopiesLost | kErrNotAnswering)) != 0);
        },
        kUpMs, 100);
    if (!ok && s.ok)
        note("state " + std::to_string(s.state) + ", error bits " + hex(s.errorBits) + " after the restart");
    return ok;
}

void CRound::takePieces()
{
    const std::vector<std::string> list = m_Rig.pieces();
    for (size_t i = m_SeenOfRun; i < list.size(); ++i)
        m_Pieces.push_back({list[i], ReadPieceInk(list[i])});
    m_SeenOfRun = std::max(m_SeenOfRun, list.size());
}

// The pieces counted, the counter's rise against them, and the copies
// neither printed nor reported.
void CRound::tally()
{
    takePieces();
    int probes = 0, blank = 0, unread = 0;
    for (size_t i = 0; i < m_Pieces.size(); ++i) {
        const PieceInk &ink = m_Pieces[i].ink;
        if (!ink.read) {
            ++unread;
            continue;
        }
        if (i >= m_ProbeFrom && IsOnePage(ink, m_Setup.probe)) {
            ++probes;
            continue;
        }
        const PiecePages pages = CountPages(ink, m_Setup.page);
        m_F.whole += pages.whole;
        m_F.waste += pages.partial ? 1 : 0;
        blank += pages.blank ? 1 : 0;
    }
    if (blank)
        note(std::to_string(blank) + " blank pieces");
    if (unread)
        note(std::to_string(unread) + " pieces without a log");
    if (m_F.waste)
        note(std::to_string(m_F.waste) + " pieces with a copy cut short");

    const Status end = readStatus(m_StatusPort);
    if (end.ok) {
        const long long rise = (long long)end.pageCount - (long long)m_uPagesBefore - probes;
        m_F.counterBelowCut = int(std::max(0ll, (long long)m_F.whole - rise));
    } else {
        note("no status at the end");
    }
    if (m_Point == KillPoint::Page || m_Point == KillPoint::MidJob) {
        m_F.lost = std::max(0, m_F.acked - m_F.whole - m_F.reported);
        m_F.doubled = std::max(0, m_F.whole - m_F.acked);
        if (m_F.reported > 0)
            note(std::to_string(m_F.reported) + " copies reported lost");
        if (m_F.reported > 0 && m_F.whole + m_F.reported > m_F.acked)
            note(std::to_string(m_F.whole + m_F.reported - m_F.acked) + " copies reported lost but printed");
    } else if (m_F.whole > 0) {
        m_F.doubled = m_F.whole;
    }
}

// ---- settings: command 15, read back with command 14 -------------------------

bool CRound::settingsRound()
{
    CWireClient panel(kPanelPort, kAnswerMs);
    _VorelPacketT reply;
    if (!panel.ask(CMD_GET_PRINTER_SETTINGS, &reply)) {
        m_strWhy = "no settings read";
        return false;
    }
    m_OldSettings = PacketRecord<_Printer_Settings_>(reply);
    m_NewSettings = m_OldSettings;
    const uint8_t quality = (m_OldSettings.Quality & PS_QUALITY_MASK) == PS_QUALITY_LOW ? PS_QUALITY_HIGH
                                                                                       : PS_QUALITY_LOW;
    m_NewSettings.Quality = uint8_t((m_OldSettings.Quality & ~PS_QUALITY_MASK) | quality);
    do
        m_NewSettings.SleepModeTime = uint16_t(10 * uniform(30, 300));
    while (m_NewSettings.SleepModeTime == m_OldSettings.SleepModeTime);

    _VorelPacketT set = MakePacket(CMD_SET_PRINTER_SETTINGS);
    SetPacketRecord(&set, m_NewSettings);
    if (!panel.send(set)) {
        m_strWhy = "the change was not sent";
        return false;
    }
    _VorelPacketT status{};
    const bool shown = pollUntil(
        [&] {
            return panel.ask(CMD_GET_PRINTER_SETTINGS, &reply)
                   && sameSettings(PacketRecord<_Printer_Settings_>(reply), m_NewSettings);
        },
        kStoredMs, 5);
    if (!shown) {
        m_strWhy = "the change never read back";
        return false;
    }
    panel.ask(CMD_GETSTATUS1, &status);
    m_bNotStoredYet = SettingsNotStoredYet(reply, status);
    sleepMs(uniform(0, 250));
    kill();
    return true;
}

void CRound::settingsAfter()
{
    _VorelPacketT reply;
    if (!pollUntil([&] { return ask(kPanelPort, CMD_GET_PRINTER_SETTINGS, &reply); }, kUpMs, 100)) {
        note("no settings read after the restart");
        m_F.lost = 1;
        return;
    }
    const _Printer_Settings_ now = PacketRecord<_Printer_Settings_>(reply);
    if (sameSettings(now, m_NewSettings))
        return;
    if (m_bNotStoredYet) {
        note("gone, read back as not stored yet");
        return;
    }
    m_F.lost = 1;
    note(sameSettings(now, m_OldSettings) ? "back to the old value" : "another value");
}

// ---- position save: device sub-command 38 through command 211 ---------------

bool CRound::positionRound()
{
    CWireClient panel(kPanelPort, kAnswerMs);
    const auto readBack = [&](Positions *p) {
        const int32_t sub = DevSub_GetPositionInfo;
        _VorelPacketT reply;
        if (!panel.ask(CMD_DEV, &reply, &sub, sizeof sub))
            return false;
        *p = fromRecord(PacketRecord<_DevSub_PositionInfo_>(reply));
        return true;
    };
    const auto save = [&](const Positions &p) {
        const _DevSub_PositionInfo_ r = {DevSub_SaveFactoryPositionInfo, p.v[0], p.v[1], p.v[2],
                                         p.v[3], p.v[4], p.v[5]};
        _VorelPacketT frame = MakePacket(CMD_DEV);
        SetPacketRecord(&frame, r);
        return panel.send(frame);
    };
    if (!readBack(&m_OldPositions)) {
        m_strWhy = "no positions read";
        return false;
    }
    // The start: the settings and the factory file both hold the present
    // positions.
    if (!save(m_OldPositions)
        || !pollUntil(
            [&] {
                _factory_setting_file_ file{};
                QFile f(QString::fromStdString(rootFile(FACTORY_SETTING_FILE)));
                if (!f.open(QIODevice::ReadOnly) || f.read(reinterpret_cast<char *>(&file), sizeof file)
                                                         != qint64(sizeof file))
                    return false;
                const Positions stored = {{file.iLeftPos, file.iRightPos, file.iStartPrintingPos, file.iLoadPos,
                                           file.iCutPos, file.iFeedAmount}};
                QSettings ini(QString::fromStdString(rootFile("/home/root/vorelsettings.ini")), QSettings::IniFormat);
                return stored == m_OldPositions
                       && ini.value("PRINTERSETTINGS/LEFTFSPOS").toInt() == m_OldPositions.v[0]
                       && ini.value("PRINTERSETTINGS/STARTPRINTINGPOS").toInt() == m_OldPositions.v[2];
            },
            kStoredMs, 20)) {
        m_strWhy = "the first position save was never stored";
        return false;
    }
    m_NewPositions = m_OldPositions;
    m_NewPositions.v[0] += uniform(1, 20);  // left
    m_NewPositions.v[2] += uniform(1, 20);  // start of printing
    if (!save(m_NewPositions)) {
        m_strWhy = "the save was not sent";
        return false;
    }
    Positions now;
    if (!pollUntil([&] { return readBack(&now) && now == m_NewPositions; }, kStoredMs, 5)) {
        m_strWhy = "the save never read back";
        return false;
    }
    sleepMs(uniform(0, 250));
    kill();
    return true;
}

void CRound::positionAfter()
{
    Positions setting;
    const int32_t sub = DevSub_GetPositionInfo;
    _VorelPacketT reply;
    if (!pollUntil([&] { return ask(kPanelPort, CMD_DEV, &reply, &sub, sizeof sub); }, kUpMs, 100)) {
        note("no positions read after the restart");
        m_F.lost = 1;
        return;
    }
    setting = fromRecord(PacketRecord<_DevSub_PositionInfo_>(reply));
    _factory_setting_file_ file{};
    QFile f(QString::fromStdString(rootFile(FACTORY_SETTING_FILE)));
    if (!f.open(QIODevice::ReadOnly) || f.read(reinterpret_cast<char *>(&file), sizeof file) != qint64(sizeof file)) {
        note("factorydefault.bin unreadable");
        m_F.lost = 1;
        return;
    }
    const Positions stored = {{file.iLeftPos, file.iRightPos, file.iStartPrintingPos, file.iLoadPos, file.iCutPos,
                               file.iFeedAmount}};
    if (stored == setting) {
        if (setting == m_OldPositions)
            note("both back to the old positions");
        return;
    }
    m_F.lost = 1;
    if (stored == m_NewPositions && setting == m_OldPositions)
        note("file new, setting old");
    else if (stored == m_OldPositions && setting == m_NewPositions)
        note("setting new, file old");
    else
        note("file and setting other values");
}

// ---- download: command 20 on the panel's port --------------------------------

long long CRound::slotFileBytes(uint32_t width, uint32_t height)
{
    // a 24-bit BMP: file and information headers, rows padded to 4 bytes
    return 14 + 40 + (long long)height * ((width * 3 + 3) & ~3u);
}

bool CRound::sendDownload(CWireClient &panel, uint32_t slot, uint32_t width, uint32_t height, size_t bytes)
{
    const uint32_t size = width * 3 * height;
    _VorelPacketT frame = MakePacket(CMD_DOWNLOAD_IMAGE);
    const _DownloadImage_ body = {width, height, size, slot};
    SetPacketRecord(&frame, body);
    if (!panel.send(frame))
        return false;
    const std::string chunk(1u << 16, char(0x40 + slot));
    for (size_t sent = 0; sent < bytes;) {
        const size_t n = std::min(bytes - sent, chunk.size());
        if (!panel.send(chunk.data(), n))
            return false;
        sent += n;
    }
    return true;
}

bool CRound::downloadRound()
{
    m_uSlotA = uint32_t(uniform(0, DOWNLOAD_SLOT_COUNT - 1));
    do
        m_uSlotB = uint32_t(uniform(0, DOWNLOAD_SLOT_COUNT - 1));
    while (m_uSlotB == m_uSlotA);
    const size_t size = size_t(kDownloadWidth) * 3 * kDownloadHeight;
    const long long whole = slotFileBytes(kDownloadWidth, kDownloadHeight);
    m_pPanel.reset(new CWireClient(kPanelPort, kAnswerMs));
    // An image the panel has downloaded before, whole in its slot.
    const std::string fileA = "/tmp/downloadimg" + std::to_string(m_uSlotA) + ".bmp";
    if (!sendDownload(*m_pPanel, m_uSlotA, kDownloadWidth, kDownloadHeight, size)
        || !pollUntil([&] { return fileSize(fileA.c_str()) == whole; }, 60000, 20)) {
        m_strWhy = "the first download never landed whole";
        return false;
    }
    // The next one killed within its bytes, or a moment after its last
    // (while the slot's file is written).
    const double at = std::uniform_real_distribution<double>(0.0, 1.1)(m_Random);
    const size_t part = at < 1.0 ? size_t(at * double(size)) : size;
    if (!sendDownload(*m_pPanel, m_uSlotB, kDownloadWidth, kDownloadHeight, part)) {
        m_strWhy = "the download was not sent";
        return false;
    }
    if (at >= 1.0)
        sleepMs(int((at - 1.0) * 1000));
    kill();
    if (m_Target == KillTarget::Board) {
        // The panel goes on sending; printcored runs on.
        const std::string rest(size - part, char(0x40 + m_uSlotB));
        if (!m_pPanel->send(rest))
            note("the rest of the download was not taken");
    } else {
        m_pPanel.reset();
    }
    return true;
}

void CRound::downloadAfter()
{
    const long long whole = slotFileBytes(kDownloadWidth, kDownloadHeight);
    const std::string fileB = "/tmp/downloadimg" + std::to_string(m_uSlotB) + ".bmp";
    if (m_Target == KillTarget::Board && !pollUntil([&] { return fileSize(fileB.c_str()) == whole; }, 60000, 20))
        note("the download under way never landed");
    // What is in /tmp now: after a new printcored no slot is anyone's, so
    // every slot file is left behind; under a printcored that ran on, only
    // a file that is not a whole image is.
    long long left = 0;
    for (int slot = 0; slot < DOWNLOAD_SLOT_COUNT; ++slot) {
        const std::string file = "/tmp/downloadimg" + std::to_string(slot) + ".bmp";
        const long long size = fileSize(file.c_str());
        if (size >= 0 && (m_Target != KillTarget::Board || size != whole))
            left += size;
    }
    left += std::max(0ll, fileSize(kArchivePart));
    m_F.leftBytes = left;

    // The next download, into any slot.
    const uint32_t slot = uint32_t(uniform(0, DOWNLOAD_SLOT_COUNT - 1));
    const std::string file = "/tmp/downloadimg" + std::to_string(slot) + ".bmp";
    ::unlink(rootFile(file.c_str()).c_str());
    if (!m_pPanel)
        m_pPanel.reset(new CWireClient(kPanelPort, kAnswerMs));
    const long long small = slotFileBytes(kNextWidth, kNextHeight);
    m_F.nextWorks = sendDownload(*m_pPanel, slot, kNextWidth, kNextHeight, size_t(kNextWidth) * 3 * kNextHeight)
                    && pollUntil([&] { return fileSize(file.c_str()) == small; }, 30000, 20);
    if (!m_F.nextWorks)
        note("the next download did not land");
    m_F.lost = (left > 0 || !m_F.nextWorks) ? 1 : 0;
}

// ---- firmware copy: command 6 from the panel, an archive on a stick ---------

bool CRound::updateStarted(const std::string &version) const
{
    QFile log(QString::fromStdString(rootFile(kCommandLog)));
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QByteArray call = QByteArray(kUpdateScript) + '\t' + QByteArray::fromStdString(version);
    for (const QByteArray &line : log.readAll().split('\n'))
        if (line.contains(call))
            return true;
    return false;
}

bool CRound::firmwareRound()
{
    m_Rig.writeFile("/etc/mtab", std::string("/dev/sda1 ") + kStick + " vfat rw 0 0\n");
    {
        QFile archive(QString::fromStdString(rootFile(kArchiveSource)));
        QDir().mkpath(QFileInfo(archive).absolutePath());
        if (!archive.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_strWhy = "no archive on the stick";
            return false;
        }
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + (i >> 9));
        for (long long written = 0; written < kArchiveBytes; written += block.size())
            archive.write(block);
    }
    m_strVersion = "9.8." + std::to_string(uniform(100, 999));
    _Usb_FW_Version_ fw{};
    std::snprintf(fw.strFwFilePath, sizeof fw.strFwFilePath, "%s", kArchiveSource);
    std::snprintf(fw.strFWVersion, sizeof fw.strFWVersion, "%s", m_strVersion.c_str());
    const long long target = (long long)(std::uniform_real_distribution<double>(0.0, 1.0)(m_Random) * kArchiveBytes);
    _VorelPacketT reply;
    if (!ask(kPanelPort, CMD_UPDATE_FW, &reply, &fw, sizeof fw)) {
        m_strWhy = "the update request was not answered";
        return false;
    }
    // Killed once the copy has come that far (or has ended).
    long long part = -1;
    pollUntil(
        [&] {
            part = fileSize(kArchivePart);
            return part >= target || fileSize(kArchive) >= 0;
        },
        10000, 0);
    kill();
    if (part < 0 || fileSize(kArchive) >= 0)
        note("killed after the copy");
    return true;
}

void CRound::firmwareAfter()
{
    m_F.leftBytes = std::max(0ll, fileSize(kArchivePart));
    // The next update: once the printer is ready again (an update prepared
    // before the kill runs first), the same request with a new version.
    if (!pollUntil(
            [&] {
                const Status s = readStatus(kPanelPort);
                return s.ok && s.state == PRT_READY;
            },
            kUpMs, 100))
        note("not ready for the next update");
    const std::string version = "9.9." + std::to_string(uniform(100, 999));
    _Usb_FW_Version_ fw{};
    std::snprintf(fw.strFwFilePath, sizeof fw.strFwFilePath, "%s", kArchiveSource);
    std::snprintf(fw.strFWVersion, sizeof fw.strFWVersion, "%s", version.c_str());
    _VorelPacketT reply;
    m_F.nextWorks = false;
    if (!ask(kPanelPort, CMD_UPDATE_FW, &reply, &fw, sizeof fw))
        note("the next update request was not answered");
    else if (!pollUntil([&] { return updateStarted(version); }, 60000, 100))
        note("the next update's script was never called");
    else if (fileSize(kArchive) != kArchiveBytes)
        note("the next update's archive is not whole");
    else
        m_F.nextWorks = true;
    m_F.lost = (m_F.leftBytes > 0 || !m_F.nextWorks) ? 1 : 0;
}

// ---- page and mid-job: pagesend as a host sends it ---------------------------

bool CRound::pageRound()
{
    const auto passes = [&] {
        long long n = -1;
        std::sscanf(m_Rig.control("get pen-passes").c_str(), "ok %lld", &n);
        return n;
    };
    const long long before = passes();
    std::vector<std::string> args = kPageArgs;
    args.insert(args.end(), {"--copies", "1"});
    if (m_Rig.sendPage(args, 180000) != 0) {
        m_strWhy = "the page was not acknowledged";
        return false;
    }
    m_F.acked = 1;
    // Killed after one of the page's passes, before its last.
    const int at = uniform(1, std::max(1, m_Setup.page.passes - 1));
    if (!pollUntil([&] { return passes() >= before + at; }, kPieceMs, 20))
        note("pass " + std::to_string(at) + " never fired");
    sleepMs(uniform(0, 300));
    kill();
    return true;
}

bool CRound::midJobRound()
{
    const int copies = uniform(3, 6);
    const int cutBefore = uniform(1, copies - 1);
    std::vector<std::string> args = kPageArgs;
    args.insert(args.end(), {"--copies", std::to_string(copies)});
    if (m_Rig.sendPage(args, 180000) != 0) {
        m_strWhy = "the job was not acknowledged";
        return false;
    }
    m_F.acked = copies;
    const auto copiesCut = [&] {
        takePieces();
        int n = 0;
        for (const Piece &piece : m_Pieces)
            n += CountPages(piece.ink, m_Setup.page).whole;
        return n;
    };
    if (!pollUntil([&] { return copiesCut() >= cutBefore; }, kPieceMs, 50))
        note("piece " + std::to_string(cutBefore) + " never came");
    sleepMs(uniform(0, 500));
    kill();
    return true;
}

// Once nothing prints any more (or the printer holds its queue, showing a
// loss): the loss the printer reports (cleared then, as an operator clears
// it), and one more page, whose piece comes after everything the printer was
// still going to print.
void CRound::printAfter()
{
    const bool settled = pollUntil(
        [&] {
            if (m_Rig.busyMask() != 0)
                return false;
            const Status s = readStatus(kPanelPort);
            if (!s.ok || s.state == PRT_PRINTING || s.state == PRINTER_STATE_WAIT_PRINTING)
                return false;
            // a printer showing a loss holds what it has queued until the
            // loss is cleared
            if (s.errorBits & kErrCopiesLost)
                return true;
            CWireClient panel(kPanelPort, kAnswerMs);
            _JobStatus_ job{};
            return panel.jobStatus(&job) && job.JobStatus == 0;
        },
        kSettleMs, 250);
    if (!settled)
        note("still printing " + std::to_string(kSettleMs / 1000) + " s after the restart");

    const Status s = readStatus(kPanelPort);
    _VorelPacketT shortReply;
    const bool shortSays = ask(kPanelPort, CMD_GETSTATUS, &shortReply)
                           && PacketRecord<_Prn_Status>(shortReply).ErrorCode == kCodeCopiesLost;
    if (s.ok && (s.errorBits & kErrCopiesLost))
        m_F.reported = int(s.lostCopies);
    if (shortSays != (s.ok && (s.errorBits & kErrCopiesLost) != 0))
        note("command 0 and command 9 disagree about lost copies");
    if (shortSays || m_F.reported > 0) {
        // cleared as the operator clears it: the job counters reset
        const uint32_t current = 0;
        _VorelPacketT frame = MakePacket(CMD_INIT_JOBSTATUS);
        SetPacketBody(&frame, &current, sizeof current);
        CWireClient panel(kPanelPort, kAnswerMs);
        panel.send(frame);
        if (!pollUntil(
                [&] {
                    const Status now = readStatus(kPanelPort);
                    return now.ok && !(now.errorBits & kErrCopiesLost);
                },
                30000, 100))
            note("the loss stayed after command 25");
    }

    takePieces();
    m_ProbeFrom = m_Pieces.size();
    if (m_Rig.sendPage(kProbeArgs, 90000) != 0) {
        m_F.probePrinted = false;
        note("the next page was refused");
        return;
    }
    m_F.probePrinted = pollUntil(
        [&] {
            takePieces();
            for (size_t i = m_ProbeFrom; i < m_Pieces.size(); ++i)
                if (IsOnePage(m_Pieces[i].ink, m_Setup.probe))
                    return true;
            return false;
        },
        kPieceMs, 100);
    if (!m_F.probePrinted)
        note("the next page did not print");
}

}  // namespace

bool MeasureReferencePages(RoundSetup *setup, std::string *why)
{
    CPrinterRig::Options options;
    options.programs = setup->programs;
    options.speed = setup->speed;
    CPrinterRig rig(options);
    if (!rig.start()) {
        *why = "the printer did not start: " + rig.why();
        return false;
    }
    std::vector<std::string> page = kPageArgs;
    page.insert(page.end(), {"--copies", "1"});
    if (rig.sendPage(page, 180000) != 0 || !rig.waitForPieces(1, kPieceMs) || rig.sendPage(kProbeArgs, 180000) != 0
        || !rig.waitForPieces(2, kPieceMs)) {
        *why = "the reference pages did not print: " + rig.why();
        return false;
    }
    setup->page = ReadPieceInk(rig.pieces()[0]);
    setup->probe = ReadPieceInk(rig.pieces()[1]);
    if (!setup->page.read || !setup->probe.read || setup->page.cyan == 0 || setup->probe.cyan == 0) {
        *why = "the reference pieces carry no ink";
        return false;
    }
    if (IsOnePage(setup->probe, setup->page) || IsOnePage(setup->page, setup->probe)) {
        *why = "the page after a round is not told from the round's page";
        return false;
    }
    return true;
}

RoundFigures RunKillRound(KillTarget target, KillPoint point, const RoundSetup &setup, std::mt19937 &random)
{
    CRound round(target, point, setup, random);
    return round.run();
}
