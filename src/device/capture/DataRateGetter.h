#pragma once
// Live per-PID data rates of a module channel that the device streams to this computer: a UDP
// listener fills three rotating buffers of capture datagrams; for every full buffer a rate thread
// finds the longest run without loss, its elapsed time and the packets per PID, and reports the rates
// (kbit/s) on the GUI thread. The same computation can replay a sample file instead.
//
// Threads: the listener thread stores datagrams and hands full buffers over; the rate thread computes
// and reports; the GUI thread starts, stops and receives the reports. A full buffer is handed over
// with a release of the thread's Busy flag and given back when the thread clears it; the listener
// never writes into the buffer the thread holds (it takes another of the three instead), so no buffer
// is ever read and written at the same time.
#include "Remux_Utils.h"
#include "UdpListener.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TRaisedProcessPriority;

// The rates of one buffer; the list belongs to the caller and is valid during the call only.
using TRatesEvent = std::function<void(const TPIDRateList& rates)>;
using TBufferArr = std::array<TByteBuffer, 3>;

// Run, elapsed time, counts and rates of one buffer. packetSize 0 is detected in the first datagram
// of the run; any other size than 188 and 204 leaves the records of rates as they are (only their
// rates are computed again). elapsed is at least 1.
void ComputeBufferRates(const TByteBuffer& buffer, int packetSize, TPIDRateList& rates, int32_t& elapsed);

class TDataRateThread {
public:
    // Created idle: the thread waits for a buffer and computes nothing before one is handed over.
    TDataRateThread();
    // Ends the thread and waits for it, processing window messages meanwhile so that a report it
    // waits for can run.
    ~TDataRateThread();
    TDataRateThread(const TDataRateThread&) = delete;
    TDataRateThread& operator=(const TDataRateThread&) = delete;

    void SetOnRates(TRatesEvent handler);

    // Listener side: true while a handed buffer waits or is computed.
    bool Busy() const { return m_busy.load(std::memory_order_acquire); }
    const TByteBuffer* HeldBuffer() const { return m_buffer.load(std::memory_order_acquire); }
    // Hands a full buffer over (only while not Busy). generation marks the measurement it belongs to.
    void HandOver(const TByteBuffer* buffer, uint64_t generation);
    void SetPacketSize(int size) { m_packetSize.store(size); }
    int PacketSize() const { return m_packetSize.load(); }

    // GUI side: reports of measurements other than the current one are dropped.
    void SetGeneration(uint64_t generation) { m_generation.store(generation); }
    uint64_t Generation() const { return m_generation.load(); }

    // Results of the last buffer (read them in OnRates, or when not Busy).
    const TPIDRateList& Rates() const { return m_rates; }
    int32_t Elapsed() const { return m_elapsed; }
    uint64_t BuffersComputed() const { return m_computed.load(); }

private:
    void Execute();

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_terminated = false; // under m_mutex
    TRatesEvent m_onRates;     // under m_mutex
    std::atomic<bool> m_finished {false};
    std::atomic<bool> m_busy {false};
    std::atomic<const TByteBuffer*> m_buffer {nullptr};
    std::atomic<uint64_t> m_bufferGeneration {0};
    std::atomic<uint64_t> m_generation {0};
    std::atomic<int> m_packetSize {204};
    std::atomic<uint64_t> m_computed {0};
    TPIDRateList m_rates;
    int32_t m_elapsed = 0;
};

class TTSDataRateGetter {
public:
    static constexpr int DefaultPort = 56789;
    static constexpr int DefaultDatagramsPerBuffer = 3328;
    static constexpr int StartupDatagrams = 6;
    static constexpr int DefaultReplayIntervalMs = 1000;
    // Local address the listener binds unless set otherwise ("0.0.0.0": every interface).
    static inline std::string DefaultBindAddress = "0.0.0.0";

    TTSDataRateGetter();
    // Stops, ends the thread, switches the listener off and frees the buffers; also during a replay
    // (the replay then ends at its next step without touching the getter).
    ~TTSDataRateGetter();
    TTSDataRateGetter(const TTSDataRateGetter&) = delete;
    TTSDataRateGetter& operator=(const TTSDataRateGetter&) = delete;

    int GetPort() const { return Port; }
    // The same port changes nothing; another one switches the listener off and binds it there.
    void SetPort(int port);
    void SetBindAddress(const std::string& address) { Server.SetBindAddress(address); }
    int GetBufferCount() const { return DatagramsPerBuffer; }
    // n datagrams per buffer (the three buffers are allocated by Start); refused (false) while a
    // measurement runs or the rate thread still computes.
    bool SetBufferCount(int n);
    // Only while no measurement runs.
    void SetOnRates(TRatesEvent handler);

    // Starts a live measurement; false when it is already running, a replay has not ended yet, the
    // buffers cannot be allocated or the port cannot be bound.
    bool Start();
    // Ends a live measurement, or asks a replay to end. Returns promptly in every state: a buffer that
    // is being computed meanwhile is not reported.
    void Stop();
    // Reports the rates of a sample file buffer by buffer, one per ReplayIntervalMs, on the calling
    // (GUI) thread, processing window messages in between so that Stop can be clicked. A missing file,
    // or a measurement or replay already running, does nothing.
    void ReplayFile(const std::string& fileName);

    bool Active() const { return m_active.load(); }
    bool Replaying() const { return m_replaying.load(); }
    // Packet size guessed from the first datagram after Start (204 until then, -1 without sync).
    int PacketSize() const { return m_packetSize.load(); }
    int ReplayIntervalMs = DefaultReplayIntervalMs;

    // For tests and diagnostics.
    TDataRateThread& GetThread() { return *Thread; }
    uint64_t DatagramsSeen() const { return Server.DatagramCount(); }
    uint64_t DatagramsRelayed() const { return m_relayed.load(); }
    std::string ListenError() const { return Server.LastError(); }

private:
    void OnRead(const uint8_t* data, size_t length);
    void TryHandOver();
    // The preview relay: the TS bytes of each device datagram go on to 127.0.0.1, port + 1, where the
    // TV preview's player listens (opened by Start, closed by Stop after the listener has ended).
    void OpenRelay();
    void CloseRelay();
    void Relay(const uint8_t* data, size_t length);
    int m_relaySocket = -1;
    int m_relayPort = 0;
    int NextFreeBuffer(int notThis) const;

    // Listener-thread state (set up by Start before the listener runs).
    int StartupCount = 0;
    int Current = 0;
    int Pending = -1;
    uint64_t m_listenGeneration = 0;

    std::unique_ptr<TDataRateThread> Thread;
    TUdpListener Server;
    int Port = DefaultPort;
    TBufferArr Buffers;
    int DatagramsPerBuffer = DefaultDatagramsPerBuffer;
    std::atomic<bool> m_replaying {false};
    bool m_inReplay = false; // a ReplayFile call is on the stack (GUI thread)
    std::atomic<bool> m_stopRequested {false};
    std::atomic<bool> m_active {false};
    std::atomic<uint64_t> m_relayed {0};
    std::atomic<int> m_packetSize {204};
    TRatesEvent OnRates;
    uint64_t m_generation = 0; // GUI thread
    std::unique_ptr<TRaisedProcessPriority> m_priority;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};
