// control_commands.h - mechsim's scenario controls as text: one request line
// in, one reply line out, over the simulated board of this process. The
// protocol and its table of names are described once, at the top of
// control_commands.cpp; control_server.h carries it over a socket.
#ifndef MECHSIM_CONTROL_COMMANDS_H
#define MECHSIM_CONTROL_COMMANDS_H

#include <cstddef>
#include <string>

namespace mechsim {

// The longest request, in bytes before its newline.
constexpr std::size_t CONTROL_MAX_REQUEST = 256;

// Carries out one request (without its newline) and returns the reply line
// (without its newline): "ok", "ok <value>" or "error <why>". Callable from
// any thread; the board's setters take the models' own locks.
std::string controlRequest(const std::string &line);

// The reply to a request line longer than CONTROL_MAX_REQUEST.
std::string controlTooLong();

}  // namespace mechsim

#endif  // MECHSIM_CONTROL_COMMANDS_H
