#pragma once
// A stand-in for the remultiplexer's base unit, for tests and for running the program without the
// hardware. It binds a UDP socket on a loopback address (never anything else), answers every request
// to its source address and port from a thread, and records every request for byte-exact checks.
//
// State is kept in plain structures that a test sets up before or while the emulator runs
// (Modify / SetState); faults are queued and consumed per request. Everything is thread-safe.
#include "RemuxProtocol.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What the device reports and what the commands change.
struct TEmulatedDevice {
    // Identity and general status
    RemuxProtocol::TIPBytes DeviceIP {127, 0, 0, 2};
    uint16_t Model = 6381;
    uint16_t Serial = 1001;
    uint8_t FirmwareMajor = 1;
    uint8_t FirmwareMinor = 52;
    uint16_t ControlRegister = 0x00E0; // PCR correction on, 188-byte packets
    uint8_t ArpTime = 0;               // 0..15, reported in the high nibble of byte 20
    // Rate generator as the device holds it (divisors minus 1), set by the output-rate command.
    // Default: 40,000,000 bit/s (divisor 20, single weight).
    uint32_t Divisor1Minus1 = 19;
    uint32_t Divisor2Minus1 = 0;
    uint32_t Weight1 = 1;
    uint32_t Weight2 = 0;
    uint32_t Ratio = 1;
    // TS output destination
    RemuxProtocol::TMACBytes DestMAC {};
    RemuxProtocol::TIPBytes DestIP {};
    uint16_t DestPort = 0;
    uint8_t KeepOutputAfterReset = 0;
    uint8_t OutputRunning = 0;
    uint8_t DestExtra = 0;
    uint8_t PacketFormatX16 = 0;
    uint8_t AddressingMode = 0;
    // Enable state per target (index = target 0..8) and the last data block per target.
    std::array<bool, 9> Enabled {};
    std::array<std::string, 9> LastDataBlock {};
    // Result entries returned by the fetch command (1023 bytes, zero-padded).
    std::string FetchEntries;
    // Reply type sent for enable and data-block commands (2 = accepted).
    uint8_t CommandReplyType = 2;
    int ResetCount = 0;

    // What was programmed (kept across a reset). PID tables 1..4 (index 0..3): the blocks received
    // inside the table's last enable bracket, taken over when the bracket closes with exactly two
    // ("Load Data1", "Load Data2"). Models 5172..5174 refuse the PID tables.
    std::array<std::vector<std::string>, 4> PIDTables {};
    std::array<std::vector<std::string>, 4> PIDTablePending {};
    // The table memory: 1024 slots of 1024 bytes, erased to 0xFF by "Enable On" of target 5 (empty
    // before the first erase); each later block goes to the next slot.
    std::string TableMemory;
    int TableMemoryNext = 0;
    // Requests the device could not make sense of in the programming flow, one line each.
    std::vector<std::string> ProtocolErrors;
};

// Sizes of the emulated table memory.
constexpr int kEmuTableSlots = 1024;
constexpr int kEmuTableSlotBytes = 1024;

enum class TFaultKind {
    Silence,    // no reply
    LateReply,  // reply after DelayMs
    Stale,      // reply, then one more datagram (Payload, or a copy of the reply with type 0xEE)
    WrongSize,  // reply with SizeDelta bytes more (positive) or fewer (negative)
    WrongType,  // reply with byte 6 replaced by Value
    WrongMagic, // reply with byte 0 replaced by Value
    Replace,    // Payload instead of the reply
    Drop,       // the request never reaches the device: not handled, no reply
};

struct TEmulatorFault {
    TFaultKind Kind = TFaultKind::Silence;
    int Command = -1;  // only requests with this command byte (-1 = any)
    int Count = 1;     // requests it applies to (-1 = until cleared)
    int DelayMs = 0;   // LateReply
    int SizeDelta = 0; // WrongSize
    uint8_t Value = 0; // WrongType, WrongMagic
    std::string Payload;
    int Target = -1;   // only requests with this byte 7 (target, sub-code; -1 = any)
    int Skip = 0;      // the first Skip matching requests are answered normally

    // The fault from the (skip + 1)-th request of a command and target on.
    TEmulatorFault& After(int skip, int target = -1)
    {
        Skip = skip;
        Target = target;
        return *this;
    }

    // Shorthands; count -1 = until cleared, command -1 = any request.
    static TEmulatorFault Silent(int count = 1, int command = -1) { return Make(TFaultKind::Silence, count, command); }
    static TEmulatorFault Late(int delayMs, int count = 1, int command = -1)
    {
        TEmulatorFault f = Make(TFaultKind::LateReply, count, command);
        f.DelayMs = delayMs;
        return f;
    }
    static TEmulatorFault StaleAfterReply(int count = 1, int command = -1) { return Make(TFaultKind::Stale, count, command); }
    static TEmulatorFault Resized(int sizeDelta, int count = 1, int command = -1)
    {
        TEmulatorFault f = Make(TFaultKind::WrongSize, count, command);
        f.SizeDelta = sizeDelta;
        return f;
    }
    static TEmulatorFault TypeByte(uint8_t value, int count = 1, int command = -1)
    {
        TEmulatorFault f = Make(TFaultKind::WrongType, count, command);
        f.Value = value;
        return f;
    }
    static TEmulatorFault MagicByte(uint8_t value, int count = 1, int command = -1)
    {
        TEmulatorFault f = Make(TFaultKind::WrongMagic, count, command);
        f.Value = value;
        return f;
    }
    static TEmulatorFault Dropped(int count = 1, int command = -1) { return Make(TFaultKind::Drop, count, command); }
    static TEmulatorFault ReplaceWith(std::string payload, int count = 1, int command = -1)
    {
        TEmulatorFault f = Make(TFaultKind::Replace, count, command);
        f.Payload = std::move(payload);
        return f;
    }

private:
    static TEmulatorFault Make(TFaultKind kind, int count, int command)
    {
        TEmulatorFault f;
        f.Kind = kind;
        f.Count = count;
        f.Command = command;
        return f;
    }
};

