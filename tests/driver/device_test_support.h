// Shared fixture of the device tests: the driver brought up on the host,
// the device opened and the block mapped as the print server maps it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "hostk.h"
#include "outside_modules.h"

// Each test gets a fresh driver. SetUp brings it up with drv_setup, opens "enc-pwm", maps
// PI_BLOCK_SIZE bytes from offset 0 as m_block, marks the QA checksum valid, resets the outside
// modules and clears the log. TearDown undoes these steps in reverse order.
class DeviceTest : public ::testing::Test {
public:
    void SetUp() override
    {
        hostk_clock_set_speed(20.0);
        ASSERT_EQ(drv_setup(), 0);
        m_file = hostk_open("enc-pwm");
        ASSERT_NE(m_file, nullptr);
        void *addr = nullptr;
        ASSERT_EQ(hostk_mmap(m_file, 0, PI_BLOCK_SIZE, &addr), 0);
        m_block = static_cast<printer_info *>(addr);
        // The mapped QA block is marked valid before the log is cleared, so every test starts with
        // a valid checksum and an empty log.
        m_block->qa.qa_checksum = QA_CHECKSUM_VALID;
        outside_reset();
        hostk_log_clear();
    }

    void TearDown() override
    {
        // An ASSERT that fails in SetUp returns early and leaves the later handles null. TearDown
        // still runs after that, so each handle is checked, while drv_teardown always runs.
        if (m_block)
            hostk_munmap(m_block, PI_BLOCK_SIZE);
        if (m_file)
            hostk_release(m_file);
        drv_teardown();
    }

    // A record of the given length with code and 16-bit argument; data from byte 8.
    static std::vector<uint8_t> record(uint8_t code, std::initializer_list<uint8_t> data = {},
                                       uint16_t arg = 0, size_t len = PWMCMD_LEN)
    {
        // The bytes start at zero. The magic goes at 0, the argument big-endian at 5 and 6, the
        // code at 7 and the data from 8. For example, arg 0x1234 gives r[5]=0x12 and r[6]=0x34.
        // The tail byte is written only when the record is longer than 63 bytes.
        std::vector<uint8_t> r(len, 0);
        r[0] = PWMCMD_MAGIC;
        r[5] = arg >> 8;
        r[6] = arg & 0xff;
        r[7] = code;
        size_t i = 8;
        for (uint8_t b : data)
            r[i++] = b;
        if (len > 63)
            r[63] = PWMCMD_TAIL;
        return r;
    }

    ptrdiff_t write(const std::vector<uint8_t> &r) { return hostk_write(m_file, r.data(), r.size()); }

    std::vector<uint8_t> read(size_t count)
    {
        // Unread bytes would show as 0xEE, but the buffer is cut to the count actually read, and a
        // negative result leaves it empty.
        std::vector<uint8_t> buf(count, 0xEE);
        ptrdiff_t n = hostk_read(m_file, buf.data(), buf.size());
        buf.resize(n < 0 ? 0 : size_t(n));
        return buf;
    }

    static size_t logged(const char *text) { return hostk_log_contains(text); }

    status_area &status() { return m_block->status; }
    qa_block &qa() { return m_block->qa; }

    hostk_file *m_file = nullptr;
    printer_info *m_block = nullptr;
};

// The most significant byte comes first: 0x01020304 is stored as 01 02 03 04 from index at.
inline void put_be32(std::vector<uint8_t> &r, size_t at, uint32_t v)
{
    r[at] = v >> 24;
    r[at + 1] = (v >> 16) & 0xff;
    r[at + 2] = (v >> 8) & 0xff;
    r[at + 3] = v & 0xff;
}

inline void put_be16(std::vector<uint8_t> &r, size_t at, uint16_t v)
{
    r[at] = v >> 8;
    r[at + 1] = v & 0xff;
}

inline uint32_t get_le32(const std::vector<uint8_t> &b, size_t at)
{
    // The top byte is widened to uint32_t before the shift by 24, so it never lands in an int's
    // sign bit. Bytes 04 03 02 01 give 0x01020304.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
