#include "page_stream.h"

#include "colour_convert.h"
#include "parallel_rows.h"
#include "row_window.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const int kImageBandRows = 32;
// Extended rows per chunk: the step in which the rows reach the gate.
const int kChunkRows = 16;

// The page cut into tasks: which bands each chunk waits for, and the last
// extended row each task writes.
struct StreamTasks {
    int bands = 0;
    int chunks = 0;
    std::vector<int> chunkBands;    // chunk c is taken once bands 0 .. chunkBands[c] - 1 are done
    std::vector<int> bandLastRow;   // the last extended row band b copies its rows into
    std::vector<int> chunkLastRow;

    StreamTasks(const ExtendGeometry &g, int height, int rows)
        : bands((height + kImageBandRows - 1) / kImageBandRows), chunks((rows + kChunkRows - 1) / kChunkRows)
    {
        // The extended rows copy later image rows swath by swath, so the
        // bands a chunk needs are those up to the latest row any chunk so
        // far has copied.
        int latestRow = -1;
        chunkBands.resize(size_t(chunks));
        chunkLastRow.resize(size_t(chunks));
        for (int c = 0; c < chunks; ++c) {
            const int end = std::min(rows, (c + 1) * kChunkRows);
            for (int e = c * kChunkRows; e < end; ++e)
                latestRow = std::max(latestRow, ExtendedRowSource(g, height, e));
            chunkBands[size_t(c)] = latestRow < 0 ? 0 : latestRow / kImageBandRows + 1;
            chunkLastRow[size_t(c)] = end - 1;
        }
        bandLastRow.assign(size_t(bands), -1);
        for (int y = 0; y < height; ++y) {
            int swath = 0, swaths = 0;
            SwathsOfRow(g, height, y, &swath, &swaths);
            const int k = swath + swaths - 1;
            if (swaths > 0) {
                int &last = bandLastRow[size_t(y / kImageBandRows)];
                last = std::max(last, k * g.swathHeight + y - k * g.step);
            }
        }
    }
};

class Stream
{
public:
    explicit Stream(const PageStream &s)
        : m_S(s), m_Tasks(s.geometry, s.height, s.image.rows), m_Bands(m_Tasks.bands), m_Chunks(m_Tasks.chunks)
    {
        m_BandDone.assign(size_t(m_Bands), 0);
    }

    void Run()
    {
        // Rows the print data thread gives back may let a task be taken.
        if (m_S.window)
            m_S.window->Listen([this] {
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                }
                m_Changed.notify_all();
            });
        std::vector<std::thread> helpers;
        const int threads = std::max(1, std::min(m_S.threads, m_Bands + m_Chunks));
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back([this] {
                while (RunTask(m_Chunks)) {
                }
            });
        if (m_S.floatPass) {
            FloatDiffusion diffusion(m_S.image, m_S.mode, m_S.jitter);
            Diffuse([&](int i) { diffusion.Row(i); });
        } else {
            PixelDiffusion diffusion(m_S.image, m_S.mode, m_S.jitter);
            Diffuse([&](int i) { diffusion.Row(i); });
        }
        for (std::thread &t : helpers)
            t.join();
        if (m_S.window)
            m_S.window->Listen(nullptr);
    }

