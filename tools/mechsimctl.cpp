// mechsimctl - scenario requests to a running mechsim, for people and
// scripts: sets the simulated printer's inputs and reads its outputs over
// the root's "/run/mechsim.ctl".
//
// Usage: TAVOLIN_ROOT=<root> mechsimctl [--socket <path>] [<request>...]
//   mechsimctl set die-temp 75      one request from the words given
//   mechsimctl get line.svc-ms1
//   mechsimctl list                 every name, its access and its values
//   mechsimctl < requests           one request per line of the input
// Each reply line is printed as it comes. Exit status: 0 when every reply
// was "ok", 1 when one was an error, 2 when mechsim could not be reached.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "mechsim_control_client.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: TAVOLIN_ROOT=<root> mechsimctl [--socket <path>] [<request>...]\n"
                 "       (no request: one request per line of the input; \"list\" names them)\n");
    return 2;
}

// 0 ok, 1 an error reply, 2 no reply.
int ask(CMechsimControl &control, const std::string &request, const std::string &path)
{
    std::string reply;
    if (!control.request(request, &reply)) {
        std::fprintf(stderr, "mechsimctl: %s: %s\n", path.c_str(), std::strerror(errno));
        return 2;
    }
    std::printf("%s\n", reply.c_str());
    std::fflush(stdout);
    return reply == "ok" || reply.compare(0, 3, "ok ") == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string path;
    int first = 1;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--socket") == 0) {
        if (argc < 3)
            return usage();
        path = argv[2];
        first = 3;
    }
    if (path.empty())
        path = CMechsimControl::defaultPath();

    CMechsimControl control(path);
    if (!control.connect()) {
        std::fprintf(stderr, "mechsimctl: cannot reach mechsim at %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 2;
    }
    if (first < argc) {
        std::string request;
        for (int i = first; i < argc; ++i)
            request += (i > first ? " " : "") + std::string(argv[i]);
        return ask(control, request, path);
    }
    int status = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        const int rc = ask(control, line, path);
        if (rc == 2)
            return 2;
        status |= rc;
    }
    return status;
}
