/*
 * Plays the viewer's end of the log connection over a Unix socket, for one client at a time.
 * Listen comes first, then Accept, and the byte functions use the client accepted last. HangUp
 * closes only that client, so Accept can take another.
 */
#include "tests/trace/viewer_server.h"

#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ravo::test
{
namespace
{

int g_listener = -1;
int g_client = -1;

} // namespace

bool Listen()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s%s/RavoECAT_LogViewer",
                  runtime != nullptr ? runtime : std::getenv("XDG_CONFIG_HOME"),
                  runtime != nullptr ? "" : "/ravoecat");
    // A socket file left by an earlier viewer would make bind fail.
    unlink(address.sun_path);
    g_listener = socket(AF_UNIX, SOCK_STREAM, 0);
    return bind(g_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           listen(g_listener, SOMAXCONN) == 0;
}

bool Accept()
{
    g_client = accept(g_listener, nullptr, nullptr);
    return g_client >= 0;
}

bool HangUp()
{
    return close(g_client) == 0;
}

bool HasInput()
{
    char byte = 0;
    // Peeking leaves the byte for ReadByte. A closed connection gives 0 and counts as no input.
    return recv(g_client, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
}

bool ReadByte(char& byte)
{
    return recv(g_client, &byte, 1, 0) == 1;
}

bool WriteByte(char byte)
{
    // Without the flag, a client that has gone would end this process with SIGPIPE.
    return send(g_client, &byte, 1, MSG_NOSIGNAL) == 1;
}

} // namespace ravo::test
