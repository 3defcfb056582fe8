/*
 * Carries the device protocol over UDP. Open binds one unconnected socket to a port the kernel
 * picks, SendOne addresses each datagram to Host:Port, and ReceiveOne polls for one datagram from
 * any sender. AwaitReply combines them into retry rounds of drain, send and wait, while Send,
 * Receive and SendAndReceive open the socket on demand and map the outcome to the lr codes. The
 * UDPIP and HostList sections are read at construction and written back at destruction.
 */
#include "Layer_UDPIPBase.h"

#include "CoreHooks.h"
#include "DelphiFormat.h"
#include "IniFile.h"
#include "LibraryTexts.h"
#include "NAVO_Network.h"

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Layer_UDPIPBase_Texts {
std::string sPacketTooBig = "ACHTUNG: Paket evt. zu groß (%d Bytes)";
std::string sUdpIpSettings = "Einstellungen";
} // namespace Layer_UDPIPBase_Texts

namespace {
const TLibraryTextReg regPacketTooBig("strLayer_UDPIPBase_sPacketTooBig", &Layer_UDPIPBase_Texts::sPacketTooBig);
const TLibraryTextReg regUdpIpSettings("strLayer_UDPIPBase_sUdpIpSettings", &Layer_UDPIPBase_Texts::sUdpIpSettings);
} // namespace

std::function<bool(TUdpIpBaseLayer& layer)> UdpIpSetupDialogHook;

namespace {

const char* const kUdpIp = "UDPIP";
const char* const kHostList = "HostList";

// A negative time-out would make poll() wait for ever; the GUI thread must never hang on a reply.
int BoundedWait(int ms) { return ms < 0 ? 3000 : ms; }

} // namespace

TUdpIpBaseLayer::TUdpIpBaseLayer(const std::string& settingsFile, const std::string& logFile, bool openNow)
    : TBaseLayer(settingsFile, logFile)
{
    // The base constructor has already read the SETTINGS section. This call reads the UDPIP and
    // HostList sections, because ReadSettings is not virtual and the base could not reach this
    // version.
    ReadSettings();
    if (openNow) Open();
}

TUdpIpBaseLayer::~TUdpIpBaseLayer()
{
    // Writes this layer's sections before closing the socket; the base destructor then writes
    // Retry and Timeout.
    WriteSettings();
    HostList.clear();
    Close();
}

std::string TUdpIpBaseLayer::ListValue(const std::vector<std::string>& list, const std::string& name)
{
    for (const auto& line : list) {
        const size_t eq = line.find('=');
        // Splits at the first '=', so a value may itself contain '='. The first line whose name
        // matches wins.
        if (eq != std::string::npos && SameTextAscii(line.substr(0, eq), name)) return line.substr(eq + 1);
    }
    return {};
}

bool TUdpIpBaseLayer::ReadSettings()
{
    const bool existed = ::access(SettingsFile.c_str(), F_OK) == 0;
    TIniFile ini(SettingsFile);
    HostList.clear();
    // Each key that ReadSection returns becomes one "key=value" line.
    for (const auto& key : ini.ReadSection(kHostList)) HostList.push_back(key + "=" + ini.ReadString(kHostList, key, ""));
    Host = ini.ReadString(kUdpIp, "Host", "127.0.0.1");
    Port = ini.ReadInteger(kUdpIp, "Port", 161);
    MaxPayload = ini.ReadInteger(kUdpIp, "MaxPayload", 4096);
    return existed;
}

void TUdpIpBaseLayer::WriteSettings()
{
    TIniFile ini(SettingsFile);
    ini.SetAutoFlush(false);
    ini.WriteString(kUdpIp, "Host", Host);
    ini.WriteInteger(kUdpIp, "Port", Port);
    ini.WriteInteger(kUdpIp, "MaxPayload", MaxPayload);
    ini.EraseSection(kHostList);
    // Entries are written under the names 1 to HostList.size(), each with the value ListValue
    // finds for that name.
    for (size_t i = 1; i <= HostList.size(); ++i) {
        const std::string name = std::to_string(i);
        ini.WriteString(kHostList, name, ListValue(HostList, name));
    }
    ini.UpdateFile();
}

void TUdpIpBaseLayer::SetTimeout(int ms) { TBaseLayer::SetTimeout(ms); }

void TUdpIpBaseLayer::SetPort(int port) { Port = port; }

void TUdpIpBaseLayer::SetHost(const std::string& text) { Host = text; }

bool TUdpIpBaseLayer::GetBroadcast() const { return m_broadcast; }

void TUdpIpBaseLayer::SetBroadcast(bool enabled)
{
    // Stored so that Open applies it to a socket made later; a socket that is already open gets it
    // at once.
    m_broadcast = enabled;
    if (m_socket >= 0) {
        const int on = enabled ? 1 : 0;
        ::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
}

uint16_t TUdpIpBaseLayer::LocalPort() const
{
    // Open binds to port 0, so the number read back is the one the kernel chose.
    if (m_socket < 0) return 0;
    sockaddr_in addr {};
    socklen_t len = sizeof addr;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

bool TUdpIpBaseLayer::Open()
{
    if (m_socket >= 0) return true;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Bound at once so that the local port is known (and stays the same) from the first request on.
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return false;
    }
    const int on = m_broadcast ? 1 : 0;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    m_socket = fd;
    return true;
}

bool TUdpIpBaseLayer::Close()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    return true;
}