struct TRecordedRequest {
    std::string Data;
    std::string FromAddress; // dotted text
    uint16_t FromPort = 0;
    std::chrono::steady_clock::time_point When;
};

class DeviceEmulator {
public:
    DeviceEmulator();
    ~DeviceEmulator();
    DeviceEmulator(const DeviceEmulator&) = delete;
    DeviceEmulator& operator=(const DeviceEmulator&) = delete;

    // Binds address:port (port 0 picks a free one) and starts answering. Refuses any address outside
    // 127.0.0.0/8 unless the emulator runs inside a network namespace of a test's own. False with a reason in error when it cannot start.
    bool Start(const std::string& address = "127.0.0.2", uint16_t port = 56789, std::string* error = nullptr);
    // Set before Start: the port may be shared with other emulators that set it too (SO_REUSEADDR), so
    // several devices on the wildcard address of a test's namespace each see a broadcast query.
    bool ShareAddress = false;
    void Stop();
    bool Running() const { return m_thread.joinable(); }
    std::string Address() const { return m_address; }
    uint16_t Port() const { return m_port; }

    // Device state
    TEmulatedDevice State() const;
    void SetState(const TEmulatedDevice& state);
    void Modify(const std::function<void(TEmulatedDevice&)>& change);

    // A handler that takes over one command: it gets the request and the state (under the lock) and
    // returns the reply ("" = none). An empty function restores the built-in behaviour.
    using THandler = std::function<std::string(const std::string& request, TEmulatedDevice& state)>;
    void SetHandler(uint8_t command, THandler handler);

    // Faults, consumed in queue order by the requests they match.
    void AddFault(const TEmulatorFault& fault);
    void ClearFaults();

    // Called on the emulator's thread, outside the state lock, after each request that started or
    // stopped the TS output, with the state it left (destination, packet format, running flag). The
    // emulator's TS output (EmulatorStreamer, see AttachStreamer) follows it.
    using TOutputHook = std::function<void(const TEmulatedDevice& state)>;
    void SetOutputHook(TOutputHook hook);

    // What was programmed, and what in the programming flow made no sense.
    std::vector<std::string> PIDTable(int n) const; // n = 1..4; empty when none was taken over
    std::string TableMemory() const;                // 1 MiB, or empty before the first erase
    int TableMemoryBlocks() const;                  // slots written since the last erase
    std::vector<std::string> ProtocolErrors() const;

    // Recorded requests
    std::vector<TRecordedRequest> Requests() const;
    std::vector<std::string> RequestData() const;
    size_t RequestCount() const;
    void ClearRequests();
    // Waits until at least n requests were recorded, at most timeoutMs.
    bool WaitForRequests(size_t n, int timeoutMs) const;

    // The reply the device gives to a request from the given source (empty = no reply), without
    // faults and without sending. Changes the state as the request does.
    std::string HandleRequest(const std::string& request, const RemuxProtocol::TIPBytes& fromIP);

    // Sees every request before the built-in commands, under the state lock: true when it answered
    // (an empty reply = none), false to leave the request to the built-in commands. The module bus
    // (EmulatorModules) is such a handler.
    using TRequestHandler = std::function<bool(const std::string& request, TEmulatedDevice& state, std::string& reply)>;
    void SetRequestHandler(TRequestHandler handler);

    // Replies as the device builds them from its state.
    static std::string GeneralStatus(const TEmulatedDevice& d, uint8_t type, uint8_t subtype);
    static std::string RateStatus(const TEmulatedDevice& d);
    static std::string DestinationStatus(const TEmulatedDevice& d);

private:
    void Run();
    // Waits ms unless Stop comes first; false when stopping.
    bool Sleep(int ms);
    bool TakeFault(uint8_t command, uint8_t target, TEmulatorFault& fault);
    // The programming flow's enables and blocks (targets 1..5); false when not one of them.
    static bool HandleProgramming(const std::string& req, TEmulatedDevice& d, std::string& reply);
    void SendTo(const std::string& data, const sockaddr_in& to);

    int m_socket = -1;
    std::string m_address;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    TOutputHook m_outputHook; // under m_mutex
    bool m_privateNamespace = false;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    TEmulatedDevice m_state;
    std::vector<TEmulatorFault> m_faults;
    std::array<THandler, 256> m_handlers;
    std::vector<TRecordedRequest> m_requests;
    TRequestHandler m_handler;
};
