// colourchart - our colour chart (colour_chart.h), drawn and measured.
//
// Usage: colourchart chart [--dpi 600] <page.png>
//        colourchart measure [options] <piece.png>
// "chart" draws the page. "measure" finds the chart on a printed piece (its
// log beside it gives the passes) and prints what the colours got:
//   - each patch against its sRGB colour (CIEDE2000): in-gamut patches
//     (those the profile reaches within 1 dE00) as mean, 95th percentile and
//     largest; the hue error of the others;
//   - the chroma of the six full colours against the most the printer makes
//     at their printed hue;
//   - the smallest step of the grey ramp and of each colour ramp;
//   - the profile's accuracy: each patch against what the profile predicts
//     for the device values the page was sent with;
//   - banding: the worst 0.5 mm band of any patch against its median, and
//     the hairlines at the passes' first nozzle rows;
//   - black: RGB 0, 0, 0 against the darkest the printer makes.
// Options:
//   --dpi 600            the page was drawn at 600 dpi
//   --profile FILE       the output profile the page was converted with (or,
//                        with --off, the one its device values are judged by)
//   --input FILE         the input profile (default: built-in sRGB)
//   --older              the older colour mode: built-in sRGB, perceptual
//   --off                the page was printed without conversion
//   --save FILE          writes each patch's L*, a*, b* to FILE
//   --against FILE       compares each patch with a saved measurement, with
//                        --profile also apart for the patches inside and
//                        outside its gamut
//   --rows               prints the stripes' L* by rows from a pass's first
//                        nozzle row
//   --list               prints every patch's figures
// Exit status 0, or 1 when the chart is not found or a file cannot be read.
#include "colour_chart.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using namespace printcheck;