bool TUdpIpBaseLayer::SetupDialog() { return UdpIpSetupDialogHook ? UdpIpSetupDialogHook(*this) : false; }

void TUdpIpBaseLayer::WarnIfTooBig(const std::string& data)
{
    if (static_cast<int64_t>(data.size()) > MaxPayload)
        CoreHooks::ShowPlainMessage(DFormat(Layer_UDPIPBase_Texts::sPacketTooBig, data.size()));
}

bool TUdpIpBaseLayer::SendOne(const std::string& data)
{
    if (m_socket < 0) return false;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    // The address text as the address dialogs take it: four decimal octets, leading zeros allowed;
    // 0.0.0.0 is refused (sent as it is, the datagram would go to this computer itself).
    std::array<uint8_t, 4> ip {};
    // Host is parsed anew on every send, so SetHost takes effect with the next datagram. A host
    // name, an octet above 255 or a Port out of range makes the send fail.
    if (Port < 0 || Port > 65535 || !ParseIP(TrimText(Host), ip)) return false;
    to.sin_addr.s_addr = htonl(uint32_t(ip[0]) << 24 | uint32_t(ip[1]) << 16 | uint32_t(ip[2]) << 8 | ip[3]);
    to.sin_port = htons(static_cast<uint16_t>(Port));
    // Only an interrupted call is retried, at most three times. A short write counts as a failure.
    for (int tries = 0; tries < 3; ++tries) {
        const ssize_t n =
            ::sendto(m_socket, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n == static_cast<ssize_t>(data.size())) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
    return false;
}

TUdpIpBaseLayer::TWait TUdpIpBaseLayer::ReceiveOne(int ms, std::string& data)
{
    data.clear();
    if (m_socket < 0) return TWait::Failed;
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so repeated polls and skipped errors never extend the total
    // wait. For example, ms = -1 waits up to 3000 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(BoundedWait(ms));
    char buf[kReceiveBufferSize];
    // Each round either takes a datagram, ends at the deadline or fails; an error report that an
    // unconnected socket may still see (ICMP unreachable, interrupted call) only costs a round.
    for (int round = 0; round < 1000; ++round) {
        // Rounding up stops a remainder below one millisecond from becoming a zero-timeout poll
        // that would spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd pfd {m_socket, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<int64_t>(left, 0)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return TWait::Failed;
        }
        if (ready == 0) {
            if (Clock::now() >= deadline) return TWait::TimedOut;
            continue;
        }
        // MSG_DONTWAIT keeps recvfrom from blocking if the datagram is gone between the poll and
        // the read.
        const ssize_t n = ::recvfrom(m_socket, buf, sizeof buf, MSG_DONTWAIT, nullptr, nullptr);
        if (n >= 0) {
            data.assign(buf, static_cast<size_t>(n));
            return TWait::Datagram;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED ||
            errno == EHOSTUNREACH || errno == ENETUNREACH) {
            if (Clock::now() >= deadline) return TWait::TimedOut;
            continue;
        }
        return TWait::Failed;
    }
    // Reached only after 1000 rounds of skipped errors, which bounds the loop even when errors
    // keep arriving.
    return TWait::TimedOut;
}

uint8_t TUdpIpBaseLayer::Send(const std::string& data)
{
    if (data.empty()) return lrError;
    // The result of Open is not checked here. A closed socket makes SendOne fail, which gives
    // lrError.
    if (!Active()) Open();
    WarnIfTooBig(data);
    LogPacket("-> ", data);
    return SendOne(data) ? lrNoAttempt : lrError;
}

bool TUdpIpBaseLayer::AwaitReply(const std::string* request, std::string& reply, uint8_t& result)
{
    result = lrNoAttempt;
    // With Retry at zero or below, no round runs and the result stays lrNoAttempt.
    for (int attempt = 1; attempt <= Retry; ++attempt) {
        bool failed = false;
        if (request) {
            LogPacket("-> ", *request);
            std::string stale;
            // At most one stale datagram is dropped per round, after waiting up to kStaleWaitMs
            // for it. A socket failure there or a failed send ends all rounds.
            failed = ReceiveOne(kStaleWaitMs, stale) == TWait::Failed || !SendOne(*request);
        }
        if (failed || ReceiveOne(Timeout, reply) == TWait::Failed) {
            reply.clear();
            result = lrError;
            return false;
        }
        LogPacket("<- ", reply);
        // An empty reply, from a time-out or a zero-length datagram, marks the round lrTimeout.
        // The next round then resends the request.
        if (!reply.empty()) {
            result = lrReply;
            return true;
        }
        result = lrTimeout;
    }
    return true;
}

uint8_t TUdpIpBaseLayer::Receive(std::string& reply)
{
    reply.clear();
    if (!Active()) Open();
    uint8_t result = lrNoAttempt;
    AwaitReply(nullptr, reply, result);
    // OnReceive gets the reply even when it is empty, whether after a time-out or an error.
    if (OnReceive) OnReceive(reply);
    return result;
}

uint8_t TUdpIpBaseLayer::SendAndReceive(const std::string& data, std::string& reply, bool /*flag*/)
{
    reply.clear();
    if (data.empty()) return lrError;
    if (!Active()) Open();
    WarnIfTooBig(data);
    uint8_t result = lrNoAttempt;
    // A socket failure returns lrError without calling OnReceive.
    if (!AwaitReply(&data, reply, result)) return lrError;
    if (OnReceive) OnReceive(reply);
    return result;
}
