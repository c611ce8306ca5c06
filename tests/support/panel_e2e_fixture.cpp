/*
 * Runs the panel's end-to-end tests against real mechsim and printcored programs under a private
 * temporary root that the constructor points TAVOLIN_ROOT at. StartPanel writes the edition's
 * settings (and a QA file, when given) into that root and starts mechsim. It waits for mechsim's
 * serving line and, with an edit function, rewrites the QA file from the driver's block. It then
 * starts printcored, waits until the panel port listens, and opens the edition's screen until it
 * connects. Stopping runs the other way: the control client, then printcored and its segment, then
 * mechsim. The other helpers ask mechsim's control socket or read the cut pieces' images.
 */
#include "panel_e2e_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <csignal>

#include "cmainscreenbase.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "enc_pwm_device.h"
#include "fake_print_server.h"
#include "printer_info.h"
#include "settings_app.h"
#include "tavo_path.h"

#ifndef MECHSIM_PATH
#error "MECHSIM_PATH names the simulator"
#endif
#ifndef PRINTCORED_PATH
#error "PRINTCORED_PATH names the print server"
#endif

namespace {

const char kVendorFile[] = "/home/root/vendor.ini";
constexpr quint16 PANEL_PORT = 9999;
// In the state column of /proc/net/tcp, a listening socket shows as hex 0A.
constexpr int TCP_LISTEN = 0x0A;

// Whether something listens on `port` of this network namespace, as the
// kernel's socket tables say; asking by a connection would be a client of
// its own to the print server.
bool Listening(quint16 port)
{
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        // A table that cannot be opened, such as tcp6 without IPv6, is skipped.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        in.readLine();   // the heading
        while (!in.atEnd()) {
            const QStringList fields = in.readLine().simplified().split(QLatin1Char(' '));
            if (fields.size() < 4)
                continue;
            const QString local = fields.at(1);
            bool okPort = false, okState = false;
            // The local address ends in a hex port after its last colon, so "0100007F:270F" gives
            // 9999. This also holds for the longer tcp6 addresses.
            const uint localPort = local.mid(local.lastIndexOf(QLatin1Char(':')) + 1).toUInt(&okPort, 16);
            const uint state = fields.at(3).toUInt(&okState, 16);
            if (okPort && okState && localPort == port && state == TCP_LISTEN)
                return true;
        }
    }
    return false;
}

}  // namespace

// Each test gets a root of its own below the program's: what one test's
// programs saved (settings, counters, bookkeeping) must not steer the next.
CPanelEndToEnd::CPanelEndToEnd() : m_OldRoot(qgetenv("TAVOLIN_ROOT"))
{
    // Without a TAVOLIN_ROOT to replace, or without a temporary dir, m_strRoot stays empty and
    // StartPanel fails with a message.
    if (!m_OldRoot.isEmpty() && m_Root.isValid()) {
        qputenv("TAVOLIN_ROOT", QFile::encodeName(m_Root.path()));
        m_strRoot = QFile::encodeName(m_Root.path()).toStdString();
    }
}

CPanelEndToEnd::~CPanelEndToEnd()
{
    // The programs stop here, before m_Root's own destructor removes the directory they run in.
    StopPrograms();
    if (!m_OldRoot.isEmpty())
        qputenv("TAVOLIN_ROOT", m_OldRoot);
}

bool CPanelEndToEnd::StartPanel(int vendor, int speed, const std::function<void(struct qa_block&)>& edit)
{
    // The edit is kept and applied after mechsim starts. The empty QA file passed on means no file
    // is written before then.
    m_EditQa = edit;
    return StartPanel(vendor, speed, QByteArray());
}

