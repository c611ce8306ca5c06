#include "kill_round_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include <signal.h>

// A read-back of the printer settings (the reply to command 14, and command
// 9's reply read right after it) that says its values are not stored yet:
// such a value gone after a kill was not acknowledged as kept. The settings
// record says so in its byte 14 (NotStored), the status reply with its bit
// STATUS_ERR_SETTINGS_NOT_STORED; a print server that says neither (byte 14
// was reserved and zero) has every read-back count as stored.
bool SettingsNotStoredYet(const _VorelPacketT &settingsReply, const _VorelPacketT &statusReply)
{
    if (PacketRecord<_Printer_Settings_>(settingsReply).NotStored != 0)
        return true;
    return statusReply.Command == CMD_GETSTATUS1
           && (PacketRecord<_GetStatus2Body_>(statusReply).ErrorBits & STATUS_ERR_SETTINGS_NOT_STORED) != 0;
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

namespace killround {

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool ask(uint16_t port, uint32_t command, _VorelPacketT *reply, const void *body, size_t size)
{
    CWireClient client(port, kAnswerMs);
    return client.connected() && client.ask(command, reply, body, size);
}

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

bool Positions::operator==(const Positions &o) const
{
    return std::equal(v, v + 6, o.v);
}


RoundFigures CKillRound::run()
{
    if (!m_Rig.start())
        return notRun("the printer did not start: " + m_Rig.why().substr(0, m_Rig.why().find('\n')));
    // The block says ready before the ports answer, and a loaded machine
    // may keep an answer past kAnswerMs: asked again until it comes.
    Status before;
    if (!pollUntil([&] { return (before = readStatus(m_StatusPort)).ok; }, kStartStatusMs, 100))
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
    if (!m_F.notes.empty()) {
        if (m_Setup.verbose)
            std::fprintf(stderr, "%s\n", m_Rig.logs().c_str());
        keepRoot();
    }
    return m_F;
}

// SIGKILL to the target, as a power cut or a crash ends it: printcored, then
// mechsim at once, before either is waited for.
void CKillRound::kill()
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
bool CKillRound::restart()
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
bool CKillRound::up()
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

void CKillRound::takePieces()
{
    const std::vector<std::string> list = m_Rig.pieces();
    for (size_t i = m_SeenOfRun; i < list.size(); ++i)
        m_Pieces.push_back({list[i], ReadPieceInk(list[i])});
    m_SeenOfRun = std::max(m_SeenOfRun, list.size());
}

// The pieces counted, the counter's rise against them, and the copies
// neither printed nor reported.
void CKillRound::tally()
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

    Status end;
    if (pollUntil([&] { return (end = readStatus(m_StatusPort)).ok; }, kStartStatusMs, 100)) {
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

}  // namespace killround


bool MeasureReferencePages(RoundSetup *setup, std::string *why)
{
    using namespace killround;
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
    killround::CKillRound round(target, point, setup, random);
    return round.run();
}
