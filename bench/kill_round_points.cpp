// The operations a kill round kills, each as a panel or host makes it: what
// comes before the kill, the kill inside the operation, and what the
// restarted printer shows of it.
#include "kill_round_steps.h"

#include "factory_records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace killround {

namespace {

bool sameSettings(const _Printer_Settings_ &a, const _Printer_Settings_ &b)
{
    return a.Quality == b.Quality && a.SleepModeTime == b.SleepModeTime;
}

Positions fromRecord(const _DevSub_PositionInfo_ &r)
{
    return {{r.LeftPos, r.RightPos, r.StartPrintingPos, r.LoadPos, r.CutPos, r.FeedAmount}};
}

}  // namespace

// ---- settings: command 15, read back with command 14 -------------------------

bool CKillRound::settingsRound()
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

void CKillRound::settingsAfter()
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

bool CKillRound::factoryPositions(Positions *p) const
{
    _factory_setting_file_ file{};
    QFile f(QString::fromStdString(rootFile(FACTORY_SETTING_FILE)));
    if (!f.open(QIODevice::ReadOnly) || f.read(reinterpret_cast<char *>(&file), sizeof file) != qint64(sizeof file))
        return false;
    *p = {{file.iLeftPos, file.iRightPos, file.iStartPrintingPos, file.iLoadPos, file.iCutPos, file.iFeedAmount}};
    return true;
}

bool CKillRound::positionRound()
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
                Positions stored;
                if (!factoryPositions(&stored))
                    return false;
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

void CKillRound::positionAfter()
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
    Positions stored;
    if (!factoryPositions(&stored)) {
        note("factorydefault.bin unreadable");
        m_F.lost = 1;
        return;
    }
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

long long CKillRound::slotFileBytes(uint32_t width, uint32_t height)
{
    // a 24-bit BMP: file and information headers, rows padded to 4 bytes
    return 14 + 40 + (long long)height * ((width * 3 + 3) & ~3u);
}

bool CKillRound::sendDownload(CWireClient &panel, uint32_t slot, uint32_t width, uint32_t height, size_t bytes)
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

bool CKillRound::downloadRound()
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

void CKillRound::downloadAfter()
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

bool CKillRound::updateStarted(const std::string &version) const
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

bool CKillRound::firmwareRound()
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

void CKillRound::firmwareAfter()
{
    m_F.leftBytes = std::max(0ll, fileSize(kArchivePart));
    // The next update, the same request with a new version, once the
    // printer has been ready for a while with no service request in the
    // block (an update prepared before the kill runs first, and the
    // start-up's printer check comes a moment after ready). The driver
    // clears the request byte when it has done its own request, and an
    // update asked for meanwhile goes with it: a request that was not taken
    // within 30 s is made once more, as an operator would, and noted.
    auto readySince = Clock::now();
    bool ready = false;
    if (!pollUntil(
            [&] {
                const Status s = readStatus(kPanelPort);
                const bool now = s.ok && s.state == PRT_READY
                                 && __atomic_load_n(&m_Rig.block()->status.service_request, __ATOMIC_ACQUIRE) == 0;
                if (now && !ready)
                    readySince = Clock::now();
                ready = now;
                return ready && Clock::now() - readySince >= std::chrono::seconds(3);
            },
            kUpMs, 100))
        note("not ready for the next update");
    const std::string version = "9.9." + std::to_string(uniform(100, 999));
    _Usb_FW_Version_ fw{};
    std::snprintf(fw.strFwFilePath, sizeof fw.strFwFilePath, "%s", kArchiveSource);
    std::snprintf(fw.strFWVersion, sizeof fw.strFWVersion, "%s", version.c_str());
    _VorelPacketT reply;
    m_F.nextWorks = false;
    bool called = false;
    for (int tries = 0; tries < 2 && !called; ++tries) {
        if (tries == 1)
            note("the next update asked for twice");
        if (!ask(kPanelPort, CMD_UPDATE_FW, &reply, &fw, sizeof fw)) {
            note("the next update request was not answered");
            break;
        }
        called = pollUntil([&] { return updateStarted(version); }, 30000, 100);
    }
    if (!called)
        note("the next update's script was never called");
    else if (fileSize(kArchive) != kArchiveBytes)
        note("the next update's archive is not whole");
    else
        m_F.nextWorks = true;
    m_F.lost = (m_F.leftBytes > 0 || !m_F.nextWorks) ? 1 : 0;
}

// ---- page and mid-job: pagesend as a host sends it ---------------------------

bool CKillRound::pageRound()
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

bool CKillRound::midJobRound()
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
void CKillRound::printAfter()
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
    if (m_Rig.sendPage(kProbeArgs, 180000) != 0) {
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

}  // namespace killround