bool CPanelEndToEnd::StartPanel(int vendor, int speed, const QByteArray& qaFile)
{
    if (m_strRoot.empty()) {
        ADD_FAILURE() << "no TAVOLIN_ROOT: link panel_test_main";
        return false;
    }
    // Resetting to defaults first keeps values a previous test left in this process out of the
    // saved settings.
    g_AppConfig = settings_app();
    g_AppConfig.Settings_load();
    g_AppConfig.m_iVendor = vendor;
    g_AppConfig.Settings_save();
    // This checks that the save really landed under this test's root, e.g.
    // "<root>/home/root/vendor.ini".
    if (!QFileInfo::exists(QString::fromStdString(m_strRoot) + QString::fromLatin1(kVendorFile))) {
        ADD_FAILURE() << "the settings were not written";
        return false;
    }

    if (!qaFile.isEmpty()) {
        const QString path = QString::fromStdString(m_strRoot) + QStringLiteral(QA_FILE_PATH);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(qaFile) != qaFile.size()) {
            ADD_FAILURE() << "the QA file was not written";
            return false;
        }
    }

    m_pMechsim = std::make_unique<ProgramRunner>(
        MECHSIM_PATH, std::vector<std::pair<std::string, std::string>>{{"TAVOLIN_ROOT", m_strRoot}},
        m_strRoot + "/mechsim.out", m_strRoot + "/mechsim.err",
        std::vector<std::string>{"--speed", std::to_string(speed), "--media", "continuous width 110 left 920"});
    if (!m_pMechsim->waitFor(false, "mechsim: serving ", WAIT_MS)) {
        ADD_FAILURE() << "mechsim did not start: " << m_pMechsim->err();
        return false;
    }
    // The driver's QA defaults exist only once mechsim runs. The file is written before printcored
    // starts, so it is in place for that start.
    if (m_EditQa && !WriteDriversQa())
        return false;
    if (!StartPrintServer())
        return false;
    m_pControl = std::make_unique<CMechsimControl>(m_strRoot + "/run/mechsim.ctl");

    // Reloading lets the screen see the settings exactly as they were saved.
    g_AppConfig.Settings_load();
    m_pScreen = CreateE2eMainScreen(g_AppConfig.m_iVendor);
    m_pScreen->show();
    auto* base = dynamic_cast<CMainScreenBase*>(m_pScreen);
    // A screen that is not a CMainScreenBase also counts as a failed start.
    if (base == nullptr || !WaitUntil([base] { return base->m_bConnected == 1; }, WAIT_MS)) {
        ADD_FAILURE() << "the screen did not connect\n" << Logs();
        return false;
    }
    return true;
}

bool CPanelEndToEnd::StartPrintServer()
{
    // printcored and the segment get the same TMPDIR, so both use the same segment key.
    const QString tmp = qEnvironmentVariable("TMPDIR");
    m_pSegment = std::make_unique<CPrintcoredSegment>(tmp);
    if (!m_pSegment->prepare()) {
        ADD_FAILURE() << "printcored's segment key is taken";
        return false;
    }
    // Each start logs to files of its own, so that the output of one before
    // a restart stays readable.
    ++m_iPrintcoredStarts;
    // The first start logs to "/printcored.out" and ".err"; the second start logs to
    // "/printcored-2.out" and so on.
    const std::string name =
        m_iPrintcoredStarts == 1 ? "/printcored" : "/printcored-" + std::to_string(m_iPrintcoredStarts);
    m_pPrintcored = std::make_unique<ProgramRunner>(
        PRINTCORED_PATH,
        std::vector<std::pair<std::string, std::string>>{
            {"TAVOLIN_ROOT", m_strRoot}, {"TMPDIR", tmp.toStdString()}, {"QT_FORCE_STDERR_LOGGING", "1"}},
        m_strRoot + name + ".out", m_strRoot + name + ".err");
    if (!WaitForPanelPort(WAIT_MS)) {
        ADD_FAILURE() << "printcored does not listen on the panel port\n" << Logs();
        return false;
    }
    return true;
}

void CPanelEndToEnd::StopPrintServer()
{
    if (m_pPrintcored) {
        // printcored has no shutdown of its own; its segment goes below.
        m_pPrintcored->stop(SIGKILL);
        m_pPrintcored.reset();
    }
    // The segment is released even when no printcored was running, so a later StartPrintServer can
    // prepare it again.
    if (m_pSegment)
        m_pSegment->release();
    m_pSegment.reset();
}

bool CPanelEndToEnd::WriteDriversQa()
{
    CEncPwmDevice device(QStringLiteral("/dev/enc-pwm"));
    // Maps the driver's printer_info block through the simulated device, then polls until its QA
    // checksum is valid, which means the driver has filled in its defaults.
    auto* block = device.open() ? static_cast<printer_info*>(device.map(0, PI_BLOCK_SIZE)) : nullptr;
    if (block == nullptr
        || !pollUntil([block] { return block->qa.qa_checksum == QA_CHECKSUM_VALID; }, WAIT_MS, kPollStepMs)) {
        ADD_FAILURE() << "the driver's QA defaults never appeared\n" << Logs();
        return false;
    }
    // Copies the driver's block, lets the test edit the copy, then writes the whole struct as raw
    // bytes.
    qa_block qa = block->qa;
    m_EditQa(qa);
    const QString path = QString::fromStdString(m_strRoot) + QStringLiteral(QA_FILE_PATH);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(&qa), sizeof qa) != sizeof qa) {
        ADD_FAILURE() << "the QA file was not written";
        return false;
    }
    return true;
}

