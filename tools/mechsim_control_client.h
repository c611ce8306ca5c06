// mechsim_control_client.h - the client end of mechsim's control socket:
// one request line out, one reply line back ("ok ...", "error ..."). The
// requests and names are described in host/mechsim/control_commands.cpp.
#ifndef TOOLS_MECHSIM_CONTROL_CLIENT_H
#define TOOLS_MECHSIM_CONTROL_CLIENT_H

#include <string>

class CMechsimControl
{
public:
    // The root's "/run/mechsim.ctl" on this machine.
    static std::string defaultPath();

    explicit CMechsimControl(std::string socketPath = defaultPath());
    ~CMechsimControl();

    CMechsimControl(const CMechsimControl &) = delete;
    CMechsimControl &operator=(const CMechsimControl &) = delete;

    // False with errno.
    bool connect();
    void close();
    bool connected() const { return m_iFd >= 0; }

    // Sends one request (connecting first if need be) and waits for its
    // reply line, without the newline. False with errno when the connection
    // fails, no reply comes within a minute, or the request holds a newline
    // (EINVAL): a request is one line.
    bool request(const std::string &line, std::string *reply);
    // The reply, or "" when request() failed.
    std::string ask(const std::string &line);

    // Bytes as they stand, no line added: for trying the server's framing.
    bool sendRaw(const std::string &bytes);
    // The next reply line.
    bool readReply(std::string *reply);

private:
    std::string m_strPath;
    int m_iFd = -1;
    std::string m_strRead;      // received past the last reply taken
};

#endif  // TOOLS_MECHSIM_CONTROL_CLIENT_H
