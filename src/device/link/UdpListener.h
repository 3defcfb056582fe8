#pragma once
// A UDP listener with its own read thread: bound to a local port while active, it hands every
// datagram it receives to a read handler on the listener's thread. Switching it off closes the socket
// and always returns promptly (the thread is woken, whatever it was waiting for, and joined).
//
// The socket's receive buffer is raised (8 MB asked; the system may grant less) so that a burst of
// capture datagrams survives a short delay of the read thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TUdpListener {
public:
    // Called on the listener's thread once per datagram. length is the datagram's real length when
    // it fits the read buffer (ReadBufferSize bytes); longer datagrams arrive cut to ReadBufferSize.
    using TReadHandler = std::function<void(const uint8_t* data, size_t length)>;

    static constexpr int DefaultReceiveBuffer = 8 * 1024 * 1024;
    static constexpr size_t ReadBufferSize = 2048;

    TUdpListener() = default;
    ~TUdpListener();
    TUdpListener(const TUdpListener&) = delete;
    TUdpListener& operator=(const TUdpListener&) = delete;

    // Only while inactive (ignored otherwise).
    void SetReadHandler(TReadHandler handler);
    // The local address bound ("0.0.0.0" = every interface; the default).
    void SetBindAddress(const std::string& address);
    std::string BindAddress() const;
    // The local port; a different port switches the listener off first. The same port changes nothing.
    void SetPort(int port);
    int Port() const { return m_port.load(); }
    // Receive buffer to ask for when the socket is opened.
    void SetReceiveBufferSize(int bytes) { m_wantedReceiveBuffer.store(bytes); }

    // Opens the socket and starts the read thread (true), or stops both (false); never from the read
    // handler (the switch-off waits for the read thread). Switching on fails
    // (false, with the reason in LastError) for an invalid address or port or when the bind fails.
    bool SetActive(bool active);
    bool Active() const { return m_active.load(); }
    // The port actually bound (differs from Port() only for port 0, which picks a free one).
    int BoundPort() const { return m_boundPort.load(); }
    // The receive buffer the system granted (0 while inactive).
    int ReceiveBufferSize() const { return m_grantedReceiveBuffer.load(); }
    std::string LastError() const;

    // Datagrams handed to the read handler since the listener was last switched on.
    uint64_t DatagramCount() const { return m_datagrams.load(); }

private:
    bool Open();
    void Close();
    void Run();

    mutable std::mutex m_mutex; // SetActive, SetPort, settings, LastError
    TReadHandler m_handler;
    std::string m_bindAddress = "0.0.0.0";
    std::string m_lastError;
    std::atomic<int> m_port {0};
    std::atomic<int> m_boundPort {0};
    std::atomic<int> m_wantedReceiveBuffer {DefaultReceiveBuffer};
    std::atomic<int> m_grantedReceiveBuffer {0};
    std::atomic<bool> m_active {false};
    std::atomic<bool> m_stop {false};
    std::atomic<uint64_t> m_datagrams {0};
    int m_socket = -1;
    int m_wakeFd = -1; // eventfd that ends the read thread's wait
    std::thread m_thread;
};
