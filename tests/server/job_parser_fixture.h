// job_parser_fixture.h - a parser of one channel in a fresh root, the
// frames fed to it and every writer call it made.
#ifndef TAVOLIN_JOB_PARSER_FIXTURE_H
#define TAVOLIN_JOB_PARSER_FIXTURE_H

#include "driver_block_fixture.h"
#include "job_parser.h"
#include "job_globals_reset.h"
#include "job_parser_globals.h"
#include "print_job.h"
#include "print_job_worker.h"
#include "protocol.h"

#include <QByteArray>
#include <QList>

#include <cstring>
#include <initializer_list>
#include <memory>

// Body bytes of little-endian 32-bit words.
inline QByteArray words(std::initializer_list<quint32> list)
{
    QByteArray bytes;
    for (quint32 w : list)
        bytes.append(reinterpret_cast<const char *>(&w), 4);
    return bytes;
}

template <typename Record>
QByteArray recordBytes(const Record &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof(record)));
}

// One frame of 128 bytes with the body given and zeros after it.
inline QByteArray frame(quint32 command, const QByteArray &body = QByteArray(),
                        quint32 length = PACKET_LENGTH_FULL)
{
    _VorelPacketT p = MakePacket(command, length);
    SetPacketBody(&p, body.constData(), body.size());
    return recordBytes(p);
}

// A page header for width x height RGB888 pixels, rows padded to 4 bytes.
inline _ImagePrintHeader_ pageHeader(quint32 width, quint32 height, quint32 copies = 1)
{
    _ImagePrintHeader_ h;
    std::memset(&h, 0, sizeof(h));
    h.HeaderSize = IMAGE_HEADER_SIZE;
    h.Width = width;
    h.Height = height;
    h.Size = quint32(ImageRowBytes(width) * height);
    h.CopyCount = copies;
    h.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    h.PrintQuality = 4;
    h.CutPages = 1;
    return h;
}

// Bytes 0, 1, 2, ... of the given length.
inline QByteArray pattern(int length)
{
    QByteArray bytes(length, 0);
    for (int i = 0; i < length; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

class JobParserTest : public DriverBlockTest
{
protected:
    void SetUp() override
    {
        DriverBlockTest::SetUp();
        ResetJobGlobals();
        m_Root.mkdir("/tmp");
        m_Root.mkdir("/home/root");
        g_AppConfig.Settings_load();    // as start-up leaves it, from an empty root
        g_PrintJobMgr = new CPrintJobWorker();
        m_Log.clear();
    }
    void TearDown() override
    {
        delete g_PrintJobMgr;
        g_PrintJobMgr = nullptr;
        DriverBlockTest::TearDown();
        ResetJobGlobals();
    }

    void feed(const QByteArray &bytes)
    {
        QByteArray copy = bytes;
        m_Parser.parser_entry(&copy, [this](const char *data, int length) {
            m_Writes << QByteArray(data, length);
        });
    }

    // Everything written, in one piece.
    QByteArray written() const
    {
        QByteArray all;
        for (const QByteArray &w : m_Writes)
            all += w;
        return all;
    }

    QList<CPrintJob *> takeJobs()
    {
        QList<CPrintJob *> jobs;
        while (CPrintJob *job = g_PrintJobMgr->GetJob())
            jobs << job;
        return jobs;
    }

    CJobParser m_Parser{JOB_CHANNEL_LOCAL};
    QList<QByteArray> m_Writes;
};

// The short status reply as it must appear on the wire.
inline QByteArray shortStatus(quint32 command, quint32 status, quint32 busy, quint32 code,
                              std::initializer_list<quint32> ink, quint32 accept)
{
    _Prn_Status s;
    std::memset(&s, 0, sizeof(s));
    s.PrinterStatus = status;
    s.BusyBuffers = busy;
    s.ErrorCode = code;
    const quint32 *p = ink.begin();
    s.InkPercent[0] = p[0];
    s.InkPercent[1] = p[1];
    s.InkPercent[2] = p[2];
    s.MinInkPercent = std::min({p[0], p[1], p[2]});
    s.AcceptFlags = accept;
    return frame(command, recordBytes(s), PACKET_LENGTH_STATUS);
}

#endif  // TAVOLIN_JOB_PARSER_FIXTURE_H
