// tcp_pacing.h - how much one TCP client may cost the print server.
//
// The panel's server runs in the main thread with the maintenance tick, the
// host's in a thread of its own. A client that sends faster than it is
// served, or never reads its replies, must neither make the server grow nor
// keep the other sockets and timers of its thread waiting:
//  - Qt keeps at most PEER_READ_BUFFER_BYTES of a socket's bytes unread; the
//    rest waits in the kernel and, beyond that, at the client (TCP's own
//    flow control);
//  - one turn of the event loop parses at most PEER_PARSE_CHUNK_BYTES of one
//    client's bytes, then the other sockets and the timers get their turn;
//  - while more than PEER_OUTPUT_LIMIT_BYTES of a client's replies wait to
//    be sent, its requests are not carried out (the parser stops after the
//    frame that passed the limit) and nothing more is read from it; it goes
//    on once its replies are down to half the limit.
#ifndef TAVOLIN_TCP_PACING_H
#define TAVOLIN_TCP_PACING_H

#include "job_parser.h"

class QTcpSocket;

#define PEER_READ_BUFFER_BYTES      (256 * 1024)
#define PEER_PARSE_CHUNK_BYTES      (64 * 1024)
#define PEER_OUTPUT_LIMIT_BYTES     (1024 * 1024)

namespace tcppace {

// Bounds what Qt reads ahead of the parser on a newly accepted socket.
void PrepareClient(QTcpSocket *sock);

// More than the limit of replies waits to be sent.
bool OutputFull(const QTcpSocket *sock);
// A client held back for its output may go on.
bool OutputDrained(const QTcpSocket *sock);

// One turn on the client: the parser goes on where it stopped for the output
// limit, or else takes at most one chunk of the socket's bytes. True when
// more is left for another turn (held back in the parser or in the socket).
bool ParseTurn(QTcpSocket *sock, CJobParser *parser, const ParserWriter &writer);

}  // namespace tcppace

#endif  // TAVOLIN_TCP_PACING_H