namespace {

const double kInGamut = 1.0;        // dE00 of a profile round trip that counts as inside

double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t i = size_t(std::floor(at));
    const double f = at - double(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

double Mean(const std::vector<double> &v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return v.empty() ? 0 : s / double(v.size());
}

bool ReadSaved(const QString &file, QVector<Lab> *labs)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!f.atEnd()) {
        const QStringList v = QString::fromUtf8(f.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (v.size() < 4)
            continue;
        Lab l;
        l.L = v[1].toDouble();
        l.a = v[2].toDouble();
        l.b = v[3].toDouble();
        labs->append(l);
    }
    return true;
}

int Chart(const QStringList &args, int dpi)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "colourchart chart: give the page file\n");
        return 1;
    }
    const QImage page = ColourChartPage(ColourChartPatches(dpi), dpi);
    if (!page.save(args[0])) {
        std::fprintf(stderr, "colourchart: cannot write %s\n", qPrintable(args[0]));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    a.removeFirst();
    if (a.isEmpty() || (a[0] != QLatin1String("chart") && a[0] != QLatin1String("measure"))) {
        std::fprintf(stderr, "usage: colourchart chart [--dpi 600] <page.png>\n"
                             "       colourchart measure [--dpi 600] [--profile F [--input F] [--older|--off]]\n"
                             "                           [--save F] [--against F] [--rows] <piece.png>\n");
        return 1;
    }
    const bool chart = a.takeFirst() == QLatin1String("chart");
    int dpi = 300;
    QString profile, input, save, against;
    bool older = false, off = false, rowsWanted = false, list = false;
    QStringList rest;
    for (int i = 0; i < a.size(); ++i) {
        auto value = [&]() { return i + 1 < a.size() ? a[++i] : QString(); };
        if (a[i] == QLatin1String("--dpi"))
            dpi = value().toInt() == 600 ? 600 : 300;
        else if (a[i] == QLatin1String("--profile"))
            profile = value();
        else if (a[i] == QLatin1String("--input"))
            input = value();
        else if (a[i] == QLatin1String("--save"))
            save = value();
        else if (a[i] == QLatin1String("--against"))
            against = value();
        else if (a[i] == QLatin1String("--older"))
            older = true;
        else if (a[i] == QLatin1String("--off"))
            off = true;
        else if (a[i] == QLatin1String("--rows"))
            rowsWanted = true;
        else if (a[i] == QLatin1String("--list"))
            list = true;
        else
            rest += a[i];
    }
    if (chart)
        return Chart(rest, dpi);
    if (rest.size() != 1) {
        std::fprintf(stderr, "colourchart measure: give the piece\n");
        return 1;
    }
    const QVector<ColourPatch> patches = ColourChartPatches(dpi);
    const QImage page = ColourChartPage(patches, dpi);
    const QImage piece(rest[0]);
    const QFileInfo info(rest[0]);
    QString log = info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral(".log");
    if (!QFileInfo::exists(log))
        log.clear();
    QVector<PatchRows> m;
    QString why;
    if (piece.isNull() || !MeasureColourChart(piece, page, dpi, log, patches, &m, &why)) {
        std::fprintf(stderr, "colourchart: %s\n", piece.isNull() ? "cannot read the piece" : qPrintable(why));
        return 1;
    }
    for (int i = 0; i < m.size(); ++i)
        if (!m[i].valid) {
            std::fprintf(stderr, "colourchart: %s lies off the piece\n", qPrintable(patches[i].name));
            return 1;
        }
    CPrinterProfile prof;
    const bool haveProfile = !profile.isEmpty();
    if (haveProfile && !prof.Open(profile, input, older)) {
        std::fprintf(stderr, "colourchart: cannot use the profiles\n");
        return 1;
    }
    const int n = kColourChartPatches;  // the stripes are for banding only

    if (haveProfile) {
        // Against the page's colours.
        std::vector<double> inside, hueErr, accuracy, lightL, lightB;
        int worstHue = -1, worstAcc = -1;
        for (int i = 0; i < n; ++i) {
            const Lab target = SrgbToLab(patches[i].colour);
            const double d = DeltaE00(m[i].lab, target);
            const bool in = prof.InGamut(target, kInGamut);
            if (in) {
                inside.push_back(d);
            } else if (target.chroma() >= 5.0) {
                const double e = HueDifference(m[i].lab.hue(), target.hue());
                if (hueErr.empty() || e > *std::max_element(hueErr.begin(), hueErr.end()))
                    worstHue = i;
                hueErr.push_back(e);
            }
            // What the profile promises for the device values sent.
            quint8 sent[3] = {quint8(qRed(patches[i].colour)), quint8(qGreen(patches[i].colour)),
                              quint8(qBlue(patches[i].colour))};
            if (!off)
                prof.Sent(patches[i].colour, sent);
            const Lab promised = prof.Promised(sent);
            const double acc = DeltaE00(m[i].lab, promised);
            if (accuracy.empty() || acc > *std::max_element(accuracy.begin(), accuracy.end()))
                worstAcc = i;
            accuracy.push_back(acc);
            if (list)
                std::printf("%-28s %s target %5.1f %6.1f %6.1f printed %5.1f %6.1f %6.1f dE00 %5.2f; sent %3d %3d %3d "
                            "promised %5.1f %6.1f %6.1f dE00 %4.2f; bands %.2f\n",
                            qPrintable(patches[i].name), in ? "in " : "out", target.L, target.a, target.b, m[i].lab.L,
                            m[i].lab.a, m[i].lab.b, d, sent[0], sent[1], sent[2], promised.L, promised.a, promised.b,
                            acc, m[i].banding.worst);
            if (promised.L > 70) {
                lightL.push_back(m[i].lab.L - promised.L);
                lightB.push_back(m[i].lab.b - promised.b);
            }
            if (patches[i].kind == kGreyRamp && patches[i].step == kGreyRampSteps - 1)
                std::printf("black: RGB 0,0,0 sent as device %d,%d,%d, printed L* %.1f; the printer's darkest "
                            "(device 0,0,0) L* %.1f\n",
                            sent[0], sent[1], sent[2], m[i].lab.L, prof.Black().L);
        }
        if (!off) {
            std::printf("in gamut: %zu patches, dE00 mean %.2f, 95th percentile %.2f, largest %.2f\n", inside.size(),
                        Mean(inside), Percentile(inside, 0.95),
                        inside.empty() ? 0.0 : *std::max_element(inside.begin(), inside.end()));
            std::printf("out of gamut: %zu patches, hue error mean %.1f, largest %.1f degrees (%s)\n", hueErr.size(),
                        Mean(hueErr), hueErr.empty() ? 0.0 : *std::max_element(hueErr.begin(), hueErr.end()),
                        worstHue >= 0 ? qPrintable(patches[worstHue].name) : "-");
            std::printf("full colours, chroma against the printer's at their printed hue:");
            for (int i = 0; i < n; ++i)
                if (patches[i].kind == kColourRamp && patches[i].step == kColourRampSteps - 1) {
                    const double most = prof.GamutChroma(m[i].lab.hue());
                    std::printf(" %s %.0f %% (h %.0f, target %.0f)", qPrintable(patches[i].name.section(' ', 0, 0)),
                                100.0 * m[i].lab.chroma() / most, m[i].lab.hue(),
                                SrgbToLab(patches[i].colour).hue());
                }
            std::printf("\n");
        }
        std::printf("profile accuracy: dE00 mean %.2f, largest %.2f (%s); above L* 70: L* %+.2f, b* %+.2f\n",
                    Mean(accuracy), *std::max_element(accuracy.begin(), accuracy.end()),
                    qPrintable(patches[worstAcc].name), Mean(lightL), Mean(lightB));
    }

    // Ramps.
    {
        std::map<int, std::vector<int>> ramps;     // -1 grey, 0.. colours
        for (int i = 0; i < n; ++i)
            if (patches[i].kind == kGreyRamp || patches[i].kind == kColourRamp)
                ramps[patches[i].kind == kGreyRamp ? -1 : patches[i].ramp].push_back(i);
        std::printf("ramps, smallest step dE00:");
        for (const auto &r : ramps) {
            double least = 1e9;
            int at = 0;
            for (size_t k = 1; k < r.second.size(); ++k) {
                const double d = DeltaE00(m[r.second[k]].lab, m[r.second[k - 1]].lab);
                if (d < least) {
                    least = d;
                    at = r.second[k];
                }
            }
            std::printf(" %s %.2f (to %s)", r.first < 0 ? "grey" : qPrintable(patches[at].name.section(' ', 0, 0)),
                        least, qPrintable(patches[at].name.section(' ', 1)));
        }
        std::printf("\n");
    }

    // Banding and hairlines.
    {
        int worst = 0, hair = -1;
        for (int i = 0; i < m.size(); ++i) {
            if (m[i].banding.worst > m[worst].banding.worst)
                worst = i;
            if (m[i].banding.joins >= 3
                && (hair < 0 || std::fabs(m[i].banding.hairline) > std::fabs(m[hair].banding.hairline)))
                hair = i;
        }
        std::printf("bands: worst 0.5 mm band %.2f dE00 from its patch's median (%s, %.1f mm in)\n",
                    m[worst].banding.worst, qPrintable(patches[worst].name), m[worst].banding.worstMm);
        double stripes = 0;
        for (int i = n; i < m.size(); ++i)
            stripes = std::max(stripes, m[i].banding.worst);
        std::printf("bands: worst of the stripes %.2f dE00\n", stripes);
        if (hair >= 0)
            std::printf("hairlines: largest %+.2f L* at %d pass starts (%s)\n", m[hair].banding.hairline,
                        m[hair].banding.joins, qPrintable(patches[hair].name));
    }

    if (rowsWanted && !log.isEmpty()) {
        // The stripes' L* by the row's distance from the nearest pass start
        // above it, less the stripe's median, over every stripe.
        const std::vector<Pass> passes = ReadPassLog(log);
        const int reach = 360;
        std::vector<double> sum(size_t(reach), 0.0);
        std::vector<int> count(size_t(reach), 0);
        for (int i = n; i < m.size(); ++i) {
            const PatchRows &p = m[i];
            for (size_t y = 0; y < p.rows.size(); ++y) {
                const int row = p.firstRow + int(y);
                int best = -1;
                for (const Pass &s : passes)
                    if (s.paperRow <= row && row - s.paperRow < reach && (best < 0 || s.paperRow > best))
                        best = s.paperRow;
                if (best < 0)
                    continue;
                const double lin[3] = {p.rows[y][0], p.rows[y][1], p.rows[y][2]};
                sum[size_t(row - best)] += LinearToLab(lin).L - p.banding.median.L;
                ++count[size_t(row - best)];
            }
        }
        std::printf("stripes' L* less their median, by rows below the latest pass start:\n");
        for (int k = 0; k < reach; ++k)
            if (count[size_t(k)])
                std::printf("  %3d %+.2f (%d)\n", k, sum[size_t(k)] / count[size_t(k)], count[size_t(k)]);
    }

    if (!against.isEmpty()) {
        QVector<Lab> other;
        if (!ReadSaved(against, &other) || other.size() < n) {
            std::fprintf(stderr, "colourchart: cannot read %s\n", qPrintable(against));
            return 1;
        }
        // Apart for the colours inside the profile's gamut and those
        // outside: outside, each print's colour is where its own rendering
        // pressed the page's colour in.
        struct Part {
            std::vector<double> d;
            double largest = -1;
            int worst = -1;
            void add(double e, int i)
            {
                if (e > largest) {
                    largest = e;
                    worst = i;
                }
                d.push_back(e);
            }
        } all, in, out;
        for (int i = 0; i < n; ++i) {
            const double e = DeltaE00(m[i].lab, other[i]);
            all.add(e, i);
            if (haveProfile)
                (prof.InGamut(SrgbToLab(patches[i].colour), kInGamut) ? in : out).add(e, i);
        }
        std::printf("against %s: dE00 mean %.2f, largest %.2f (%s)", qPrintable(QFileInfo(against).fileName()),
                    Mean(all.d), all.largest, qPrintable(patches[all.worst].name));
        for (const Part *p : {&in, &out})
            if (!p->d.empty())
                std::printf("; %s gamut %zu, mean %.2f, largest %.2f (%s)", p == &in ? "in" : "out of", p->d.size(),
                            Mean(p->d), p->largest, qPrintable(patches[p->worst].name));
        std::printf("\n");
    }

    if (!save.isEmpty()) {
        QFile f(save);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::fprintf(stderr, "colourchart: cannot write %s\n", qPrintable(save));
            return 1;
        }
        QTextStream t(&f);
        t.setRealNumberNotation(QTextStream::FixedNotation);
        t.setRealNumberPrecision(3);
        for (int i = 0; i < m.size(); ++i)
            t << i << " " << m[i].lab.L << " " << m[i].lab.a << " " << m[i].lab.b << " " << patches[i].name << "\n";
    }
    return 0;
}
