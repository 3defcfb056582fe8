/*
 * Emulates the networked remux device over UDP for tests. Start binds a socket and runs Run on a
 * thread, which records every datagram under m_mutex, may take a queued fault, builds the reply in
 * HandleRequest and sends it changed as the fault says. HandleRequest tries, in order, a
 * per-command handler, a size check, the general request handler, HandleProgramming for PID tables
 * and table memory, then the built-in commands. All of them work on the shared TEmulatedDevice
 * state, which tests read and change through the locked accessors. Stop, also run by the
 * destructor, joins the thread before closing the socket.
 */
#include "DeviceEmulator.h"

#include "EmulatorModules.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace RemuxProtocol;

namespace {

// Writes the low `bytes` bytes of value, most significant first; e.g. PutBE(f, 8, 0x1234, 2) sets
// f[8] = 0x12 and f[9] = 0x34. The caller keeps pos + bytes inside f.
void PutBE(std::string& f, size_t pos, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) f[pos + i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}

// Reads `bytes` bytes (at most 4 fit) most significant first; bytes 0x00 0x50 give 80.
uint32_t GetBE(const std::string& s, size_t pos, size_t bytes)
{
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint8_t>(s[pos + i]);
    return v;
}

// A zero-filled reply of the given size with the magic at the start, type at byte 6 and subtype at
// byte 7.
std::string ReplyFrame(size_t size, uint8_t type, uint8_t subtype)
{
    std::string f(size, '\0');
    f.replace(0, kMagicSize, kMagic, kMagicSize);
    f[6] = static_cast<char>(type);
    f[7] = static_cast<char>(subtype);
    return f;
}

// Size every command's request must have; 0 for an unknown command.
size_t RequestSize(uint8_t command)
{
    // HandleRequest requires this exact size, so a request one byte off gets no reply unless a
    // per-command handler is set.
    switch (command) {
    case cmdStatus:
    case cmdEnableOff:
    case cmdEnableOn:
    case cmdFetch:
    case cmdControlRegister:
    case cmdArpTime:
    case cmdSetDeviceIP:
    case cmdSetModelSerial:
    case cmdReset:
        return kShortRequestSize;
    case cmdStopStream:
    case cmdStartStream:
    case cmdStartStreamKeep:
        return kStreamRequestSize;
    case cmdOutputRate:
        return kRateRequestSize;
    case cmdDataBlock:
        return kDataBlockSize;
    default:
        return 0;
    }
}

} // namespace

DeviceEmulator::DeviceEmulator() = default;

DeviceEmulator::~DeviceEmulator() { Stop(); }

