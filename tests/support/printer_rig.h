// printer_rig.h - the whole printer on this machine, for a test: mechsim and
// printcored side by side under a temporary root with our ICC profiles,
// spoken to as a host and an engineer would: pages over port 9100 (the page
// sender), the scenario over mechsim's control socket, the driver's block
// through the device socket. Cut pieces are heard of on mechsim's output.
//
// printcored listens on the fixed ports: a test using the rig holds their
// resource locks (a benchmark runs in a network namespace of its own). Its
// single-instance segment lives under the rig's own TMPDIR
// (printcored_segment.h).
#pragma once

#include "enc_pwm_device.h"
#include "mechsim_control_client.h"
#include "printcored_segment.h"
#include "printer_info.h"
#include "program_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef MECHSIM_PATH
#error "MECHSIM_PATH names the simulator"
#endif
#ifndef PRINTCORED_PATH
#error "PRINTCORED_PATH names the print server"
#endif
#ifndef PAGESEND_PATH
#error "PAGESEND_PATH names the page sender"
#endif
#ifndef TAVOLIN_ICC_DIR
#error "TAVOLIN_ICC_DIR names the generated profiles"
#endif

class CPrinterRig
{
public:
    // The programs the rig runs and the profiles it installs: this build's,
    // unless a benchmark names another build's (main's, for the figures
    // before a change).
    struct Programs {
        std::string mechsim = MECHSIM_PATH;
        std::string printcored = PRINTCORED_PATH;
        std::string pagesend = PAGESEND_PATH;
        std::string iccDir = TAVOLIN_ICC_DIR;
    };

    struct Options {
        // as mechsim's --media takes it: paper wide enough for the whole
        // print width, its left edge just before the page's first column
        // with the driver's default fire position
        std::string media = "continuous width 110 left " + std::to_string(kPaperLeft);
        std::string speed = "4";            // mechsim's --speed; empty: unpaced
        // The QA file printcored starts with: the driver's own defaults with
        // colour conversion on (lcms_mode 3), or none at all.
        bool qaFile = true;
        // PRINTERSETTINGS/LOCALLUTEN
        bool localLut = true;
        // PRINTERSETTINGS/DIRECTIONMODE: 0 both ways, 1 forward passes only
        int directionMode = 0;
        // PRINTERSETTINGS/PAPERTYPE, the media the printer senses: 0
        // continuous, 1 gap labels, 2 black marks
        int paperType = 0;
        // Changes to the QA file's values (with qaFile), e.g. a sensor watched.
        std::function<void(qa_block &)> editQa;
        Programs programs;
    };

    // The default paper's left edge in carriage counts (its column 0).
    static constexpr int kPaperLeft = 920;

    CPrinterRig() = default;
    explicit CPrinterRig(Options options) : m_Options(std::move(options)) {}

    ~CPrinterRig()
    {
        stopServer();
        m_Probe.reset();
        if (m_pSim)
            m_pSim->stop(SIGTERM);
        m_Segment.release();
        qunsetenv("TAVOLIN_ROOT");
    }

    std::string root() const { return m_Root.path().toStdString(); }
    // The root stays on disk after the rig, to be looked at.
    void keepRoot() { m_Root.setAutoRemove(false); }
    std::string file(const std::string &logical) const { return root() + logical; }
    printer_info *block() const { return m_pBlock; }
    ProgramRunner &sim() { return *m_pSim; }
    ProgramRunner &server() { return *m_pServer; }
    // What went wrong in start() or a wait, with the programs' last words.
    const std::string &why() const { return m_strWhy; }

    // The root's folders and profiles; mechsim, the QA file, printcored;
    // true once the printer is ready.
    bool start()
    {
        if (!prepareRoot() || !startSim())
            return false;

        if (m_Options.qaFile) {
            // The start-up has put the driver's defaults into the block.
            if (!pollUntil([&] { return m_pBlock->qa.qa_checksum == QA_CHECKSUM_VALID; }, 60000,
                           kPollStepMs))
                return fail("the driver's QA defaults never appeared");
            qa_block qa = m_pBlock->qa;
            qa.lcms_mode = 3;
            if (m_Options.editQa)
                m_Options.editQa(qa);
            writeFile(QA_FILE_PATH, std::string(reinterpret_cast<const char *>(&qa), sizeof(qa)));
        }
        return startServer();
    }

