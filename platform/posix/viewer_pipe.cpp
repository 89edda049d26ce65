#include "platform/viewer_pipe.h"

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/timespec.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace ravo::platform
{
namespace
{

std::string SocketPath(const char* name)
{
    const char* runtime = secure_getenv("XDG_RUNTIME_DIR");
    return (runtime != nullptr && *runtime == '/' ? runtime : ConfigDirectory()) + '/' + name;
}

// None unless a process of this user listens: the trace shows what the machine does.
Descriptor ConnectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return Descriptor();
    path.copy(address.sun_path, path.size());

    Descriptor link(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ucred peer{};
    socklen_t size = sizeof peer;
    if (connect(link.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        getsockopt(link.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid())
        return Descriptor();
    return link;
}

// True also when the peer has gone, which the next transfer then reports.
bool WaitFor(const Descriptor& link, short events, TimePoint deadline)
{
    pollfd handle{link.Get(), events, 0};
    int ready = 0;
    do
    {
        const timespec left = ToTimespec(deadline - Clock::now());
        ready = ppoll(&handle, 1, &left, nullptr);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool SendAll(const Descriptor& link, std::string_view bytes, TimePoint deadline)
{
    while (!bytes.empty())
    {
        const ssize_t sent = send(link.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0)
            bytes.remove_prefix(sent);
        else if (errno != EAGAIN || !WaitFor(link, POLLOUT, deadline))
            return false;
    }
    return true;
}

} // namespace

// The kernel accepts clients on behalf of a viewer that hangs, and each of them would wait in vain again. So
// a connection that failed is only shut down, and stays to tell when its viewer answers, hangs up or dies.
struct ViewerPipe::Native
{
    Descriptor link;
    ino_t server; // a viewer that takes over the name makes a new socket file
};

ViewerPipe::ViewerPipe() noexcept = default;
ViewerPipe::~ViewerPipe() = default;

bool ViewerPipe::Connect(const char* name) noexcept
try
{
    const std::string path = SocketPath(name);
    struct stat file
    {
    };
    if (stat(path.c_str(), &file) != 0)
        return false;
    if (m_native && m_native->server == file.st_ino && !WaitFor(m_native->link, POLLIN, Clock::now()))
        return false;

    Close();
    if (Descriptor link = ConnectTo(path))
        m_native = std::make_unique<Native>(Native{std::move(link), file.st_ino});
    return m_native != nullptr;
}
catch (const std::bad_alloc&)
{
    return false;
}

void ViewerPipe::Close() noexcept
{
    m_native.reset();
}

bool ViewerPipe::Exchange(const char* text, std::chrono::milliseconds timeout) noexcept
{
    if (!m_native)
        return false;
    const Descriptor& link = m_native->link;
    const TimePoint deadline = Clock::now() + timeout;
    char answer = 0;
    if (SendAll(link, {text, std::strlen(text) + 1}, deadline) && WaitFor(link, POLLIN, deadline) &&
        recv(link.Get(), &answer, sizeof answer, 0) > 0)
        return true;
    shutdown(link.Get(), SHUT_WR);
    return false;
}

} // namespace ravo::platform
