#pragma once
// The device's TS output for the emulator: streams a transport stream (a ".ts" file or bytes held in
// memory, chosen by the test-output selection) as capture datagrams to one loopback address and port,
// paced at a configured rate and stamped with the time stamps of that rate, until it is stopped.
//
// Capture datagram (1460 bytes): 1428 TS bytes (packets run across datagram borders), the time stamp
// as u32 little-endian at 1429 (40 ns per unit), the datagram counter at 1435 (one more per datagram,
// 255 wraps to 0) and "VO-Ved" at 1454..1459. The source is repeated from its start when it ends, cut
// to whole packets so that the stream stays a valid transport stream across the seam.
//
// Faults can be injected per datagram number (0 = the first datagram of a stream): gaps (datagrams
// left out, counter, stamp and data go on), short datagrams, foreign datagrams and datagrams without
// sync bytes. The stream is bounded in datagrams and in time.
#include <atomic>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

enum class TStreamFaultKind {
    Gap,     // datagrams Index..Index+Count-1 are not sent
    Short,   // datagram Index is sent cut to Length bytes
    Foreign, // Count datagrams of Payload are sent before datagram Index
    NoSync,  // datagram Index is sent with every 0x47 of its TS bytes replaced by 0x00
};

struct TStreamFault {
    TStreamFaultKind Kind = TStreamFaultKind::Gap;
    int64_t Index = 0;
    int Count = 1;
    int Length = 1000;
    std::string Payload = std::string(1460, '\x5A');

    static TStreamFault GapAt(int64_t index, int count = 1) { return {TStreamFaultKind::Gap, index, count}; }
    static TStreamFault ShortAt(int64_t index, int length) { return {TStreamFaultKind::Short, index, 1, length}; }
    static TStreamFault ForeignBefore(int64_t index, std::string payload, int count = 1)
    {
        TStreamFault f {TStreamFaultKind::Foreign, index, count};
        f.Payload = std::move(payload);
        return f;
    }
    static TStreamFault NoSyncAt(int64_t index) { return {TStreamFaultKind::NoSync, index, 1}; }
};

class EmulatorStreamer {
public:
    static constexpr int kDatagramSize = 1460;
    static constexpr int kTSBytes = 1428;
    static constexpr int AnySelection = -1;

    EmulatorStreamer() = default;
    ~EmulatorStreamer();
    EmulatorStreamer(const EmulatorStreamer&) = delete;
    EmulatorStreamer& operator=(const EmulatorStreamer&) = delete;

    // The source of a test-output selection (AnySelection: every selection without its own source).
    // A file is read whole (at most 256 MB); false for an unreadable file or one without a single
    // whole packet.
    bool SetSourceFile(int selection, const std::string& path);
    bool SetSourceData(int selection, std::string tsBytes);
    // The TS rate in bit/s (default 20 Mbit/s); pacing and time stamps follow it.
    void SetRate(double bitsPerSecond);
    double Rate() const;
    void SetFirstCounter(uint8_t counter);
    void SetFirstTimeStamp(uint32_t stamp);
    // Bounds of one stream (default 2,000,000 datagrams, 120 s).
    void SetLimits(int64_t maxDatagrams, int maxSeconds);

    // Faults of the following streams, by datagram number.
    void AddFault(const TStreamFault& fault);
    void ClearFaults();

    // Starts streaming the selection's source to address:port, stopping a running stream first.
    // Refuses addresses outside 127.0.0.0/8 and selections without a source.
    bool Start(const std::string& address, uint16_t port, int selection, std::string* error = nullptr);
    // Ends the stream; returns promptly. Start and Stop may be called from any thread.
    void Stop();
    bool Running() const { return m_running.load(); }

    // Datagram numbers produced so far in the current or last stream (gaps included) and datagrams
    // actually sent (foreign ones included).
    int64_t Produced() const { return m_produced.load(); }
    int64_t Sent() const { return m_sent.load(); }
    bool WaitForProduced(int64_t n, int timeoutMs) const;
    std::string Destination() const;
    int Selection() const { return m_selection.load(); }

    // ---- What a stream consists of, for tests that compute their expectations
    // The source as streamed (cut to whole packets); empty when the selection has none.
    std::string Source(int selection) const;
    // Packet size of a source: 188 or 204 (188 when neither shows a sync run).
    static int SourcePacketSize(std::string_view ts);
    // Raw time-stamp units between two datagrams at the given rate.
    static double StampStep(double bitsPerSecond);
    // One capture datagram.
    static std::string MakeDatagram(std::string_view tsBytes, uint8_t counter, uint32_t stamp);
    // Datagram number n of a stream of the given source with the current rate, counter and stamp
    // settings, without faults.
    std::string DatagramOf(std::string_view source, int64_t n) const;

private:
    struct TSettings {
        double Rate = 20e6;
        uint8_t FirstCounter = 0;
        uint32_t FirstStamp = 0;
        int64_t MaxDatagrams = 2'000'000;
        int MaxSeconds = 120;
        std::vector<TStreamFault> Faults;
    };
    static std::string DatagramFor(const TSettings& s, std::string_view source, int64_t n);
    void Run(std::string source, TSettings settings, uint32_t ip, uint16_t port);
    void StopLocked(); // with m_control held
    bool WaitUntil(std::chrono::steady_clock::time_point t);

    std::mutex m_control; // Start and Stop, which may come from several threads at once
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::map<int, std::string> m_sources;
    TSettings m_settings;
    std::string m_destination;
    bool m_stop = false;
    std::thread m_thread;
    std::atomic<bool> m_running {false};
    std::atomic<int64_t> m_produced {0};
    std::atomic<int64_t> m_sent {0};
    std::atomic<int> m_selection {-1};
};

class DeviceEmulator;

// Lets the streamer follow the emulator's TS output commands: a start in the capture packet format
// (format 0) streams the source of the current test output (selection(), or AnySelection without it)
// to the destination the start set; a stop, or a start in another format, ends the stream.
void AttachStreamer(DeviceEmulator& emulator, EmulatorStreamer& streamer, std::function<int()> selection = {});