private:
    // Whether the window lets a task write up to extended row `last`.
    bool Writable(int last) const { return m_S.window == nullptr || m_S.window->Writable(last); }

    // Takes one task and carries it out: the next chunk when its bands are
    // prepared, else the next band, else it waits for one of them; a task
    // that would write a row the window holds back waits. False when no
    // task is left, or once the chunks before `until` are laid out.
    bool RunTask(int until)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            if (m_ChunksDone >= until || m_NextChunk >= m_Chunks)
                return false;
            if (m_BandsDone >= m_Tasks.chunkBands[size_t(m_NextChunk)]
                && Writable(m_Tasks.chunkLastRow[size_t(m_NextChunk)])) {
                const int c = m_NextChunk++;
                lock.unlock();
                LayOutChunk(c);
                return true;
            }
            if (m_NextBand < m_Bands && Writable(m_Tasks.bandLastRow[size_t(m_NextBand)])) {
                const int b = m_NextBand++;
                lock.unlock();
                PrepareBand(b);
                return true;
            }
            m_Changed.wait(lock);
        }
    }

    // A band of image rows converted (or copied) and prepared, each row
    // once, then copied into every swath that prints it and shifted there;
    // a row equal to the one above it in the page takes the row above's
    // result when that is in the same band.
    void PrepareBand(int b)
    {
        const int first = b * kImageBandRows;
        const int end = std::min(m_S.height, first + kImageBandRows);
        const HalftoneImage &img = m_S.image;
        const int bpl = img.bytesPerLine;
        const int inBpl = m_S.sourceBytesPerLine;
        const size_t used = size_t(m_S.width) * 3;
        const size_t copied = size_t(std::min(inBpl, bpl));
        const bool convert = m_S.colour && m_S.colour->IsActive();
        std::vector<quint8> prepared(size_t(bpl), 0);
        for (int y = first; y < end; ++y) {
            const quint8 *in = m_S.source + size_t(y) * inBpl;
            const bool same = y > first && std::memcmp(in, in - inBpl, used) == 0;
            if (same) {
                // The row above's result; only the padding is this row's.
                if (!convert)
                    std::memcpy(prepared.data() + used, in + used, copied - used);
            } else {
                if (convert)
                    m_S.colour->TransformRows(in, inBpl, prepared.data(), bpl, m_S.width, 1);
                else
                    CopyRowRedLast(prepared.data(), in, m_S.width, copied);
                PrepareRows(prepared.data(), 1, bpl, m_S.width, *m_S.gamma, InkScale600(m_S.mode), m_S.floatPass);
            }
            int swath = 0, swaths = 0;
            SwathsOfRow(m_S.geometry, m_S.height, y, &swath, &swaths);
            for (int k = swath; k < swath + swaths; ++k) {
                const int e = k * m_S.geometry.swathHeight + y - k * m_S.geometry.step;
                LayOutRow(img.RgbRow(e), prepared.data(), m_S.width, bpl, ShiftOf(e));
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_BandDone[size_t(b)] = 1;
            while (m_BandsDone < m_Bands && m_BandDone[size_t(m_BandsDone)])
                ++m_BandsDone;
        }
        m_Changed.notify_all();
    }

    int ShiftOf(int e) const { return m_S.shifts.empty() ? 0 : m_S.shifts[size_t(e)]; }

    // A chunk of extended rows completed: its image rows are in place, the
    // white ones are laid out here.
    void LayOutChunk(int c)
    {
        const HalftoneImage &img = m_S.image;
        const int first = c * kChunkRows;
        const int end = std::min(img.rows, first + kChunkRows);
        const int bpl = img.bytesPerLine;
        for (int e = first; e < end; ++e) {
            if (ExtendedRowSource(m_S.geometry, m_S.height, e) < 0)
                LayOutRow(img.RgbRow(e), nullptr, m_S.width, bpl, ShiftOf(e));
        }
        {
            // Chunks are taken in order and finish in any order.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_ChunkFinished.push_back(c);
            std::sort(m_ChunkFinished.begin(), m_ChunkFinished.end());
            while (!m_ChunkFinished.empty() && m_ChunkFinished.front() == m_ChunksDone) {
                m_ChunkFinished.erase(m_ChunkFinished.begin());
                ++m_ChunksDone;
            }
        }
        m_Changed.notify_all();
    }

    // The diffusion, on the calling thread, chunk by chunk as they are
    // laid out; until the next one is, this thread takes tasks too.
    template <typename RowFn>
    void Diffuse(const RowFn &diffuseRow)
    {
        for (int c = 0; c < m_Chunks; ++c) {
            while (RunTask(c + 1)) {
            }
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Changed.wait(lock, [&] { return m_ChunksDone > c; });
            }
            const int end = std::min(m_S.image.rows, (c + 1) * kChunkRows);
            for (int i = c * kChunkRows; i < end; ++i) {
                m_S.gate(i);
                diffuseRow(i);
            }
        }
    }

    const PageStream &m_S;
    const StreamTasks m_Tasks;
    const int m_Bands;
    const int m_Chunks;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_NextBand = 0;
    int m_NextChunk = 0;
    std::vector<char> m_BandDone;
    int m_BandsDone = 0;                // bands 0 .. m_BandsDone - 1 are prepared
    std::vector<int> m_ChunkFinished;   // chunks finished after one not yet finished
    int m_ChunksDone = 0;               // chunks 0 .. m_ChunksDone - 1 are laid out
};

}  // namespace

void RunPageStream(const PageStream &s)
{
    Stream stream(s);
    stream.Run();
}

int LeastHeldRows(const ExtendGeometry &g, int height)
{
    if (g.swaths < 2)
        return g.rows;
    const StreamTasks t(g, height, g.rows);
    // The last row the tasks up to each band write.
    std::vector<int> bandsLast(t.bandLastRow);
    for (size_t b = 1; b < bandsLast.size(); ++b)
        bandsLast[b] = std::max(bandsLast[b], bandsLast[b - 1]);
    const int S = g.swathHeight;
    int least = 0;
    for (int s = 0; s + 2 <= g.swaths; ++s) {
        const int need = s + 2 == g.swaths ? g.rows - 1 : std::min(g.rows - 1, (s + 1) * S + g.overlap - 1);
        const int c = need / kChunkRows;
        const int bands = t.chunkBands[size_t(c)];
        const int last = std::max(t.chunkLastRow[size_t(c)], bands > 0 ? bandsLast[size_t(bands - 1)] : -1);
        least = std::max(least, last - s * S + 1);
    }
    return std::min(least, g.rows);
}
