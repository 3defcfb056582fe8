#include "DataRateGetter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "CoreHooks.h"
#include "NAVO_CoreLib.h"
#include "ProcessPriority.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace {
constexpr double kBitsPerPacket = 1504.0;
// Longest single wait of a replay between two looks at the stop request.
constexpr int kReplayWaitSliceMs = 10;
} // namespace

void ComputeBufferRates(const TByteBuffer& buffer, int packetSize, TPIDRateList& rates, int32_t& elapsed)
{
    int32_t first = 0;
    int32_t last = 0;
    FindLosslessSpanBytes(buffer, first, last);
    MeasureDataRateBytes(buffer, elapsed, first, last);
    if (packetSize == 0) packetSize = DetectPacketSizeBytes(buffer[first]);
    if (packetSize == TSPacketSize || packetSize == TSPacketSize204)
        CountPIDPacketsBytes(buffer, &rates, first, packetSize, last);
    if (elapsed == 0) elapsed = 1;
    const double perPacket = kBitsPerPacket / elapsed * 1000;
    for (auto& r : rates) r.Rate = r.Count * perPacket;
}

// ---- TDataRateThread

TDataRateThread::TDataRateThread()
{
    m_thread = std::thread(&TDataRateThread::Execute, this);
}

TDataRateThread::~TDataRateThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_terminated = true;
    }
    m_wake.notify_all();
    // The thread may wait for a report on this (the GUI) thread: keep processing messages.
    while (!m_finished.load()) {
        CoreHooks::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_thread.joinable()) m_thread.join();
}

void TDataRateThread::SetOnRates(TRatesEvent handler)
{
    std::lock_guard lock(m_mutex);
    m_onRates = std::move(handler);
}

void TDataRateThread::HandOver(const TByteBuffer* buffer, uint64_t generation)
{
    m_buffer.store(buffer, std::memory_order_release);
    m_bufferGeneration.store(generation);
    {
        std::lock_guard lock(m_mutex);
        m_busy.store(true, std::memory_order_release);
    }
    m_wake.notify_one();
}

void TDataRateThread::Execute()
{
    SetCurrentThreadPriority(TThreadPriority::Lowest);
    for (;;) {
        TRatesEvent handler;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_terminated || m_busy.load(std::memory_order_acquire); });
            if (m_terminated) break;
            handler = m_onRates;
        }
        const uint64_t generation = m_bufferGeneration.load();
        if (const TByteBuffer* buffer = m_buffer.load(std::memory_order_acquire))
            ComputeBufferRates(*buffer, m_packetSize.load(), m_rates, m_elapsed);
        m_computed.fetch_add(1);
        // A buffer of a measurement that has been stopped meanwhile is not reported; the check is
        // made again on the GUI thread, where Stop runs.
        if (handler && generation == m_generation.load()) {
            CoreHooks::RunOnGuiThreadAndWait([this, &handler, generation] {
                if (generation == m_generation.load()) handler(m_rates);
            });
        }
        m_busy.store(false, std::memory_order_release);
    }
    m_finished.store(true);
}

// ---- TTSDataRateGetter

TTSDataRateGetter::TTSDataRateGetter() : Thread(std::make_unique<TDataRateThread>())
{
    Server.SetBindAddress(DefaultBindAddress);
    Server.SetPort(Port);
    Server.SetReadHandler([this](const uint8_t* data, size_t length) { OnRead(data, length); });
}

TTSDataRateGetter::~TTSDataRateGetter()
{
    m_alive->store(false);
    Stop();
    Server.SetActive(false);
    // The thread may still read one of the buffers: it ends before they go.
    Thread.reset();
}

void TTSDataRateGetter::SetPort(int port)
{
    if (port == Port) return;
    Port = port;
    Server.SetPort(port);
}

bool TTSDataRateGetter::SetBufferCount(int n)
{
    if (n < 1 || m_active.load() || Thread->Busy()) return false;
    // The buffers are made by the next Start.
    for (auto& b : Buffers) b.Clear();
    DatagramsPerBuffer = n;
    Current = 0;
    Pending = -1;
    return true;
}

void TTSDataRateGetter::SetOnRates(TRatesEvent handler)
{
    if (m_active.load()) return;
    OnRates = handler;
    Thread->SetOnRates(std::move(handler));
}

int TTSDataRateGetter::NextFreeBuffer(int notThis) const
{
    const TByteBuffer* held = Thread->Busy() ? Thread->HeldBuffer() : nullptr;
    int candidate = Current;
    for (int i = 0; i < 3; ++i) {
        candidate = (candidate + 1) % 3;
        if (candidate != notThis && &Buffers[candidate] != held) return candidate;
    }
    return candidate; // unreachable with three buffers, one held and one pending
}