    // The folders and profiles of the root, and the settings file the rig's
    // options ask for; a test may add files of its own before startSim().
    bool prepareRoot()
    {
        if (!m_Root.isValid() || !m_Tmp.isValid())
            return fail("no temporary folder");
        for (const char *dir : {"/home/root/icc/default", "/opt/prj", "/tmp"})
            QDir().mkpath(m_Root.path() + dir);
        const QDir icc(QString::fromStdString(m_Options.programs.iccDir));
        for (const QString &name : icc.entryList(QDir::Files))
            QFile::copy(icc.filePath(name), m_Root.path() + "/home/root/icc/default/" + name);
        std::string settings = "[PRINTERSETTINGS]\n";
        if (m_Options.localLut)
            settings += "LOCALLUTEN=1\n";
        if (m_Options.directionMode)
            settings += "DIRECTIONMODE=" + std::to_string(m_Options.directionMode) + "\n";
        if (m_Options.paperType)
            settings += "PAPERTYPE=" + std::to_string(m_Options.paperType) + "\n";
        if (m_Options.localLut || m_Options.directionMode || m_Options.paperType)
            writeFile("/home/root/vorelsettings.ini", settings);
        return true;
    }

    // mechsim, and the test's own view of its block through the device socket.
    bool startSim()
    {
        ++m_iSimRuns;
        const std::string name = m_iSimRuns == 1 ? "/mechsim" : "/mechsim-" + std::to_string(m_iSimRuns);
        std::vector<std::string> args = {"--media", m_Options.media};
        if (!m_Options.speed.empty())
            args.insert(args.end(), {"--speed", m_Options.speed});
        m_pSim.reset(new ProgramRunner(m_Options.programs.mechsim,
                                       {{"TAVOLIN_ROOT", root()}, {"HOSTK_ECHO_PRINTK", "1"}},
                                       file(name + ".out"), file(name + ".err"), args));
        if (!m_pSim->waitFor(false, "mechsim: serving ", 60000)
            || !m_pSim->waitFor(true, "Start Thread loop...", 60000))
            return fail("mechsim did not start");
        qputenv("TAVOLIN_ROOT", QFile::encodeName(m_Root.path()));
        m_Probe.reset(new CEncPwmDevice(QStringLiteral("/dev/enc-pwm")));
        if (!m_Probe->open())
            return fail("the device socket did not open");
        m_pBlock = static_cast<printer_info *>(m_Probe->map(0, PI_BLOCK_SIZE));
        if (!m_pBlock)
            return fail("the block did not map");
        return true;
    }

    // mechsim ended by a signal; the block the test saw goes with it.
    int stopSim(int signal = SIGTERM)
    {
        m_pControl.reset();
        m_Probe.reset();
        m_pBlock = nullptr;
        const int status = m_pSim ? m_pSim->stop(signal) : -1;
        return status;
    }

    // printcored, once more after a stop or a kill in the same root: true
    // once it has mapped the block and the printer is ready. Each run
    // writes logs of its own (printcored.err, printcored-2.err, ...).
    bool startServer() { return launchServer() && waitServerReady(); }

    bool launchServer()
    {
        if (!m_Segment.prepare())
            return fail("printcored's segment key could not be prepared");
        // A server of an earlier run left its signature: the next one writes
        // it again once it has mapped the block.
        if (m_pBlock)
            std::memset(m_pBlock->signature, 0, sizeof m_pBlock->signature);
        m_pServer.reset(newServer());
        return true;
    }

