// control_commands.cpp - mechsim's scenario controls.
//
// ---- The control protocol ----------------------------------------------------
//
// mechsim listens on a Unix stream socket at the root's "/run/mechsim.ctl".
// A client (tools/mechsimctl, or any line-based socket tool) sends requests,
// one per line, ended by "\n" (a "\r" before it is ignored), each at most
// 256 bytes; a longer line is answered "error request longer than 256 bytes;
// ignored" as a whole. Every request gets exactly one reply line, in the
// order sent:
//
//     ok                  the input was set
//     ok <value>          what was read
//     error <why>         nothing was changed; the connection stays usable
//
// Requests:
//
//     get <name>          read a scenario input or an output of the board
//     set <name> <value>  set a scenario input; it is in effect, for the
//                         driver's next look at it, when "ok" arrives
//     list                every name on one line: "ok " and entries
//                         "<name> <access> <value>" separated by "; ", where
//                         access is r, w or rw and a name with a key shows
//                         the key's form ("xadc.<0..31>")
//
// A name that needs a key is written "<name>.<key>": "line.cov-sn",
// "xadc.17", "calls.hp_check_cartridge". Numbers are decimal, or hexadecimal
// with "0x"; levels are 0 or 1. Several clients may be connected at once;
// their requests are carried out one at a time, each whole.
//
// The names are the table CONTROLS below, one line each: a new scenario
// control (paper, jams, media) is a new line there.
//
// An input is seen when the driver next looks. It samples its sensors (and
// switches the fan by the die temperature) in its sensor pass, which runs at
// start and on every tenth PWM interrupt; "set pwm-pending <mask>" raises
// pending bits as the channels would (0x10: the fifth channel, which the
// driver only acknowledges), so a client that needs a pass raises them until
// "xadc-reads.0" has grown, or until the output it waits for has changed.
// -----------------------------------------------------------------------------
#include "control_commands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board.h"
#include "paper.h"

