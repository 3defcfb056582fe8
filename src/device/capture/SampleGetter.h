#pragma once
// Capture of a transport-stream sample: while the device streams one module channel as capture
// datagrams to this computer, a UDP listener stores a fixed number of them (after dropping the first
// six) and a watcher thread reports the progress on the GUI thread and ends the capture when the count
// is reached or the stream has stalled.
//
// Threads: the GUI thread runs Capture and waits in it (processing window messages, so that the
// watcher's progress calls can run); the listener thread stores datagrams; the watcher polls the
// stored count. The stored datagrams are read only after the listener has been switched off.
#include "SampleClass.h"
#include "UdpListener.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class TRaisedProcessPriority;

// Watches a growing count until it reaches Target or stops growing.
class TWatcherThread {
public:
    static constexpr int DefaultMaxUnchangedPolls = 1500;
    static constexpr int DefaultProgressIntervalMs = 50;

    // Created suspended: nothing runs before Start.
    TWatcherThread() = default;
    // Ends the thread (also one that never ran) and waits for it, processing window messages
    // meanwhile so that a progress call it waits for can run.
    ~TWatcherThread();
    TWatcherThread(const TWatcherThread&) = delete;
    TWatcherThread& operator=(const TWatcherThread&) = delete;

    // Set before Start.
    int32_t Target = 0;
    std::function<int32_t()> CountSource; // the count watched; none ends the watch at once
    TCaptureProgressEvent OnProgress;     // called on the GUI thread with the count
    // Polls of 1 ms without growth that end the watch (and as many milliseconds at the latest).
    int MaxUnchangedPolls = DefaultMaxUnchangedPolls;
    // Progress calls come at most once per poll and at most one per interval; the count that ends the
    // watch is always reported.
    int ProgressIntervalMs = DefaultProgressIntervalMs;

    // Starts the thread once; false when it ran already or cannot start.
    bool Start();
    void Terminate() { m_terminated.store(true); }
    bool Started() const { return m_started; }
    bool Finished() const { return m_finished.load(); }
    // Waits for the end, processing window messages; the last count seen (0 when it never ran).
    int32_t WaitFor();
    int32_t LastCount() const { return m_lastCount.load(); }

private:
    void Execute();
    void Report(int32_t count);
    void Join();

    std::thread m_thread;
    bool m_started = false;
    std::atomic<bool> m_terminated {false};
    std::atomic<bool> m_finished {false};
    std::atomic<int32_t> m_lastCount {0};
};

class TTSSampleGetter {
public:
    static constexpr int DefaultPort = 56789;
    static constexpr int SkipDatagrams = 6;
    // Local address the listener binds unless set otherwise ("0.0.0.0": every interface).
    static inline std::string DefaultBindAddress = "0.0.0.0";

    TTSSampleGetter();
    // Ends the watcher, switches the listener off, frees the datagrams.
    ~TTSSampleGetter();
    TTSSampleGetter(const TTSSampleGetter&) = delete;
    TTSSampleGetter& operator=(const TTSSampleGetter&) = delete;

    int GetPort() const { return Port; }
    // The same port changes nothing; another one switches the listener off and binds it there.
    void SetPort(int port);
    void SetBindAddress(const std::string& address) { Server.SetBindAddress(address); }
    int32_t GetSize() const { return Size; }
    // Wants n datagrams: n slots of 1460 bytes are reserved up front; false when the memory cannot
    // be had (the capture then fails).
    bool SetSize(int32_t n);
    void SetProgress(TCaptureProgressEvent handler);
    // Test settings of the watcher (polls without growth that end the capture, progress interval).
    TWatcherThread& GetWatcher() { return Watcher; }

    // Switches the listener on ahead of the capture (Capture does it otherwise) and raises the
    // priority until the capture ends; false when the port cannot be bound.
    bool Listen();
    // Stores Size datagrams; true when all came. Runs once per getter. Waits on the calling thread
    // (processing window messages) while the listener and the watcher work.
    bool Capture();

    int32_t Received() const { return Buffers.Count(); }
    // The datagrams stored; only after Capture has returned.
    TBuffer& Data() { return Buffers; }
    // Datagrams that reached the listener (dropped ones included).
    uint64_t DatagramsSeen() const { return Server.DatagramCount(); }
    std::string ListenError() const { return Server.LastError(); }

private:
    void OnRead(const uint8_t* data, size_t length);

    int32_t SkipCount = 0; // listener thread only
    TWatcherThread Watcher;
    TUdpListener Server;
    int Port = DefaultPort;
    TBuffer Buffers;
    int32_t Size = 0;
    TCaptureProgressEvent OnProgress;
    bool m_reserved = true;
    bool m_captured = false;
    std::unique_ptr<TRaisedProcessPriority> m_priority; // from Listen (or Capture) to the end of Capture
};

// What a capture needs of the device: switch the test output, start the stream to this computer on
// a port, stop it. The device model provides it; tests may provide their own.
struct TCaptureDevice {
    std::function<bool()> HasTransport;
    std::function<int()> Port; // the transport's port
    std::function<std::string()> Host; // the device's address (unset: the listener's default)
    std::function<void(int testOutput)> SetTestOutput;
    std::function<bool(int port)> StartStream;
    std::function<bool()> StopStream;
    // Called with true before the capture's wait (which processes window messages) and with false
    // after it.
    std::function<void(bool waiting)> Waiting;
};

// The local address a listener for the datagrams of the device at `deviceHost` binds: the given
// default, except that a device on this computer's loopback network (127.x.x.x) streams to 127.0.0.1,
// where the listener binds instead of the wildcard: the wildcard would collide with the device's own
// socket on the same port.
std::string ListenAddressFor(const std::string& deviceHost, const std::string& defaultAddress);

// The capture sequence: switches the test output, starts the stream, captures GetBufferCount()
// datagrams into the sample (only when all came), stops the stream and analyses the sample with PID
// statistics. False at once without a transport.
bool CaptureSampleFrom(const TCaptureDevice& device, int testOutput, TTSSample& sample);
// Loads a sample file into the sample (its result does not matter) and analyses it.
bool LoadSampleFileInto(const std::string& fileName, TTSSample& sample);
