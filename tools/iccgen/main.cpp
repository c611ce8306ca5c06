// tavo_iccgen OUTDIR: writes every ICC profile the print server looks for
// into OUTDIR (created when missing). Exit status 1 on any failure.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "icc_profiles.h"

static bool MakeDirs(const std::string &dir)
{
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            const std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    if (!MakeDirs(dir)) {
        std::perror(dir.c_str());
        return 1;
    }
    int failed = 0;
    for (const IccInputSpec &spec : kInputProfiles) {
        if (!WriteInputProfile(spec, dir + "/" + spec.file)) {
            std::fprintf(stderr, "tavo_iccgen: cannot write %s\n", spec.file);
            ++failed;
        }
    }
    for (const IccOutputSpec &spec : kOutputProfiles) {
        if (!WriteOutputProfile(spec, dir + "/" + spec.file)) {
            std::fprintf(stderr, "tavo_iccgen: cannot write %s\n", spec.file);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
