// The driver's record and ioctl decoding, reached as the print server
// reaches it: write(), ioctl() and read() on the character device of the
// driver's host build (brought up as probe does, without the loop thread).
//
// Input: steps, each starting with a byte whose value modulo 4 is
//   0 record: code (u8), argument (u16, big-endian in the record), size
//     (u8: 0 64 bytes, 1 the QA record's 192, 2 the factory record's 37,
//     3 the print-buffer record's 256, other values that many bytes), n (u8)
//     and n data bytes from byte 8 on; magic and tail come from the target
//   1 raw:    n (u16, at most 300), n bytes written as they are
//   2 ioctl:  number (u8), then a 220-byte argument block from the input
//     (the carriage servo block is the largest); number 2 takes a value
//   3 read:   length (u16)
// Each input brings the driver up afresh and takes it down at the end.
#include "fuzz_support.h"

#include "driver_fixture.h"
#include "hostk.h"
#include "printer_info.h"

#include <vector>

namespace {

const size_t kArgBlock = sizeof(struct PWM_data);

std::vector<uint8_t> record(CFuzzInput &in)
{
    const uint8_t code = in.u8();
    const uint16_t arg = in.u16();
    size_t len;
    switch (const uint8_t kind = in.u8()) {
    case 0: len = PWMCMD_LEN; break;
    case 1: len = PWMCMD_QA_LEN; break;
    case 2: len = PWMCMD_FACTORY_LEN; break;
    case 3: len = PWMCMD_PRINTBUF_LEN; break;
    default: len = kind; break;
    }
    std::vector<uint8_t> r(std::max<size_t>(len, 8), 0);
    r[0] = PWMCMD_MAGIC;
    r[5] = uint8_t(arg >> 8);
    r[6] = uint8_t(arg);
    r[7] = code;
    const QByteArray data = in.bytes(in.u8());
    for (int i = 0; i < data.size() && 8 + size_t(i) < r.size(); ++i)
        r[8 + size_t(i)] = uint8_t(data[i]);
    if (r.size() > 63)
        r[63] = PWMCMD_TAIL;
    r.resize(len);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Virtual time jumps at once: a read that waits for an answer that never
    // comes ends without real waiting.
    hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (drv_setup() != 0)
        __builtin_trap();
    struct hostk_file *file = hostk_open("enc-pwm");
    if (file == nullptr)
        __builtin_trap();

    CFuzzInput in(data, size);
    std::vector<uint8_t> buffer;
    while (!in.empty()) {
        switch (in.u8() % 4) {
        case 0: {
            const std::vector<uint8_t> r = record(in);
            hostk_write(file, r.data(), r.size());
            break;
        }
        case 1: {
            const QByteArray raw = in.bytes(std::min<size_t>(in.u16(), 300));
            hostk_write(file, raw.constData(), size_t(raw.size()));
            break;
        }
        case 2: {
            const unsigned int number = in.u8();
            if (number == PWM_DUTY_SET) {
                hostk_ioctl(file, number, in.u32());
                break;
            }
            // Answers larger than the block (the capture) get room for them.
            buffer.assign(std::max<size_t>(kArgBlock, PI_CAPTURE_SIZE), 0);
            in.fill(buffer.data(), kArgBlock);
            hostk_ioctl(file, number, reinterpret_cast<unsigned long>(buffer.data()));
            break;
        }
        case 3:
            buffer.assign(in.u16(), 0);
            hostk_read(file, buffer.data(), buffer.size());
            break;
        }
    }
    hostk_release(file);
    drv_teardown();
    return 0;
}