namespace mechsim {
namespace {

const int PEN_TEMP_LIMIT = 1000;
const int ENCODER_EDGES_MAX = 1000;

enum KeyKind {
    KEY_NONE,
    KEY_LINE,           // a line's name in the node: "cov-sn", "led-r"
    KEY_BUTTON,         // 1..3
    KEY_XADC,           // 0..31
    KEY_DAC,            // 0..7
    KEY_PWM,            // 0..4
    KEY_FUNCTION,       // an outside function the driver calls
    KEY_PEN_FUNCTION,   // an hp_inkjet function
};

struct Key {
    int index = -1;
    std::string text;
};

// A setter returns false for a value it does not take; why, when it says
// more than the value's form would.
using Setter = bool (*)(const Key &key, const std::string &value, std::string *why);
using Getter = std::string (*)(const Key &key);

struct Control {
    const char *name;
    KeyKind key;
    const char *value;  // the value's form, as list and bad values show it (no ";")
    Setter set;         // null: only read
    Getter get;         // null: only set
};

// ---- values ----------------------------------------------------------------

bool parseInt(const std::string &s, long long lo, long long hi, long long *out)
{
    const char *p = s.c_str();
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // strtoull alone would take signs and spaces of its own
    if (!*p || !(base == 16 ? std::isxdigit(static_cast<unsigned char>(*p))
                            : std::isdigit(static_cast<unsigned char>(*p))))
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(p, &end, base);
    if (errno || *end || magnitude > (unsigned long long)LLONG_MAX)
        return false;
    const long long v = negative ? -(long long)magnitude : (long long)magnitude;
    if (v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool parseLevel(const std::string &s, bool *out)
{
    if (s != "0" && s != "1")
        return false;
    *out = s == "1";
    return true;
}

std::string number(long long v)
{
    return std::to_string(v);
}

std::string hex(unsigned long v)
{
    char buf[24];
    std::snprintf(buf, sizeof(buf), "0x%lx", v);
    return buf;
}

// Bytes of a request shown back in a reply: printable, short, one line.
std::string quoted(const std::string &s)
{
    const size_t shown = 40;
    std::string out = "'";
    for (size_t i = 0; i < s.size() && i < shown; ++i)
        out += (s[i] >= 0x20 && s[i] < 0x7f) ? s[i] : '?';
    if (s.size() > shown)
        out += "...";
    return out + "'";
}

// ---- setters and getters that need more than one call ---------------------

bool setDieTemp(const Key &, const std::string &v, std::string *)
{
    const char *p = v.c_str();
    char *end = nullptr;
    errno = 0;
    const double celsius = std::strtod(p, &end);
    if (v.empty() || std::isspace(static_cast<unsigned char>(v[0])) || errno || *end
        || !std::isfinite(celsius))
        return false;
    // only what the XADC's 16 bits can show
    const double code = (celsius + 273.15) * 65536.0 / 503.975;
    if (code < 0 || code > 65535)
        return false;
    board_set_die_temperature(board_die_counts(celsius));
    return true;
}

std::string getDieTemp(const Key &)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.1f", board_die_celsius(board_die_temperature()));
    return buf;
}

template <void (*Fn)(int)>
bool setPenInt(const Key &, const std::string &v, std::string *)
{
    long long n;
    if (!parseInt(v, INT_MIN, INT_MAX, &n))
        return false;
    Fn(int(n));
    return true;
}

template <void (*Fn)(uint32_t)>
bool setPenWord(const Key &, const std::string &v, std::string *)
{
    long long n;
    if (!parseInt(v, 0, UINT32_MAX, &n))
        return false;
    Fn(uint32_t(n));
    return true;
}

bool setPenTemp(const Key &, const std::string &v, std::string *)
{
    long long n;
    if (!parseInt(v, -PEN_TEMP_LIMIT, PEN_TEMP_LIMIT, &n))
        return false;
    pen_set_temperature(int(n));
    return true;
}

bool setPen(const Key &, const std::string &v, std::string *)
{
    if (v == "present")
        board_set_pen(PEN_PRESENT);
    else if (v == "absent")
        board_set_pen(PEN_ABSENT);
    else if (v == "rejected")
        board_set_pen(PEN_REJECTED);
    else
        return false;
    return true;
}

template <void (*Fn)(bool)>
bool setLevelOf(const Key &, const std::string &v, std::string *)
{
    bool level;
    if (!parseLevel(v, &level))
        return false;
    Fn(level);
    return true;
}

template <const char *Line>
std::string getInput(const Key &)
{
    return number(board_input(Line));
}

constexpr char COVER_LINE[] = "cov-sn";
constexpr char ROLL_LINE[] = "roll-sn";

bool setCoverAtPass(const Key &, const std::string &v, std::string *)
{
    long long n;
    if (!parseInt(v, 0, UINT_MAX, &n))
        return false;
    board_open_cover_after_pass(unsigned(n));
    return true;
}

bool setButton(const Key &key, const std::string &v, std::string *)
{
    bool pressed;
    if (!parseLevel(v, &pressed))
        return false;
    board_press_button(key.index, pressed);
    return true;
}

std::string getButton(const Key &key)
{
    return number(board_input(("btn" + std::to_string(key.index)).c_str()));
}

bool setLine(const Key &key, const std::string &v, std::string *why)
{
    if (board_line_is_output(key.text.c_str())) {
        *why = "line " + key.text + " is driven by the driver; it can only be read";
        return false;
    }
    bool level;
    if (!parseLevel(v, &level))
        return false;
    board_set_input(key.text.c_str(), level);
    return true;
}

std::string getLine(const Key &key)
{
    if (!board_line_is_output(key.text.c_str()))
        return number(board_input(key.text.c_str()));
    const int level = board_output(key.text.c_str());
    return level < 0 ? "-" : number(level);
}

std::string getLineLabel(const Key &key)
{
    char label[64] = "";
    board_line_held(key.text.c_str(), label, sizeof(label));
    return label;
}

bool setXadc(const Key &key, const std::string &v, std::string *)
{
    long long n;
    if (!parseInt(v, 0, UINT16_MAX, &n))
        return false;
    xadc_set(key.index, uint16_t(n));
    return true;
}

bool setPwmPending(const Key &, const std::string &v, std::string *)
{
    long long mask;
    if (!parseInt(v, 0, (1 << FPGA_CHANNELS) - 1, &mask))
        return false;
    fpga_raise_pending(uint32_t(mask));
    return true;
}

bool setEncoder(const Key &, const std::string &v, std::string *)
{
    const size_t space = v.find(' ');
    long long position, interval;
    if (space == std::string::npos
        || !parseInt(v.substr(0, space), INT32_MIN, INT32_MAX, &position)
        || !parseInt(v.substr(space + 1), 0, UINT32_MAX, &interval))
        return false;
    fpga_set_encoder(int32_t(position), uint32_t(interval));
    return true;
}

std::string getEncoder(const Key &)
{
    return number(int32_t(fpga_word(FPGA_ENC_SET))) + " " + number(fpga_word(FPGA_ENC_CLR));
}

bool setCarriageFriction(const Key &, const std::string &v, std::string *)
{
    long long units;
    if (!parseInt(v, 0, 5000, &units))
        return false;
    carriage_set_extra_friction(unsigned(units));
    return true;
}

bool setEncoderEdges(const Key &, const std::string &v, std::string *)
{
    long long edges;
    if (!parseInt(v, 1, ENCODER_EDGES_MAX, &edges))
        return false;
    for (long long i = 0; i < edges; ++i)
        fpga_encoder_edge();
    return true;
}

std::string getPwm(const Key &key)
{
    const unsigned ch = unsigned(key.index);
    char buf[96];
    std::snprintf(buf, sizeof(buf), "running=%d word=0x%08x pulses=%u",
                  (fpga_ctrl() & FPGA_OUT(ch)) ? 1 : 0, fpga_word(FPGA_PWM0 + 4 * ch),
                  fpga_channel_pulses(ch));
    return buf;
}

std::string getEvents(const Key &)
{
    const size_t kept = 1024;       // as many as the board keeps
    std::unique_ptr<char[][40]> events(new char[kept][40]);
    const size_t n = board_events(events.get(), kept);
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        out += events[i];
    }
    return out;
}

std::string getStationEvents(const Key &)
{
    char events[STATION_EVENTS][40];
    const size_t n = station_events(events, STATION_EVENTS);
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        out += events[i];
    }
    return out;
}

std::string getLastCall(const Key &key)
{
    struct pen_record r;
    board_pen_last(key.text.c_str(), &r);
    char buf[128];
    std::snprintf(buf, sizeof(buf),
                  "calls=%u args=%d,%d,%d powered=%d power-request=%u spit-amount=%u", r.calls,
                  r.arg[0], r.arg[1], r.arg[2], r.powered ? 1 : 0, r.power_request, r.spit_amount);
    return buf;
}

// ---- the paper path ------------------------------------------------------------

// Also "width <mm>", "left <counts>", "roll <units>", "front <position>"
// after the media (paper_stock_parse).
bool setMedia(const Key &, const std::string &v, std::string *)
{
    struct paper_stock stock;
    if (paper_stock_parse(v.c_str(), &stock) != 0)
        return false;
    paper_load(&stock);
    return true;
}

std::string getMedia(const Key &)
{
    char buf[128];
    paper_stock_describe(buf, sizeof(buf));
    return buf;
}

bool setPaperInsertFront(const Key &, const std::string &v, std::string *)
{
    const size_t space = v.find(' ');
    long long back, length;
    if (space == std::string::npos || !parseInt(v.substr(0, space), -100000, 100000, &back)
        || !parseInt(v.substr(space + 1), 0, 100000, &length))
        return false;
    paper_insert_front(int(back), int(length));
    return true;
}

bool setPaperPullOut(const Key &, const std::string &v, std::string *)
{
    if (v != "1")
        return false;
    paper_pull_out();
    return true;
}

bool setPaperRollOut(const Key &, const std::string &v, std::string *)
{
    if (v != "1")
        return false;
    paper_roll_end();
    return true;
}

std::string getPieces(const Key &)
{
    std::string out = number(paper_pieces());
    for (unsigned n = 0; n < paper_pieces() && n < 256; ++n)
        out += " " + number(paper_piece_length(n));
    return out;
}

// ---- the table ----------------------------------------------------------------

const Control CONTROLS[] = {
    // scenario inputs
    {"die-temp", KEY_NONE, "<celsius>", setDieTemp, getDieTemp},
    {"pen-temp", KEY_NONE, "<celsius -1000..1000>", setPenTemp, nullptr},
    {"pen", KEY_NONE, "present|absent|rejected", setPen, nullptr},
    {"pen-cartridge", KEY_NONE, "<hp_check_cartridge result>",
     setPenInt<pen_set_cartridge_result>, nullptr},
    {"pen-fpga-test", KEY_NONE, "<test_fpga result>", setPenInt<pen_set_fpga_test>, nullptr},
    {"pen-fpga-version", KEY_NONE, "<32-bit version>", setPenWord<pen_set_fpga_version>, nullptr},
    {"pen-prepare-spit", KEY_NONE, "<prepare_spit result>",
     setPenInt<pen_set_prepare_spit_result>, nullptr},
    {"pen-encoder-pos", KEY_NONE, "<32-bit position>", setPenWord<pen_set_encoder_pos>, nullptr},
    {"pen-id", KEY_NONE, "<32-bit identity an accepted pen reports, 0 none>", setPenWord<pen_set_id>,
     [](const Key &) { return hex(pen_id()); }},
    {"cover", KEY_NONE, "0|1 (1: open)", setLevelOf<board_set_cover_open>, getInput<COVER_LINE>},
    {"cover-at-pass", KEY_NONE, "<pen passes: the cover opens as the pen has fired them, 0 off>",
     setCoverAtPass, [](const Key &) { return number(board_cover_at_pass()); }},
    {"button", KEY_BUTTON, "0|1 (1: pressed)", setButton, getButton},
    {"roll-end", KEY_NONE, "0|1 (1: the roll sensor reports the end)",
     setLevelOf<board_set_roll_end>, getInput<ROLL_LINE>},
    {"paper", KEY_NONE, "0|1 (1: paper under the media sensors)", setLevelOf<board_set_paper>,
     [](const Key &) { return number(board_paper()); }},
    {"line", KEY_LINE, "0|1, - for an output not driven", setLine, getLine},
    {"xadc", KEY_XADC, "<0..65535>", setXadc,
     [](const Key &k) { return number(xadc_value(k.index)); }},
    {"pwm-pending", KEY_NONE, "<channel mask 0..0x1f>", setPwmPending,
     [](const Key &) { return hex(fpga_pending() >> 16); }},
    {"encoder", KEY_NONE, "<position> <interval>", setEncoder, getEncoder},
    {"encoder-stuck", KEY_NONE, "0|1", setLevelOf<fpga_set_encoder_stuck>, nullptr},
    {"encoder-edge", KEY_NONE, "<edges 1..1000>", setEncoderEdges, nullptr},
    {"carriage-blocked", KEY_NONE, "0|1 (1: held where it is)", setLevelOf<carriage_set_blocked>,
     [](const Key &) { return number(carriage_blocked()); }},
    {"carriage-friction", KEY_NONE, "<added friction in servo output units 0..5000>",
     setCarriageFriction, [](const Key &) { return number(carriage_extra_friction()); }},
    // the paper path (feed units of 0.027406 mm from the gap sensor)
    {"media", KEY_NONE, "continuous|labels <len> <gap>|black-mark <pitch> <mark> [width <mm>]",
     setMedia, getMedia},
    {"paper-pull-out", KEY_NONE, "1 (all paper pulled out)", setPaperPullOut, nullptr},
    {"paper-insert-front", KEY_NONE, "<back edge> <length>", setPaperInsertFront, nullptr},
    {"paper-jam", KEY_NONE, "0|1 (1: the strip does not move)", setLevelOf<paper_set_jammed>,
     nullptr},
    {"paper-roll-out", KEY_NONE, "1 (the roll's end leaves the roll)", setPaperRollOut, nullptr},

    // outputs
    {"line-changes", KEY_LINE, "<changes of a driven line>", nullptr,
     [](const Key &k) { return number(board_output_changes(k.text.c_str())); }},
    {"line-label", KEY_LINE, "<consumer label while held>", nullptr, getLineLabel},
    {"events", KEY_NONE, "<line>=<level> or <model event> ...", nullptr, getEvents},
    {"fpga-ctrl", KEY_NONE, "<control bits>", nullptr,
     [](const Key &) { return hex(fpga_ctrl()); }},
    {"pwm", KEY_PWM, "running=0|1 word=<duty/period> pulses=<n>", nullptr, getPwm},
    {"feed-pulse", KEY_NONE, "<pulse register>", nullptr,
     [](const Key &) { return hex(fpga_word(FPGA_PULSE)); }},
    {"dac", KEY_DAC, "<last value, -1 never written>", nullptr,
     [](const Key &k) { return number(dac_value(k.index)); }},
    {"dac-writes", KEY_DAC, "<writes>", nullptr,
     [](const Key &k) { return number(dac_writes(k.index)); }},
    {"xadc-reads", KEY_XADC, "<reads>", nullptr,
     [](const Key &k) { return number(xadc_reads(k.index)); }},
    {"calls", KEY_FUNCTION, "<calls>", nullptr,
     [](const Key &k) { return number(board_outside_calls(k.text.c_str())); }},
    {"last-call", KEY_PEN_FUNCTION, "calls= args= powered= power-request= spit-amount=", nullptr,
     getLastCall},
    {"pen-powered", KEY_NONE, "0|1", nullptr, [](const Key &) { return number(pen_powered()); }},
    {"carriage-position", KEY_NONE, "<counts>", nullptr,
     [](const Key &) { return number(std::lround(carriage_position())); }},
    {"carriage-speed", KEY_NONE, "<counts per second>", nullptr,
     [](const Key &) { return number(std::lround(carriage_speed())); }},
    {"pen-fifo", KEY_NONE, "<positions written since the last cancel>", nullptr,
     [](const Key &) { return number(pen_fifo_count()); }},
    {"pen-drops", KEY_NONE, "cyan= magenta= yellow= (drop units fired)", nullptr,
     [](const Key &) {
         return "cyan=" + number(long(pen_drop_units(1))) + " magenta=" +
                number(long(pen_drop_units(0))) + " yellow=" + number(long(pen_drop_units(2)));
     }},
    {"pen-passes", KEY_NONE, "<passes fired to their last record>", nullptr,
     [](const Key &) { return number(pen_passes_fired()); }},
    {"paper-front", KEY_NONE, "<front edge, none without paper>", nullptr,
     [](const Key &) {
         const int f = paper_front();
         return f == INT_MIN ? std::string("none") : number(f);
     }},
    {"paper-moved", KEY_NONE, "<units moved, in sixteenths>", nullptr,
     [](const Key &) { return number(paper_moved_sixteenths()); }},
    {"paper-cuts", KEY_NONE, "<cuts>", nullptr, [](const Key &) { return number(paper_cuts()); }},
    {"paper-pieces", KEY_NONE, "<pieces> <length> ...", nullptr, getPieces},
    {"paper-last-piece", KEY_NONE, "<file stem of the last piece, empty without root>", nullptr,
     [](const Key &) { return std::string(paper_last_piece_path()); }},

    // the service station: scenario inputs, then outputs
    {"svc-blocked", KEY_NONE, "0|1 (1: the sled held, its steps lost)",
     setLevelOf<station_set_blocked>, nullptr},
    {"svc-home-never", KEY_NONE, "0|1 (1: the home sensor never reads home)",
     setLevelOf<station_set_home_never>, nullptr},
    {"svc-cr-wiring", KEY_NONE, "0|1 (1: stepped through cr-dir and cr-sleep)",
     setLevelOf<station_set_carriage_wiring>, nullptr},
    {"pen-heat-misses", KEY_NONE, "<waits for the heating target that miss it, -1 every one>",
     setPenInt<pen_set_heat_misses>, nullptr},
    {"pen-prepare-failures", KEY_NONE, "<print preparations that fail, -1 every one>",
     setPenInt<pen_set_prepare_failures>, nullptr},
    {"svc-position", KEY_NONE, "<sled steps from home>", nullptr,
     [](const Key &) { return number(station_position()); }},
    {"svc-capped", KEY_NONE, "0|1", nullptr, [](const Key &) { return number(station_capped()); }},
    {"svc-wipes", KEY_NONE, "<wipes>", nullptr, [](const Key &) { return number(station_wipes()); }},
    {"svc-events", KEY_NONE, "svc-stop=<step> cap=closed|open wipe=<step> <spit>=<count>@<step> ...",
     nullptr, getStationEvents},
};

const char *keyForm(KeyKind kind)
{
    switch (kind) {
    case KEY_LINE: return "<line>";
    case KEY_BUTTON: return "<1..3>";
    case KEY_XADC: return "<0..31>";
    case KEY_DAC: return "<0..7>";
    case KEY_PWM: return "<0..4>";
    case KEY_FUNCTION: return "<function>";
    case KEY_PEN_FUNCTION: return "<pen-function>";
    case KEY_NONE: break;
    }
    return "";
}

bool indexKey(const std::string &text, int count, Key *key)
{
    long long n;
    if (!parseInt(text, 0, count - 1, &n))
        return false;
    key->index = int(n);
    return true;
}

// Checks the key of a name; false with why.
bool parseKey(const Control &c, const std::string &text, Key *key, std::string *why)
{
    key->text = text;
    bool known = false;
    switch (c.key) {
    case KEY_NONE:
        return true;
    case KEY_LINE:
        known = board_line_gpio(text.c_str()) >= 0;
        break;
    case KEY_BUTTON:
        known = indexKey(text, 4, key) && key->index >= 1;
        break;
    case KEY_XADC:
        known = indexKey(text, XADC_CHANNELS, key);
        break;
    case KEY_DAC:
        known = indexKey(text, DAC_CHANNELS, key);
        break;
    case KEY_PWM:
        known = indexKey(text, FPGA_CHANNELS, key);
        break;
    case KEY_FUNCTION:
        known = board_outside_calls(text.c_str()) >= 0;
        break;
    case KEY_PEN_FUNCTION: {
        struct pen_record r;
        known = board_pen_last(text.c_str(), &r);
        break;
    }
    }
    if (!known)
        *why = "unknown key " + quoted(text) + " of " + c.name + ": expected " + keyForm(c.key);
    return known;
}

// The control a name stands for, its key checked; null with why.
const Control *find(const std::string &name, Key *key, std::string *why)
{
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    for (const Control &c : CONTROLS) {
        if (base != c.name)
            continue;
        if ((c.key == KEY_NONE) != (dot == std::string::npos))
            break;
        if (c.key == KEY_NONE || parseKey(c, name.substr(dot + 1), key, why))
            return &c;
        return nullptr;
    }
    for (const Control &c : CONTROLS) {
        if (base == c.name && c.key != KEY_NONE) {
            *why = std::string(c.name) + " needs a key: " + c.name + "." + keyForm(c.key);
            return nullptr;
        }
    }
    *why = "unknown name " + quoted(name) + " (list shows every name)";
    return nullptr;
}

std::string listAll()
{
    std::string out = "ok";
    bool first = true;
    for (const Control &c : CONTROLS) {
        out += first ? " " : "; ";
        first = false;
        out += c.name;
        if (c.key != KEY_NONE)
            out += std::string(".") + keyForm(c.key);
        out += c.set && c.get ? " rw " : c.set ? " w " : " r ";
        out += c.value;
    }
    return out;
}

std::string error(const std::string &why)
{
    return "error " + why;
}

}  // namespace

