// devsock_io.h - moving the device socket's records over a Unix stream
// socket: whole buffers, and reply headers that may carry a descriptor.
// Used by the print server's device client and by the simulator's server end.
#ifndef TAVOLIN_DEVSOCK_IO_H
#define TAVOLIN_DEVSOCK_IO_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>
#include <sys/un.h>

#include "devsock_protocol.h"

namespace devsock {

// Sends or receives exactly length bytes; false on error or end of stream
// (errno is ECONNRESET then).
bool sendAll(int fd, const void *data, size_t length);
bool recvAll(int fd, void *data, size_t length);

// Sends a reply header, with passFd attached as SCM_RIGHTS when it is not -1,
// then length bytes of payload.
bool sendReply(int fd, uint32_t op, int32_t result, const void *payload, uint32_t length,
               int passFd = -1);

// One recvmsg of at most length bytes with flags: a descriptor passed with
// them lands in *fd when fd is given and *fd is -1 (others are closed).
// Returns what recvmsg returns.
ssize_t recvWithFd(int sock, void *data, size_t length, int flags, int *fd);

// Receives a reply header; a descriptor passed with it lands in *fd when *fd
// is -1 (others are closed).
bool recvReplyHeader(int sock, _DevSockReply_ *reply, int *fd);

// Fills *addr with the address of the Unix socket at path; false with errno
// ENAMETOOLONG for a path the address cannot hold.
bool unixAddress(const std::string &path, struct sockaddr_un *addr);

// A stream socket connected to the Unix socket at path (close-on-exec), or
// -1 with errno set (ENAMETOOLONG for a path the address cannot hold).
int connectUnix(const std::string &path);

// A stream socket (close-on-exec) listening at path, with room for four
// waiting connections; whatever file was at path is replaced. -1 with errno
// set on failure.
int listenUnix(const std::string &path);

}  // namespace devsock

#endif