    bool waitServerReady(int ms = 120000)
    {
        if (!pollUntil([&] { return std::strcmp(m_pBlock->signature, PI_SIGNATURE_SERVER) == 0; },
                       60000, kPollStepMs))
            return fail("printcored did not map the block");
        if (!pollUntil([&] { return state() == PRT_READY; }, ms, kPollStepMs))
            return fail("the printer never became ready");
        return true;
    }

    // Another printcored in the same root while one runs; its exit status.
    int runSecondServer(int ms = 60000)
    {
        std::unique_ptr<ProgramRunner> second(newServer());
        if (!pollUntil([&] { return second->finished(); }, ms, kPollStepMs))
            return -1;
        return second->stop(SIGKILL);
    }

    void stopServer(int signal = SIGTERM)
    {
        if (m_pServer) {
            m_pServer->stop(signal);
            m_pServer.reset();
        }
    }

    // printcored killed as a power cut kills it: no code of its own runs.
    void killServer() { stopServer(SIGKILL); }
    CPrintcoredSegment &segment() { return m_Segment; }
    std::string tmpDir() const { return m_Tmp.path().toStdString(); }

    uint8_t state() const { return __atomic_load_n(&m_pBlock->status.state, __ATOMIC_ACQUIRE); }
    uint8_t busyMask() const
    {
        return __atomic_load_n(&m_pBlock->status.print_selected, __ATOMIC_ACQUIRE);
    }

    // Waits until printcored's log of this run holds text.
    bool waitForServerLog(const std::string &text, int ms = 60000)
    {
        if (m_pServer && m_pServer->waitFor(true, text, ms))
            return true;
        return fail("printcored never logged \"" + text + "\"");
    }
    bool waitForSimLog(const std::string &text, int ms = 60000)
    {
        if (m_pSim && m_pSim->waitFor(true, text, ms))
            return true;
        return fail("mechsim never logged \"" + text + "\"");
    }

    // A file under the root, as bytes; empty when it is not there.
    std::string readFile(const std::string &logical) const
    {
        QFile f(QString::fromStdString(file(logical)));
        if (!f.open(QIODevice::ReadOnly))
            return std::string();
        const QByteArray bytes = f.readAll();
        return std::string(bytes.constData(), size_t(bytes.size()));
    }

    void writeFile(const std::string &logical, const std::string &bytes)
    {
        QFile f(QString::fromStdString(file(logical)));
        QDir().mkpath(QFileInfo(f).absolutePath());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes.data(), qint64(bytes.size()));
    }

    // Pieces mechsim announced so far, as PNG paths.
    std::vector<std::string> pieces() const
    {
        std::vector<std::string> list;
        const std::string out = m_pSim ? m_pSim->out() : std::string();
        const std::string tag = "mechsim: piece ";
        for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
            const size_t end = out.find('\n', at);
            if (end == std::string::npos)
                break;
            list.push_back(out.substr(at + tag.size(), end - at - tag.size()));
        }
        return list;
    }

    // Waits until at least count pieces were announced.
    bool waitForPieces(size_t count, int ms = 300000)
    {
        if (pollUntil([&] { return pieces().size() >= count; }, ms, 50))
            return true;
        return fail("no piece " + std::to_string(count));
    }

#ifdef USBHOST_PATH
    // The USB host tool with arguments; its exit status, its errors in err.
    int usbHost(std::vector<std::string> args, std::string *err)
    {
        ProgramRunner host(USBHOST_PATH, {{"TAVOLIN_ROOT", root()}}, file("/usbhost.out"), file("/usbhost.err"),
                           std::move(args));
        if (!pollUntil([&] { return host.finished(); }, 600000, 50))
            host.stop(SIGKILL);
        *err = host.err();
        return host.stop(SIGKILL);
    }