bool TTSDataRateGetter::Start()
{
    if (m_active.load() || m_inReplay || DatagramsPerBuffer < 1) return false;
    // Every slot is allocated (and its memory provided) before the listener starts. A buffer that
    // the thread still holds from the last measurement has the right size already: the size can
    // only change while the thread holds none.
    for (auto& b : Buffers)
        if (b.Capacity() < DatagramsPerBuffer && !b.Reserve(DatagramsPerBuffer, true)) return false;
    m_replaying.store(false);
    m_stopRequested.store(false);
    ++m_generation;
    Thread->SetGeneration(m_generation);
    // Listener-thread state; the listener thread starts after it is set.
    m_listenGeneration = m_generation;
    StartupCount = 0;
    Pending = -1;
    Current = 2; // the first free one from 0 on
    Current = NextFreeBuffer(-1);
    Buffers[Current].Rewind();
    m_priority = std::make_unique<TRaisedProcessPriority>();
    OpenRelay();
    if (!Server.SetActive(true)) {
        CloseRelay();
        m_priority.reset();
        return false;
    }
    m_active.store(true);
    return true;
}

void TTSDataRateGetter::Stop()
{
    if (m_replaying.load()) {
        m_stopRequested.store(true);
    } else {
        Server.SetActive(false);
        CloseRelay();
        // A buffer handed over before this point and still being computed is not reported.
        ++m_generation;
        Thread->SetGeneration(m_generation);
        m_priority.reset();
    }
    m_replaying.store(false);
    m_active.store(false);
}

void TTSDataRateGetter::TryHandOver()
{
    if (Pending >= 0 && !Thread->Busy()) {
        Thread->HandOver(&Buffers[Pending], m_listenGeneration);
        Pending = -1;
    }
}

void TTSDataRateGetter::OpenRelay()
{
    CloseRelay();
    m_relayed.store(0);
    const int port = (Port > 0 ? Port : Server.BoundPort()) + 1;
    if (port <= 1 || port > 65535) return;
    m_relayPort = port;
    m_relaySocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

void TTSDataRateGetter::CloseRelay()
{
    if (m_relaySocket >= 0) ::close(m_relaySocket);
    m_relaySocket = -1;
}

void TTSDataRateGetter::Relay(const uint8_t* data, size_t length)
{
    if (m_relaySocket < 0 || !IsDeviceDatagram(TDatagramBytes(data, length))) return;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(m_relayPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Nobody listening is no fault: the preview may not play.
    if (::sendto(m_relaySocket, data, DatagramTSBytes, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
        DatagramTSBytes)
        m_relayed.fetch_add(1);
}

void TTSDataRateGetter::OnRead(const uint8_t* data, size_t length)
{
    Relay(data, length);
    if (StartupCount < StartupDatagrams) {
        if (StartupCount == 0) {
            // The packet size of the first datagram holds for the whole measurement.
            const int size = DetectPacketSizeBytes(TDatagramBytes(data, length));
            m_packetSize.store(size);
            Thread->SetPacketSize(size);
        }
        ++StartupCount;
        return;
    }
    TryHandOver();
    TByteBuffer& current = Buffers[Current];
    if (current.Count() >= DatagramsPerBuffer) return;
    current.Append(data, length);
    if (current.Count() < DatagramsPerBuffer) return;
    // Full: it waits for the thread (replacing a buffer that still waits), and the next datagrams go
    // into a buffer that neither waits nor is being computed.
    Pending = Current;
    TryHandOver();
    Current = NextFreeBuffer(Pending);
    Buffers[Current].Rewind();
}

void TTSDataRateGetter::ReplayFile(const std::string& fileName)
{
    if (m_active.load() || m_inReplay) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return;
    const auto size = std::filesystem::file_size(fileName, ec);
    if (ec) return;

    const std::shared_ptr<std::atomic<bool>> alive = m_alive;
    m_replaying.store(true);
    m_stopRequested.store(false);
    m_active.store(true);
    m_inReplay = true;
    const int perBuffer = DatagramsPerBuffer;
    const int interval = ReplayIntervalMs;
    const TRatesEvent handler = OnRates;
    const uint64_t steps = size / static_cast<uint64_t>(perBuffer) / DatagramSize;

    TByteBuffer buffer;
    std::string chunk;
    TPIDRateList rates;
    int32_t elapsed = 0;
    const bool ready = buffer.Reserve(perBuffer);
    if (ready) chunk.resize(static_cast<size_t>(perBuffer) * DatagramSize);
    for (uint64_t step = 0; ready && step < steps; ++step) {
        if (!alive->load() || m_stopRequested.load()) break;
        const auto t0 = std::chrono::steady_clock::now();
        if (!in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) break;
        buffer.Rewind();
        for (int i = 0; i < perBuffer; ++i) buffer.Append(chunk.data() + static_cast<size_t>(i) * DatagramSize, DatagramSize);
        ComputeBufferRates(buffer, 0, rates, elapsed);
        if (handler) handler(rates);
        // Wait out the rest of the interval, keeping the window responsive; the handler or a
        // message may have stopped the replay or freed the getter meanwhile.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        int left = std::max(1, interval - static_cast<int>(took.count()));
        while (left > 0 && alive->load() && !m_stopRequested.load()) {
            const int slice = std::min(left, kReplayWaitSliceMs);
            Delay(slice);
            left -= slice;
        }
    }
    if (!alive->load()) return;
    m_inReplay = false;
    m_active.store(false);
}
