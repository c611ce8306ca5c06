// Requests that carry values, posted while the loop takes the one before.
// Whatever the timing, what the loop takes is the values of one request, and
// each request's values are taken at most once: a feed never runs with one
// record's direction and another's amount, nor runs the same record twice.
//
// A writer thread posts back to back, as the record and ioctl handlers do for
// each record, on one processor; a taker thread makes the loop's own take
// back to back on another, so that the two meet as often as they can. Every
// request is told apart by its values (a sequence number), and the values of
// one request are tied to each other, so that a mixed take shows. What the
// test finds wrong is always wrong; how many meetings it gets depends on the
// machine, never its verdict on a sound hand-over.
#include "device_test_support.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <functional>
#include <thread>

extern "C" {
void feed_record_post(int direction, int cutting, int amount);
void feed_cut_post(int amount);
void id_bit_post(int id, int count);
void carriage_test_post(const PWM_data *block);
}

namespace {

constexpr long kPosts = 500000;
constexpr long kAhead = 30000;

// What one take gave: the key that names the request, and whether its
// values belong together.
struct Taken {
    long key;
    bool whole;
};

struct HandoverCase {
    const char *name;
    // posts the request named by key (below 2^16: a feed record's amount holds it)
    std::function<void(int key)> post;
    // the loop's take; false when nothing was asked
    std::function<bool(Taken *)> take;
};

const HandoverCase kCases[] = {
    {"the feed record: direction and cutting follow from the amount",
     [](int k) { feed_record_post(k & 1, (k >> 1) & 1, k); },
     [](Taken *t) {
         int action, direction, cutting, amount;
         if (!drv_take_feed(&action, &direction, &cutting, &amount))
             return false;
         t->key = amount;
         t->whole = action == 1 && direction == (amount & 1) && cutting == ((amount >> 1) & 1);
         return true;
     }},
    {"the feed-and-cut ioctl's amount",
     [](int k) { feed_cut_post(k); },
     [](Taken *t) {
         int action, direction, cutting, amount;
         if (!drv_take_feed(&action, &direction, &cutting, &amount))
             return false;
         t->key = amount;
         t->whole = action == 3;
         return true;
     }},
    {"the pen's ID bits: the count is the low byte of the id",
     [](int k) { id_bit_post(0x5A000000 | k, k & 0xFF); },
     [](Taken *t) {
         int id, count;
         if (!drv_take_id_bits(&id, &count))
             return false;
         t->key = id & 0xFFFFFF;
         t->whole = count == (id & 0xFF) && (uint32_t(id) >> 24) == 0x5A;
         return true;
     }},
    {"the carriage move block of ioctl 9: every word the same",
     [](int k) {
         int32_t words[sizeof(PWM_data) / 4];
         for (int32_t &word : words)
             word = k;
         carriage_test_post(reinterpret_cast<const PWM_data *>(words));
     },
     [](Taken *t) {
         int32_t words[sizeof(PWM_data) / 4];
         if (!drv_take_carriage_move(reinterpret_cast<PWM_data *>(words)))
             return false;
         t->key = words[0];
         t->whole = true;
         for (int32_t word : words)
             t->whole = t->whole && word == words[0];
         return true;
     }},
};

// Keeps the calling thread on the n-th processor it may use, when there
// are two: the writer and the taker then run side by side, not in turns.
void onCpu(int n)
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
        if (!CPU_ISSET(cpu, &allowed) || n-- > 0)
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
        return;
    }
}

}  // namespace

TEST_F(DeviceTest, ARequestTakenWhileTheNextIsPostedIsOneRequestTakenOnce)
{
    for (const HandoverCase &c : kCases) {
        SCOPED_TRACE(c.name);
        // The writer posts request after request, never more than kAhead
        // past the last take, so that two takes in a row always lie fewer
        // than 2^16 posts apart: taking one key twice in a row is taking one
        // request twice.
        std::atomic<long> posted{0}, postedAtTake{0};
        std::atomic<bool> done{false};
        int mixed = 0, twice = 0;
        long takes = 0;
        std::thread writer([&] {
            onCpu(1);
            hostk_clock_hold();
            for (long seq = 1; seq <= kPosts; seq++) {
                while (seq - postedAtTake.load() > kAhead)
                    std::this_thread::yield();
                c.post(int(seq & 0xFFFF));
                posted = seq;
            }
            hostk_clock_release();
            done = true;
        });
        std::thread taker([&] {
            onCpu(0);
            hostk_clock_hold();
            long previous = -1;
            for (;;) {
                const bool last = done.load();
                Taken t;
                if (!c.take(&t)) {
                    if (last)
                        break;
                    continue;
                }
                postedAtTake = posted.load();
                takes++;
                mixed += !t.whole;
                twice += t.key == previous;
                previous = t.key;
            }
            hostk_clock_release();
        });
        writer.join();
        taker.join();
        EXPECT_EQ(mixed, 0) << "of " << takes << " takes";
        EXPECT_EQ(twice, 0) << "of " << takes << " takes";
    }
}
