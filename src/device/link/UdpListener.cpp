#include "UdpListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Longest a read-thread wait lasts before it looks at the stop flag again (the wake-up descriptor
// normally ends it at once).
constexpr int kPollSliceMs = 100;
// Datagrams read in one go before the thread looks at the stop flag again.
constexpr int kDrainLimit = 256;

std::string ErrnoText(const char* what, int err)
{
    return std::string(what) + ": " + std::strerror(err);
}

} // namespace

TUdpListener::~TUdpListener()
{
    SetActive(false);
}

void TUdpListener::SetReadHandler(TReadHandler handler)
{
    std::lock_guard lock(m_mutex);
    if (m_active.load()) return;
    m_handler = std::move(handler);
}

void TUdpListener::SetBindAddress(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    m_bindAddress = address;
}

std::string TUdpListener::BindAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_bindAddress;
}

void TUdpListener::SetPort(int port)
{
    if (port == m_port.load()) return;
    SetActive(false);
    m_port.store(port);
}

std::string TUdpListener::LastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

bool TUdpListener::SetActive(bool active)
{
    std::lock_guard lock(m_mutex);
    if (active == m_active.load()) return true;
    if (!active) {
        m_stop.store(true);
        if (m_wakeFd >= 0) {
            const uint64_t one = 1;
            // Wakes the thread from poll(); a full counter is impossible here.
            [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        }
        if (m_thread.joinable()) m_thread.join();
        Close();
        m_active.store(false);
        return true;
    }
    if (!Open()) return false;
    m_stop.store(false);
    m_datagrams.store(0);
    m_active.store(true);
    try {
        m_thread = std::thread(&TUdpListener::Run, this);
    } catch (...) {
        m_active.store(false);
        m_lastError = "cannot start the read thread";
        Close();
        return false;
    }
    return true;
}

bool TUdpListener::Open()
{
    const int port = m_port.load();
    if (port < 0 || port > 65535) {
        m_lastError = "invalid port " + std::to_string(port);
        return false;
    }
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, m_bindAddress.c_str(), &addr.sin_addr) != 1) {
        m_lastError = "invalid address " + m_bindAddress;
        return false;
    }
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        m_lastError = ErrnoText("socket", errno);
        return false;
    }
    // No address reuse: a second listener on the same port (a rate measurement and a capture at
    // once) must fail to bind instead of silently sharing the datagrams with the first.
    // Ask for the large buffer; the forced variant needs privileges, the plain one is capped by the
    // system's limit. Either failure just leaves a smaller buffer.
    const int wanted = m_wantedReceiveBuffer.load();
    if (wanted > 0 && ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0)
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    int granted = 0;
    socklen_t len = sizeof granted;
    if (::getsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &granted, &len) == 0) m_grantedReceiveBuffer.store(granted);

    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        m_lastError = ErrnoText("bind", errno);
        Close();
        return false;
    }
    sockaddr_in bound {};
    socklen_t blen = sizeof bound;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &blen) == 0)
        m_boundPort.store(ntohs(bound.sin_port));
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        m_lastError = ErrnoText("eventfd", errno);
        Close();
        return false;
    }
    m_lastError.clear();
    return true;
}

void TUdpListener::Close()
{
    if (m_socket >= 0) ::close(m_socket);
    if (m_wakeFd >= 0) ::close(m_wakeFd);
    m_socket = -1;
    m_wakeFd = -1;
    m_boundPort.store(0);
    m_grantedReceiveBuffer.store(0);
}

void TUdpListener::Run()
{
    // Named for diagnostics (ps -L, a debugger).
    ::pthread_setname_np(::pthread_self(), "udp-listener");
    // The socket, the wake-up descriptor and the handler stay as they are while the thread runs.
    const int sock = m_socket;
    const int wake = m_wakeFd;
    const TReadHandler& handler = m_handler;
    uint8_t buffer[ReadBufferSize];
    while (!m_stop.load()) {
        pollfd fds[2] = {{sock, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, kPollSliceMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0 || (fds[1].revents & POLLIN)) continue; // the loop condition decides
        if (fds[0].revents & POLLNVAL) break;
        for (int i = 0; i < kDrainLimit && !m_stop.load(); ++i) {
            const ssize_t n = ::recvfrom(sock, buffer, sizeof buffer, MSG_DONTWAIT, nullptr, nullptr);
            if (n < 0) break; // nothing more (EAGAIN), or a pending ICMP error that recvfrom consumed
            m_datagrams.fetch_add(1);
            if (!handler) continue;
            try {
                handler(buffer, static_cast<size_t>(n));
            } catch (...) {
                // A failing handler loses its datagram, never the thread.
            }
        }
    }
}
