#include "SampleGetter.h"

#include "CoreHooks.h"
#include "ProcessPriority.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(1);
} // namespace

// ---- TWatcherThread

TWatcherThread::~TWatcherThread()
{
    Terminate();
    if (m_started) WaitFor();
}

bool TWatcherThread::Start()
{
    if (m_started) return false;
    m_started = true;
    try {
        m_thread = std::thread(&TWatcherThread::Execute, this);
    } catch (...) {
        m_finished.store(true);
        return false;
    }
    return true;
}

int32_t TWatcherThread::WaitFor()
{
    if (!m_started) return m_lastCount.load();
    // The thread may wait for a progress call on this (the GUI) thread: keep processing messages
    // until it has ended.
    while (!m_finished.load()) {
        CoreHooks::ProcessMessages();
        std::this_thread::sleep_for(kPoll);
    }
    Join();
    return m_lastCount.load();
}

void TWatcherThread::Join()
{
    if (m_thread.joinable()) m_thread.join();
}

void TWatcherThread::Report(int32_t count)
{
    if (!OnProgress) return;
    CoreHooks::RunOnGuiThreadAndWait([this, count] { OnProgress(count); });
}

void TWatcherThread::Execute()
{
    SetCurrentThreadPriority(TThreadPriority::Idle);
    int32_t last = m_lastCount.load();
    int32_t reported = last;
    int unchanged = 0;
    auto lastChange = Clock::now();
    // A stall ends the watch after MaxUnchangedPolls polls of 1 ms, however long the polls take on a
    // busy machine: after that many milliseconds without growth at the latest.
    const auto stallTime = std::chrono::milliseconds(MaxUnchangedPolls);
    auto lastReport = Clock::now() - std::chrono::hours(1);
    const auto interval = std::chrono::milliseconds(ProgressIntervalMs > 0 ? ProgressIntervalMs : 0);
    while (!m_terminated.load()) {
        if (!CountSource || last >= Target) {
            Terminate();
            continue;
        }
        const int32_t now = CountSource();
        if (now != last) {
            last = now;
            m_lastCount.store(last);
            unchanged = 0;
            const auto t = Clock::now();
            lastChange = t;
            if (last >= Target || t - lastReport >= interval) {
                Report(last);
                reported = last;
                lastReport = t;
            }
        } else {
            if (++unchanged >= MaxUnchangedPolls || Clock::now() - lastChange >= stallTime) Terminate();
            std::this_thread::sleep_for(kPoll);
        }
    }
    // The count that ended the watch is always shown.
    if (last != reported) Report(last);
    m_finished.store(true);
}

// ---- TTSSampleGetter

TTSSampleGetter::TTSSampleGetter()
{
    Watcher.CountSource = [this] { return Buffers.Count(); };
    Server.SetBindAddress(DefaultBindAddress);
    Server.SetPort(Port);
    Server.SetReadHandler([this](const uint8_t* data, size_t length) { OnRead(data, length); });
}

TTSSampleGetter::~TTSSampleGetter()
{
    Watcher.Terminate();
    Watcher.WaitFor();
    Server.SetActive(false);
    m_priority.reset();
    Buffers.Clear();
}

void TTSSampleGetter::SetPort(int port)
{
    if (port == Port) return;
    Port = port;
    Server.SetPort(port);
}

bool TTSSampleGetter::SetSize(int32_t n)
{
    if (Watcher.Started() || Server.Active()) return false;
    Size = n > 0 ? n : 0;
    Buffers.Clear();
    m_reserved = Buffers.Reserve(Size, true);
    Watcher.Target = Size;
    return m_reserved;
}

void TTSSampleGetter::SetProgress(TCaptureProgressEvent handler)
{
    OnProgress = handler;
    if (!Watcher.Started()) Watcher.OnProgress = std::move(handler);
}

void TTSSampleGetter::OnRead(const uint8_t* data, size_t length)
{
    // The first datagrams of a stream may still come from the previous test output: dropped.
    if (SkipCount < SkipDatagrams) {
        ++SkipCount;
        return;
    }
    // Beyond Size the slots are all taken and Append refuses the datagram. Every slot keeps its
    // 1460 bytes (a shorter datagram at its front, zeros behind it): a sample is a row of whole slots,
    // which is what its file holds.
    if (length < static_cast<size_t>(DatagramSize)) {
        uint8_t slot[DatagramSize] = {};
        if (length > 0) std::memcpy(slot, data, length);
        Buffers.Append(slot, sizeof slot);
        return;
    }
    Buffers.Append(data, length);
}

bool TTSSampleGetter::Listen()
{
    if (!m_reserved || m_captured) return Server.Active();
    // The raised priority is taken before the listener's thread starts, which inherits it.
    if (!m_priority) m_priority = std::make_unique<TRaisedProcessPriority>();
    return Server.SetActive(true);
}

bool TTSSampleGetter::Capture()
{
    if (m_captured || !m_reserved) return false;
    const bool listening = Listen();
    m_captured = true;
    int32_t n = 0;
    if (listening && Watcher.Start()) n = Watcher.WaitFor();
    Server.SetActive(false);
    m_priority.reset();
    return listening && n == Size;
}

// ---- The capture sequence

std::string ListenAddressFor(const std::string& deviceHost, const std::string& defaultAddress)
{
    if (defaultAddress != "0.0.0.0") return defaultAddress;
    in_addr a {};
    if (::inet_pton(AF_INET, deviceHost.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127) return "127.0.0.1";
    return defaultAddress;
}

bool CaptureSampleFrom(const TCaptureDevice& device, int testOutput, TTSSample& sample)
{
    if (!device.HasTransport || !device.HasTransport()) return false;
    CoreHooks::TWaitCursor cursor;
    if (device.SetTestOutput) device.SetTestOutput(testOutput);
    const int port = device.Port ? device.Port() : TTSSampleGetter::DefaultPort;
    {
        TTSSampleGetter getter;
        if (device.Host) getter.SetBindAddress(ListenAddressFor(device.Host(), TTSSampleGetter::DefaultBindAddress));
        getter.SetPort(port);
        getter.SetSize(sample.GetBufferCount());
        getter.SetProgress(sample.OnProgress);
        // Listening before the stream starts makes the six dropped datagrams the stream's first six.
        getter.Listen();
        // The reply does not matter: the capture runs in any case.
        if (device.StartStream) device.StartStream(port);
        if (device.Waiting) device.Waiting(true);
        const bool complete = getter.Capture();
        if (device.Waiting) device.Waiting(false);
        if (complete) sample.SetData(std::move(getter.Data()));
    }
    if (device.StopStream) device.StopStream();
    return sample.Analyse(false);
}

bool LoadSampleFileInto(const std::string& fileName, TTSSample& sample)
{
    CoreHooks::TWaitCursor cursor;
    sample.LoadFromFile(fileName);
    return sample.Analyse(false);
}