bool DeviceEmulator::Start(const std::string& address, uint16_t port, std::string* error)
{
    // Stores the reason when the caller asked for one and yields false, so each exit below is one
    // line.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (Running()) return fail("already running");
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    // inet_pton returns 1 only for a dotted IPv4 text; names and IPv6 are refused.
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) return fail("not an IPv4 address: " + address);
    // Any address other than loopback (the wildcard or one of the namespace's own) only inside a network
    // namespace that a test made for itself.
    m_privateNamespace = InPrivateNetworkNamespace();
    if ((ntohl(addr.sin_addr.s_addr) >> 24) != 127 && !m_privateNamespace)
        return fail("refusing a non-loopback address: " + address);
    addr.sin_port = htons(port);

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    const int one = 1;
    if (ShareAddress && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        const std::string why = std::string("SO_REUSEADDR: ") + std::strerror(errno);
        ::close(fd);
        return fail(why);
    }
    // On each failure path the fd is closed before returning, so a refused Start leaves m_socket
    // unset.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const std::string why = std::string("bind: ") + std::strerror(errno);
        ::close(fd);
        return fail(why);
    }
    // With port 0 the system picks a port; getsockname returns it, so m_port holds the real one.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_socket = fd;
    m_address = address;
    m_port = ntohs(addr.sin_port);
    // m_stop is reset before the thread starts, or a restarted emulator's loop would exit at once.
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void DeviceEmulator::Stop()
{
    // m_stop is set under the lock and waiters are notified, so a LateReply delay in Sleep ends at
    // once. The join comes before close, so Run never polls a closed descriptor.
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // m_socket becomes -1, so a second Stop or the destructor closes nothing again.
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

TEmulatedDevice DeviceEmulator::State() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void DeviceEmulator::SetState(const TEmulatedDevice& state)
{
    std::lock_guard lock(m_mutex);
    m_state = state;
}

void DeviceEmulator::Modify(const std::function<void(TEmulatedDevice&)>& change)
{
    std::lock_guard lock(m_mutex);
    // The callback runs while m_mutex is held, so the change is atomic with respect to the service
    // thread.
    change(m_state);
}

void DeviceEmulator::SetHandler(uint8_t command, THandler handler)
{
    std::lock_guard lock(m_mutex);
    // A per-command handler takes precedence over everything in HandleRequest, including the size
    // check, and is called with the lock held.
    m_handlers[command] = std::move(handler);
}

void DeviceEmulator::AddFault(const TEmulatorFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(fault);
}

void DeviceEmulator::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void DeviceEmulator::SetOutputHook(TOutputHook hook)
{
    std::lock_guard lock(m_mutex);
    m_outputHook = std::move(hook);
}

std::vector<TRecordedRequest> DeviceEmulator::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::string> DeviceEmulator::RequestData() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    out.reserve(m_requests.size());
    for (const auto& r : m_requests) out.push_back(r.Data);
    return out;
}

size_t DeviceEmulator::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void DeviceEmulator::ClearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool DeviceEmulator::WaitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // True once at least n requests are recorded, false on timeout; Run's notify_all wakes it
    // after each datagram.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= n; });
}

std::vector<std::string> DeviceEmulator::PIDTable(int n) const
{
    std::lock_guard lock(m_mutex);
    // Tables are numbered 1 to 4 and stored at n - 1; any other n gives an empty list.
    if (n < 1 || n > 4) return {};
    return m_state.PIDTables[static_cast<size_t>(n - 1)];
}

std::string DeviceEmulator::TableMemory() const
{
    std::lock_guard lock(m_mutex);
    return m_state.TableMemory;
}

int DeviceEmulator::TableMemoryBlocks() const
{
    std::lock_guard lock(m_mutex);
    // The number of table-memory slots written since the last enable.
    return m_state.TableMemoryNext;
}

std::vector<std::string> DeviceEmulator::ProtocolErrors() const
{
    std::lock_guard lock(m_mutex);
    return m_state.ProtocolErrors;
}

bool DeviceEmulator::TakeFault(uint8_t command, uint8_t target, TEmulatorFault& fault)
{
    std::lock_guard lock(m_mutex);
    // Only the first fault matching command and target is considered; a negative Command or Target
    // matches any.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->Command >= 0 && it->Command != command) continue;
        if (it->Target >= 0 && it->Target != target) continue;
        // While Skip is positive each matching request passes unfaulted and lowers it, with no
        // later fault tried.
        if (it->Skip > 0) {
            --it->Skip;
            return false;
        }
        fault = *it;
        // A positive Count limits the uses; e.g. Skip 1, Count 2 leaves one request alone, faults
        // the next two, then removes the fault. Count 0 or below stays forever.
        if (it->Count > 0 && --it->Count == 0) m_faults.erase(it);
        return true;
    }
    return false;
}

bool DeviceEmulator::Sleep(int ms)
{
    std::unique_lock lock(m_mutex);
    // True when the full delay passed, false when Stop cut it short; a negative delay counts as 0.
    return !m_changed.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [&] { return m_stop.load(); });
}

