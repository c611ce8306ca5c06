/*
 * Applies the per-client limits of the header to a Qt socket, one query or call each.
 */
#include "tcp_pacing.h"

#include <QByteArray>
#include <QTcpSocket>

namespace tcppace {

void PrepareClient(QTcpSocket *sock)
{
    sock->setReadBufferSize(PEER_READ_BUFFER_BYTES);
}

bool OutputFull(const QTcpSocket *sock)
{
    return sock->bytesToWrite() > PEER_OUTPUT_LIMIT_BYTES;
}

bool OutputDrained(const QTcpSocket *sock)
{
    // Half the limit, below OutputFull's bound, so a released client has room before it is held
    // again.
    return sock->bytesToWrite() <= PEER_OUTPUT_LIMIT_BYTES / 2;
}

bool ParseTurn(QTcpSocket *sock, CJobParser *parser, const ParserWriter &writer)
{
    if (parser->OutputHeld()) {
        parser->parser_entry(nullptr, writer);
    } else {
        const qint64 available = sock->bytesAvailable();
        if (available > 0) {
            // At most 64 KB per turn: 200 KB waiting takes four turns.
            QByteArray bytes = sock->read(qMin<qint64>(available, PEER_PARSE_CHUNK_BYTES));
            parser->parser_entry(&bytes, writer);
        }
    }
    return parser->OutputHeld() || sock->bytesAvailable() > 0;
}

}  // namespace tcppace