#endif

    // The page sender with arguments; its exit status.
    int sendPage(std::vector<std::string> args, int ms = 300000)
    {
        // Qt converts a large image on its thread pool, whose locking the
        // thread sanitizer cannot see inside Qt's own (uninstrumented) code.
        const char *tsan = std::getenv("TSAN_OPTIONS");
        ProgramRunner sender(m_Options.programs.pagesend,
                             {{"TSAN_OPTIONS", std::string(tsan ? tsan : "")
                                                   + " ignore_noninstrumented_modules=1"}},
                             file("/pagesend.out"), file("/pagesend.err"), std::move(args));
        if (!pollUntil([&] { return sender.finished(); }, ms, 50))
            sender.stop(SIGKILL);
        const int status = sender.stop(SIGKILL);
        if (status != 0)
            fail("pagesend ended with " + std::to_string(status) + ": " + sender.err());
        return status;
    }

    // One request on mechsim's control socket; its reply line.
    std::string control(const std::string &line)
    {
        if (!m_pControl)
            m_pControl.reset(new CMechsimControl(file("/run/mechsim.ctl")));
        return m_pControl->ask(line);
    }

    // True when a sanitizer has reported in the present programs' logs.
    bool sanitizerReport() const
    {
        for (const ProgramRunner *program : {m_pSim.get(), m_pServer.get()})
            if (program && firstReport(program->err()) != std::string::npos)
                return true;
        return false;
    }

    // The last lines of both programs' logs, for a failure's message; a
    // sanitizer's first report is given whole, wherever it stands in the log.
    std::string logs() const
    {
        std::string text;
        if (m_pSim)
            text += "\n---- mechsim\n" + report(m_pSim->err()) + tail(m_pSim->err());
        if (m_pServer)
            text += "\n---- printcored\n" + report(m_pServer->err()) + tail(m_pServer->err());
        return text;
    }

private:
    bool fail(const std::string &what)
    {
        m_strWhy = what + logs();
        return false;
    }

    static size_t firstReport(const std::string &log)
    {
        size_t first = std::string::npos;
        for (const char *tag : {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer",
                                "runtime error:"})
            first = std::min(first, log.find(tag));
        return first;
    }

    // The first report up to the sanitizer's summary line, at most 200 lines.
    static std::string report(const std::string &log)
    {
        size_t from = firstReport(log);
        if (from == std::string::npos)
            return std::string();
        from = log.rfind('\n', from);
        from = from == std::string::npos ? 0 : from + 1;
        size_t to = log.find("SUMMARY:", from);
        to = to == std::string::npos ? log.size() : log.find('\n', to);
        std::string text = log.substr(from, to == std::string::npos ? std::string::npos : to - from);
        size_t at = 0;
        for (int n = 0; n < 200 && at != std::string::npos; ++n)
            at = text.find('\n', at + 1);
        if (at != std::string::npos)
            text.resize(at);
        return text + "\n---- (last lines)\n";
    }

    static std::string tail(const std::string &text, size_t lines = 40)
    {
        if (text.empty())
            return text;
        size_t at = text.size();
        for (size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n)
            at = text.rfind('\n', at - 1);
        return at == std::string::npos ? text : text.substr(at + 1);
    }

    ProgramRunner *newServer()
    {
        ++m_iServerRuns;
        const std::string name =
            m_iServerRuns == 1 ? "/printcored" : "/printcored-" + std::to_string(m_iServerRuns);
        return new ProgramRunner(m_Options.programs.printcored,
                                 {{"TAVOLIN_ROOT", root()},
                                  {"TMPDIR", m_Tmp.path().toStdString()},
                                  {"QT_FORCE_STDERR_LOGGING", "1"},
                                  {"QT_QPA_PLATFORM", "offscreen"}},
                                 file(name + ".out"), file(name + ".err"));
    }

    Options m_Options;
    QTemporaryDir m_Root;
    QTemporaryDir m_Tmp;
    CPrintcoredSegment m_Segment{m_Tmp.path()};
    std::unique_ptr<ProgramRunner> m_pSim;
    std::unique_ptr<ProgramRunner> m_pServer;
    std::unique_ptr<CEncPwmDevice> m_Probe;
    std::unique_ptr<CMechsimControl> m_pControl;
    printer_info *m_pBlock = nullptr;
    std::string m_strWhy;
    int m_iSimRuns = 0;
    int m_iServerRuns = 0;
};