void DeviceEmulator::SendTo(const std::string& data, const sockaddr_in& to)
{
    ::sendto(m_socket, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

std::string DeviceEmulator::GeneralStatus(const TEmulatedDevice& d, uint8_t type, uint8_t subtype)
{
    std::string f = ReplyFrame(kStatusReplySize, type, subtype);
    // Layout: control register at bytes 8-9, device IP at 12-15, model at 16-17, serial at 18-19.
    // The ARP time goes in the high nibble of byte 20 (3 gives 0x30), and the firmware version in
    // bytes 23 and 24.
    PutBE(f, 8, d.ControlRegister, 2);
    for (size_t i = 0; i < 4; ++i) f[12 + i] = static_cast<char>(d.DeviceIP[i]);
    PutBE(f, 16, d.Model, 2);
    PutBE(f, 18, d.Serial, 2);
    f[20] = static_cast<char>((d.ArpTime & 0x0F) << 4);
    f[23] = static_cast<char>(d.FirmwareMajor);
    f[24] = static_cast<char>(d.FirmwareMinor);
    return f;
}

std::string DeviceEmulator::RateStatus(const TEmulatedDevice& d)
{
    std::string f = ReplyFrame(kStatusReplySize, 1, 1);
    // Divisors take three bytes each at 8 and 11, weights four bytes at 14 and 18, and the ratio
    // three bytes at 22-24.
    PutBE(f, 8, d.Divisor1Minus1, 3);
    PutBE(f, 11, d.Divisor2Minus1, 3);
    PutBE(f, 14, d.Weight1, 4);
    PutBE(f, 18, d.Weight2, 4);
    PutBE(f, 22, d.Ratio, 3);
    return f;
}

std::string DeviceEmulator::DestinationStatus(const TEmulatedDevice& d)
{
    std::string f = ReplyFrame(kStatusReplySize, 1, 2);
    for (size_t i = 0; i < 6; ++i) f[8 + i] = static_cast<char>(d.DestMAC[i]);
    for (size_t i = 0; i < 4; ++i) f[14 + i] = static_cast<char>(d.DestIP[i]);
    PutBE(f, 18, d.DestPort, 2);
    f[20] = static_cast<char>(d.KeepOutputAfterReset);
    f[21] = static_cast<char>(d.OutputRunning);
    f[22] = static_cast<char>(d.DestExtra);
    // Packet format in the high nibble and addressing mode in the low one, as byte 7 of the start
    // request carried them.
    f[23] = static_cast<char>((d.PacketFormatX16 & 0xF0) | (d.AddressingMode & 0x0F));
    return f;
}

void DeviceEmulator::SetRequestHandler(TRequestHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

std::string DeviceEmulator::HandleRequest(const std::string& req, const TIPBytes& fromIP)
{
    // A frame that is not a well-formed request of a known command gets no reply.
    if (req.size() < 8 || !HasMagic(req)) return {};
    // Byte 7 is a subtype, selector or target, depending on the command.
    const auto command = static_cast<uint8_t>(req[6]);
    const auto byte7 = static_cast<uint8_t>(req[7]);
    std::lock_guard lock(m_mutex);
    TEmulatedDevice& d = m_state;
    // A per-command handler answers requests of any size and skips everything below.
    if (m_handlers[command]) return m_handlers[command](req, d);
    if (req.size() != RequestSize(command)) return {};
    if (m_handler) {
        std::string reply;
        // The general handler claims a request by returning true; a false return lets the built-in
        // handling run.
        if (m_handler(req, d, reply)) return reply;
    }
    // Only enable and data-block requests for targets 1 to tgtTableMemory are claimed; other
    // targets fall through to the generic cases below.
    if (std::string reply; HandleProgramming(req, d, reply)) return reply;
    switch (command) {
    case cmdStatus:
        // Byte 7 picks the status page: 1 rate, 2 destination, any other value the general page.
        if (byte7 == 1) return RateStatus(d);
        if (byte7 == 2) return DestinationStatus(d);
        return GeneralStatus(d, 1, 0);
    case cmdStopStream:
        d.OutputRunning = 0;
        return DestinationStatus(d);
    case cmdStartStream:
    case cmdStartStreamKeep: {
        // Byte 7 0x21, for example, sets addressing mode 1 and packet format 0x20.
        d.AddressingMode = byte7 & 0x0F;
        d.PacketFormatX16 = byte7 & 0xF0;
        d.KeepOutputAfterReset = command == cmdStartStreamKeep ? 1 : 0;
        // Request layout: MAC at 11-16, IP at 17-20, port at 21-22.
        d.DestPort = static_cast<uint16_t>(GetBE(req, 21, 2));
        d.DestMAC = {};
        switch (d.AddressingMode) {
        case amOwnAddress: d.DestIP = fromIP; break;
        case amBroadcast: d.DestIP = {255, 255, 255, 255}; break;
        default: d.DestIP = IPToBytes(GetBE(req, 17, 4)); break;
        }
        if (d.AddressingMode == amMulticast)
            for (size_t i = 0; i < 6; ++i) d.DestMAC[i] = static_cast<uint8_t>(req[11 + i]);
        d.OutputRunning = 1;
        return DestinationStatus(d);
    }
    case cmdEnableOff:
    case cmdEnableOn:
        // A byte 7 beyond the Enabled array is still answered but changes nothing.
        if (byte7 < d.Enabled.size()) d.Enabled[byte7] = command == cmdEnableOn;
        return GeneralStatus(d, d.CommandReplyType, byte7);
    case cmdDataBlock:
        if (byte7 < d.LastDataBlock.size()) d.LastDataBlock[byte7] = req;
        return GeneralStatus(d, d.CommandReplyType, byte7);
    case cmdFetch: {
        // Copies at most kBlockReplyEntriesSize bytes of FetchEntries at offset 9; shorter entries
        // leave the rest zero and the frame size unchanged.
        std::string f = ReplyFrame(kBlockReplySize, command, byte7);
        f.replace(9, std::min(d.FetchEntries.size(), kBlockReplyEntriesSize), d.FetchEntries, 0,
                  kBlockReplyEntriesSize);
        return f;
    }
    case cmdControlRegister: {
        // crOr sets mask bits and crAnd keeps only mask bits; any other byte 7 leaves the register
        // as it was but still replies.
        const auto mask = static_cast<uint16_t>(GetBE(req, 8, 2));
        if (byte7 == crOr) d.ControlRegister |= mask;
        if (byte7 == crAnd) d.ControlRegister &= mask;
        return GeneralStatus(d, 1, 0);
    }
    case cmdOutputRate:
        d.Divisor1Minus1 = GetBE(req, 11, 3);
        d.Divisor2Minus1 = GetBE(req, 14, 3);
        d.Weight1 = GetBE(req, 17, 4);
        d.Weight2 = GetBE(req, 21, 4);
        d.Ratio = GetBE(req, 25, 3);
        return GeneralStatus(d, 1, 0);
    case cmdArpTime:
        // Only the low nibble is kept, matching the nibble the status page reports.
        d.ArpTime = static_cast<uint8_t>(req[8]) & 0x0F;
        return GeneralStatus(d, 1, 0);
    case cmdSetDeviceIP:
        d.DeviceIP = IPToBytes(GetBE(req, 11, 4));
        return GeneralStatus(d, 1, 0);
    case cmdSetModelSerial:
        d.Model = static_cast<uint16_t>(GetBE(req, 11, 2));
        d.Serial = static_cast<uint16_t>(GetBE(req, 13, 2));
        return GeneralStatus(d, 1, 0);
    // A reset sends no reply. It clears every enable bit and stops the output unless the stream
    // was started with cmdStartStreamKeep.
    case cmdReset:
        ++d.ResetCount;
        d.Enabled = {};
        if (!d.KeepOutputAfterReset) d.OutputRunning = 0;
        return {};
    default:
        return {};
    }
}

// PID table targets (1 up to tgtTableMemory - 1) follow a bracket: enable on clears the pending
// blocks, data blocks labelled LoadDataLabel(1) and (2) are queued, and enable off commits them
// only when exactly two arrived. A refusal records a protocol error and replies with type 0; an
// acceptance uses CommandReplyType.
bool DeviceEmulator::HandleProgramming(const std::string& req, TEmulatedDevice& d, std::string& reply)
{
    const auto command = static_cast<uint8_t>(req[6]);
    const auto target = static_cast<uint8_t>(req[7]);
    if (command != cmdEnableOn && command != cmdEnableOff && command != cmdDataBlock) return false;
    if (target < 1 || target > tgtTableMemory) return false;
    const auto refuse = [&](const std::string& why) {
        d.ProtocolErrors.push_back("target " + std::to_string(target) + ": " + why);
        reply = GeneralStatus(d, 0, target);
        return true;
    };
    const auto accept = [&] {
        reply = GeneralStatus(d, d.CommandReplyType, target);
        return true;
    };
    const bool on = command == cmdEnableOn;
    if (target < tgtTableMemory) {
        // These three models are refused for every PID table request, enables included.
        if (d.Model >= 5172 && d.Model <= 5174) return refuse("no PID tables on this model");
        auto& pending = d.PIDTablePending[target - 1u];
        if (command != cmdDataBlock) {
            if (on) {
                pending.clear();
            } else if (d.Enabled[target]) {
                if (pending.size() == 2)
                    d.PIDTables[target - 1u] = pending;
                else
                    d.ProtocolErrors.push_back("target " + std::to_string(target) + ": " +
                                               std::to_string(pending.size()) + " blocks in the bracket");
            }
            d.Enabled[target] = on;
            return accept();
        }
        d.LastDataBlock[target] = req;
        // Still acknowledged and recorded as LastDataBlock, so only ProtocolErrors shows the
        // misplaced block.
        if (!d.Enabled[target]) { // acknowledged as the device does, but nothing is kept
            d.ProtocolErrors.push_back("target " + std::to_string(target) + ": block outside the enable bracket");
            return accept();
        }
        if (pending.size() >= 2) return refuse("third block in the bracket");
        // The ten-byte label at offset 8 must name the block's place, so a second block labelled 1
        // is refused.
        if (req.compare(8, 10, LoadDataLabel(static_cast<int>(pending.size()) + 1)) != 0)
            return refuse("label " + req.substr(8, 10));
        pending.push_back(req);
        return accept();
    }
    // The table memory.
    if (command != cmdDataBlock) {
        if (on) {
            // Enabling fills every slot with 0xFF and restarts at slot 0; disabling keeps the
            // memory readable.
            d.TableMemory.assign(size_t(kEmuTableSlots) * kEmuTableSlotBytes, '\xFF');
            d.TableMemoryNext = 0;
        }
        d.Enabled[target] = on;
        return accept();
    }
    d.LastDataBlock[target] = req;
    // TableMemory is empty until the first enable, so blocks before any enable are refused too.
    if (!d.Enabled[target] || d.TableMemory.empty()) return refuse("block while the table memory is disabled");
    if (d.TableMemoryNext >= kEmuTableSlots) return refuse("block beyond the table memory");
    const std::string label = req.substr(8, 10);
    const std::string data = req.substr(18);
    // A "Load DataX" block must carry an all-0xFF slot. Any other block must carry the label of
    // its quarter of the memory: label 1 for the first quarter of slots, 2 for the second, and so
    // on.
    const bool fill = label == "Load DataX";
    if (fill ? data != std::string(kEmuTableSlotBytes, '\xFF')
             : label != LoadDataLabel(d.TableMemoryNext / (kEmuTableSlots / 4) + 1))
        return refuse("slot " + std::to_string(d.TableMemoryNext) + " label " + label);
    d.TableMemory.replace(size_t(d.TableMemoryNext) * kEmuTableSlotBytes, kEmuTableSlotBytes, data);
    ++d.TableMemoryNext;
    return accept();
}

void DeviceEmulator::Run()
{
    // A 64 KiB buffer holds any UDP datagram whole.
    std::string buf(65536, '\0');
    while (!m_stop) {
        pollfd pfd {m_socket, POLLIN, 0};
        // The 20 ms poll timeout bounds how long the loop takes to notice m_stop.
        const int ready = ::poll(&pfd, 1, 20);
        if (ready <= 0) continue;
        sockaddr_in from {};
        socklen_t fromLen = sizeof from;
        const ssize_t n =
            ::recvfrom(m_socket, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) continue;
        const std::string request(buf.data(), static_cast<size_t>(n));
        const TIPBytes fromIP = IPToBytes(ntohl(from.sin_addr.s_addr));
        {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            std::lock_guard lock(m_mutex);
            // Every datagram is recorded before any filtering, so refused peers and malformed
            // frames also show in Requests.
            m_requests.push_back({request, text, ntohs(from.sin_port), std::chrono::steady_clock::now()});
        }
        m_changed.notify_all();
        // Answer loopback peers only (any peer inside a test's own namespace).
        if (fromIP[0] != 127 && !m_privateNamespace) continue;

        // Short frames yield command and target 0, so a fault with both set to any still matches
        // them.
        const uint8_t command = request.size() > 6 ? static_cast<uint8_t>(request[6]) : 0;
        const uint8_t target = request.size() > 7 ? static_cast<uint8_t>(request[7]) : 0;
        TEmulatorFault fault;
        const bool faulty = TakeFault(command, target, fault);
        // Drop skips HandleRequest, so the state stays unchanged; Silence below handles the
        // request and only withholds the reply.
        if (faulty && fault.Kind == TFaultKind::Drop) continue;
        std::string reply = HandleRequest(request, fromIP);
        // The output hook sees a copy of the state taken after handling and runs outside the lock,
        // even when a per-command handler answered.
        if (request.size() == kStreamRequestSize && HasMagic(request)) {
            const auto c = static_cast<uint8_t>(request[6]);
            TOutputHook hook;
            TEmulatedDevice after;
            {
                std::lock_guard lock(m_mutex);
                hook = m_outputHook;
                after = m_state;
            }
            if (hook && (c == cmdStartStream || c == cmdStartStreamKeep || c == cmdStopStream)) hook(after);
        }
        if (!faulty) {
            // An empty reply, as after a reset or an unknown command, sends nothing.
            if (!reply.empty()) SendTo(reply, from);
            continue;
        }
        switch (fault.Kind) {
        case TFaultKind::Silence:
            break;
        case TFaultKind::LateReply:
            // Sleep returns false on Stop, so a delayed reply is not sent during shutdown.
            if (Sleep(fault.DelayMs) && !reply.empty()) SendTo(reply, from);
            break;
        case TFaultKind::Stale: {
            if (!reply.empty()) SendTo(reply, from);
            std::string extra = fault.Payload;
            if (extra.empty()) {
                // Without a payload the extra datagram copies the reply, or a general status page
                // when there was none, with type byte 0xEE.
                extra = reply.empty() ? GeneralStatus(State(), 1, 0) : reply;
                extra[6] = static_cast<char>(0xEE);
            }
            SendTo(extra, from);
            break;
        }
        case TFaultKind::WrongSize:
            // A positive delta appends zero bytes and a negative one trims, never below empty. The
            // result is sent even when empty, giving a zero-length datagram.
            if (fault.SizeDelta >= 0)
                reply.append(static_cast<size_t>(fault.SizeDelta), '\0');
            else
                reply.resize(reply.size() - std::min(reply.size(), static_cast<size_t>(-fault.SizeDelta)));
            SendTo(reply, from);
            break;
        case TFaultKind::WrongType:
            if (reply.size() > 6) reply[6] = static_cast<char>(fault.Value);
            SendTo(reply, from);
            break;
        case TFaultKind::WrongMagic:
            if (!reply.empty()) reply[0] = static_cast<char>(fault.Value);
            SendTo(reply, from);
            break;
        case TFaultKind::Replace:
            // The payload is sent whatever the reply was, even when there was none.
            SendTo(fault.Payload, from);
            break;
        case TFaultKind::Drop:
            break;
        }
    }
}