bool CPanelEndToEnd::WaitForPanelPort(int timeoutMs)
{
    // Polls the kernel's socket tables instead of connecting, so printcored gets no extra client.
    return pollUntil([] { return Listening(PANEL_PORT); }, timeoutMs, kPollStepMs);
}

void CPanelEndToEnd::TearDown()
{
    // The screen goes first, then its listeners, then the programs it talks to. The default
    // settings are saved last, so the root's files end up holding defaults.
    delete m_pScreen;
    m_pScreen = nullptr;
    DeleteE2eListeners();
    StopPrograms();
    g_AppConfig = settings_app();
    g_AppConfig.Settings_save();
}

void CPanelEndToEnd::StopPrograms()
{
    // The control client closes before mechsim, the program it talks to, stops.
    m_pControl.reset();
    StopPrintServer();
    if (m_pMechsim) {
        m_pMechsim->stop(SIGTERM);
        m_pMechsim.reset();
    }
}

std::string CPanelEndToEnd::Control(const std::string& request)
{
    return m_pControl ? m_pControl->ask(request) : std::string();
}

// For example, "ok 3 ..." gives 3. A reply other than "ok", an unparsable count, or no control
// client gives -1.
int CPanelEndToEnd::Pieces()
{
    // "ok <pieces> <length> ..."
    const std::string reply = Control("get paper-pieces");
    const QStringList fields = QString::fromStdString(reply).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 2 || fields.at(0) != QLatin1String("ok"))
        return -1;
    bool ok = false;
    const int pieces = fields.at(1).toInt(&ok);
    return ok ? pieces : -1;
}

bool CPanelEndToEnd::WaitForPiece(int before, int timeoutMs)
{
    // While Pieces returns -1, the count never exceeds a `before` of 0 or more, so the wait runs
    // out.
    return WaitUntil([&] { return Pieces() > before; }, timeoutMs);
}

QStringList CPanelEndToEnd::PieceFiles() const
{
    QStringList files;
    if (!m_pMechsim)
        return files;
    const QString tag = QStringLiteral("mechsim: piece ");
    for (const QString& line : QString::fromStdString(m_pMechsim->out()).split(QLatin1Char('\n'))) {
        if (line.startsWith(tag))
            files << line.mid(tag.size()).trimmed();
    }
    return files;
}

std::string CPanelEndToEnd::Logs() const
{
    std::string out;
    if (m_pMechsim)
        out += "--- mechsim\n" + m_pMechsim->err();
    if (m_pPrintcored)
        out += "--- printcored\n" + m_pPrintcored->err();
    return out;
}

bool CPanelEndToEnd::WaitPrinterReady(int timeoutMs)
{
    return WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == 1; }, timeoutMs);
}

void CPanelEndToEnd::CutEveryPageAsItIs()
{
    _Printer_Settings_ settings{};
    // The mirror is edited first, and the same settings are then sent to the print server, so the
    // two agree.
    g_PtrCtrl->EditMirror([&settings](CTavoMirror& m) {
        m.m_PrinterSettings.CutOption = PS_CUT_EVERY_PAGE;
        m.m_PrinterSettings.Layout = 0;
        m.m_PrinterSettings.AutoRotation = 0;
        settings = m.m_PrinterSettings;
    });
    g_PtrCtrl->SetPrinterSettings(&settings);
}

QRect CPanelEndToEnd::InkedBox(const QImage& piece)
{
    // Converting to RGB32 lets each pixel be read as a QRgb. The mask drops alpha, so any pixel
    // that is not pure white counts as inked.
    const QImage rgb = piece.convertToFormat(QImage::Format_RGB32);
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((line[x] & 0xFFFFFF) != 0xFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The corners are inclusive: a single inked pixel at (5,7) gives a 1x1 rect at (5,7).
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

double CPanelEndToEnd::InkShare(int piece)
{
    // Piece 7 reads "piece-0007-ink.png" under the root. Any non-black RGB counts as ink, so the
    // result lies between 0 and 1.
    const QImage image(
        tavo::path(QStringLiteral("/var/mechsim/pieces/piece-%1-ink.png").arg(piece, 4, 10, QChar('0'))));
    if (image.isNull())
        return -1;
    long long inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += (image.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
    return double(inked) / (double(image.width()) * image.height());
}
