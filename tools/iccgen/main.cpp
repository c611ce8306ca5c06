// tavo_iccgen OUTDIR MEASURED: writes every ICC profile the print server
// looks for into OUTDIR (created when missing): our input profiles, and the
// output profiles made from measurement (MEASURED/draft.icc, normal.icc and
// high.icc, and their 600-dpi twins draft600.icc, normal600.icc and
// high600.icc, see scripts/make-profiles.sh) under every name the colour-
// conversion rules use, the twins with "_600dpi" before the extension.
// tavo_iccgen --rendering PROFILE [EDGE]: writes the rendering tables of a
// measured profile in place, the printer's gamut edge taken from EDGE when
// given (icc_rendering.h).
// tavo_iccgen --face-table FULL INSIDE OUT: OUT is FULL with a device-to-Lab
// table that follows the printer's step to no ink (icc_face_table.h).
// Exit status 1 on any failure.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "icc_face_table.h"
#include "icc_profiles.h"
#include "icc_rendering.h"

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

static bool Copy(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out)
        return false;
    out << in.rdbuf();
    out.flush();
    return bool(out) && !in.bad();
}

int main(int argc, char **argv)
{
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--rendering") {
        if (WriteRenderingTables(argv[2], argc == 4 ? argv[3] : ""))
            return 0;
        std::fprintf(stderr, "tavo_iccgen: cannot write the rendering tables of %s\n", argv[2]);
        return 1;
    }
    if (argc == 5 && std::string(argv[1]) == "--face-table") {
        if (WriteFaceTable(argv[2], argv[3], argv[4]))
            return 0;
        std::fprintf(stderr, "tavo_iccgen: cannot write %s\n", argv[4]);
        return 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTDIR MEASURED\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1], measured = argv[2];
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
        const std::string file = spec.file;
        const size_t dot = file.rfind('.');
        const std::string twin = file.substr(0, dot) + kTwin600Suffix + file.substr(dot);
        const std::string from = measured + "/" + spec.measured;
        if (!Copy(from + ".icc", dir + "/" + file) || !Copy(from + "600.icc", dir + "/" + twin)) {
            std::fprintf(stderr, "tavo_iccgen: cannot install %s as %s and %s\n", spec.measured, spec.file,
                         twin.c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
