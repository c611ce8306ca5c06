// program_runner.h - a program of the build started for a test: its own
// environment additions, standard output and error in files, stopped by a
// signal and waited for. Killed if the test ends first.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "poll_until.h"

// Reading a program's output files is costly; they are looked at this often.
constexpr int kPollStepMs = 10;

extern char **environ;

class ProgramRunner
{
public:
    ProgramRunner(std::string path, std::vector<std::pair<std::string, std::string>> env,
                  std::string outFile, std::string errFile, std::vector<std::string> args = {})
        : m_Out(std::move(outFile)), m_Err(std::move(errFile))
    {
        std::vector<std::string> entries;
        for (char **e = environ; *e; ++e) {
            bool replaced = false;
            for (const auto &kv : env)
                replaced |= std::strncmp(*e, (kv.first + "=").c_str(), kv.first.size() + 1) == 0;
            if (!replaced)
                entries.emplace_back(*e);
        }
        for (const auto &kv : env)
            entries.push_back(kv.first + "=" + kv.second);
        std::vector<char *> envp;
        for (std::string &s : entries)
            envp.push_back(&s[0]);
        envp.push_back(nullptr);
        std::vector<char *> argv = {&path[0]};
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);

        const int out = ::open(m_Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(m_Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out);
        ::close(err);
    }

    ~ProgramRunner()
    {
        if (m_Pid > 0 && m_iStatus < 0) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }

    bool started() const { return m_Pid > 0; }
    pid_t pid() const { return m_Pid; }
    // True once the program has ended (its status is then stop()'s result).
    bool finished() { return m_iStatus >= 0 || reap(); }
    std::string out() const { return read(m_Out); }
    std::string err() const { return read(m_Err); }

    // Waits until the named output holds text.
    bool waitFor(bool stdErr, const std::string &text, int ms = 20000)
    {
        return pollUntil([&] { return (stdErr ? err() : out()).find(text) != std::string::npos; },
                         ms, kPollStepMs);
    }

    // Sends sig and waits for the exit; the exit status, or -1 (still running,
    // or never started: no PID, nothing is signalled) or 128 + signal for a
    // program that a signal ended.
    int stop(int sig = SIGTERM, int ms = 20000)
    {
        if (m_iStatus >= 0 || m_Pid <= 0)
            return m_iStatus;
        ::kill(m_Pid, sig);
        pollUntil([&] { return reap(); }, ms, kPollStepMs);
        return m_iStatus;
    }

private:
    bool reap()
    {
        int status = 0;
        if (::waitpid(m_Pid, &status, WNOHANG) != m_Pid)
            return false;
        m_iStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    static std::string read(const std::string &file)
    {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string m_Out, m_Err;
    pid_t m_Pid = -1;
    int m_iStatus = -1;
};
