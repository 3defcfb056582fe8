#pragma once
// The UDP carrier of the device command protocol: one request datagram to Host:Port, at most one reply
// datagram back, with retries and a reply time-out. The socket is unconnected (sendto/recvfrom), so an
// ICMP "port unreachable" never surfaces as an error: a silent or absent peer is simply no reply.
// Settings: "UDPIP" (Host, Port, MaxPayload) and the "HostList" section, beside those of TBaseLayer.
#include "Layer_Base.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Message texts of this unit (UTF-8; German defaults; the language module replaces them under the
// keys "strLayer_UDPIPBase_" + name).
namespace Layer_UDPIPBase_Texts {
extern std::string sPacketTooBig;  // "%d" = datagram length
extern std::string sUdpIpSettings; // caption of the settings frame
} // namespace Layer_UDPIPBase_Texts

class TUdpIpBaseLayer : public TBaseLayer {
public:
    // Reads the settings, makes the client and opens it when openNow.
    TUdpIpBaseLayer(const std::string& settingsFile, const std::string& logFile, bool openNow);
    // Writes the settings, closes the socket.
    ~TUdpIpBaseLayer() override;

    int32_t Port = 161;
    int32_t MaxPayload = 4096;
    std::string Host = "127.0.0.1";
    // Further hosts as "name=value" lines, the name a decimal number.
    std::vector<std::string> HostList;

    void SetTimeout(int ms) override;
    uint8_t Send(const std::string& data) override;
    uint8_t Receive(std::string& reply) override;
    bool Open() override;
    bool Close() override;
    bool SetupDialog() override;
    uint8_t SendAndReceive(const std::string& data, std::string& reply, bool flag = true) override;

    void SetPort(int port);
    void SetHost(const std::string& text);
    bool GetBroadcast() const;
    void SetBroadcast(bool enabled);

    bool Active() const { return m_socket >= 0; }
    // Local UDP port of the open client (0 when closed); replies and TS output come back to it.
    uint16_t LocalPort() const;

    bool ReadSettings();
    void WriteSettings();

    // The value a "name=value" list holds under name ("" when none).
    static std::string ListValue(const std::vector<std::string>& list, const std::string& name);

    // Largest datagram read; longer ones are cut.
    static constexpr int kReceiveBufferSize = 8192;
    // Wait for a stale datagram before each attempt.
    static constexpr int kStaleWaitMs = 50;

private:
    enum class TWait { Datagram, TimedOut, Failed };
    // Waits up to ms for one datagram (from any sender).
    TWait ReceiveOne(int ms, std::string& data);
    bool SendOne(const std::string& data);
    // Up to Retry rounds of waiting Timeout for a reply; with a request, each round first drops what
    // came in unasked, then sends it. Result is lrReply, lrTimeout or lrNoAttempt (no rounds); false
    // (with lrError and no reply) when the socket fails.
    bool AwaitReply(const std::string* request, std::string& reply, uint8_t& result);
    void WarnIfTooBig(const std::string& data);

    int m_socket = -1;
    bool m_broadcast = false;
};

// Opens the settings frame for a layer; installed by the GUI. Unassigned: SetupDialog returns false.
extern std::function<bool(TUdpIpBaseLayer& layer)> UdpIpSetupDialogHook;