std::string controlTooLong()
{
    return error("request longer than " + std::to_string(CONTROL_MAX_REQUEST) + " bytes; ignored");
}

std::string controlRequest(const std::string &request)
{
    std::string line = request;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > CONTROL_MAX_REQUEST)
        return controlTooLong();

    // verb, name and the rest as the value, separated by spaces
    auto skip = [&](size_t at) { return std::min(line.find_first_not_of(" \t", at), line.size()); };
    auto word = [&](size_t at) { return std::min(line.find_first_of(" \t", at), line.size()); };
    const size_t verbAt = skip(0), verbEnd = word(verbAt);
    const size_t nameAt = skip(verbEnd), nameEnd = word(nameAt);
    const size_t valueAt = skip(nameEnd);
    const std::string verb = line.substr(verbAt, verbEnd - verbAt);
    const std::string name = line.substr(nameAt, nameEnd - nameAt);
    std::string value = line.substr(valueAt);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();

    if (verb.empty())
        return error("empty request: get <name>, set <name> <value> or list");
    if (verb == "list")
        return name.empty() ? listAll() : error("list takes nothing more");
    if (verb != "get" && verb != "set")
        return error("unknown request " + quoted(verb)
                     + ": get <name>, set <name> <value> or list");
    if (name.empty())
        return error(verb + " needs a name (list shows every name)");

    Key key;
    std::string why;
    const Control *c = find(name, &key, &why);
    if (!c)
        return error(why);
    if (verb == "get") {
        if (!value.empty())
            return error("get takes a name only");
        if (!c->get)
            return error(name + " can only be set");
        const std::string v = c->get(key);
        return v.empty() ? "ok" : "ok " + v;
    }
    if (!c->set)
        return error(name + " can only be read");
    if (value.empty())
        return error("set " + name + " needs a value: " + c->value);
    if (!c->set(key, value, &why))
        return error(!why.empty() ? why
                                  : "bad value " + quoted(value) + " for " + name + ": expected "
                                        + c->value);
    return "ok";
}

}  // namespace mechsim
