/*
 * Implements the base device model's traffic with the remultiplexer over a UDP transport: address
 * and port settings, status queries, output settings, the TS stream destination, sample capture,
 * identity and reset, and the enable/data-block commands that module and table downloads build on.
 * Each device operation opens a TSequence, which refuses to start while a pumping wait or progress
 * callback runs (m_pumping > 0), or while another device sequence is busy and none of ours is
 * open. Requests come from the RemuxProtocol builders, go out through Exchange, and replies are
 * parsed into TRemuxStatus. Getters query the device and keep the cached field when the query
 * fails; setters change the cached field only after the device answered.
 */
#include "RemuxBase.h"

#include "Layer_UDPIPBase.h"
#include "NAVO_CoreLib.h"
#include "NAVO_Network.h"
#include "SampleGetter.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace RP = RemuxProtocol;

namespace {

// The reply layout that answers a status query of this kind.
RP::TStatusLayout LayoutOfKind(int kind)
{
    // Kind 1 maps to the rate generator layout, kind 2 to the destination layout, and every other
    // kind (0 included) to the general layout.
    return kind == 1 ? RP::TStatusLayout::RateGenerator
                     : kind == 2 ? RP::TStatusLayout::Destination : RP::TStatusLayout::General;
}

std::string MACText(const RP::TMACBytes& m)
{
    // Six bytes as two-digit uppercase hex joined by hyphens, e.g. {0x00,0x1A,0x2B,0x3C,0x4D,0x5E}
    // gives "00-1A-2B-3C-4D-5E": 17 characters, well inside the buffer.
    char t[32];
    std::snprintf(t, sizeof t, "%2.2X-%2.2X-%2.2X-%2.2X-%2.2X-%2.2X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return t;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Sequences

TQZBaseRemux::TSequence::TSequence(TQZBaseRemux& owner) : m_owner(owner)
{
    // Inside a wait that processes window messages nothing may start; outside our own sequences,
    // another busy device sequence (of whatever owner) blocks us too.
    if (owner.m_pumping > 0) return;
    // Only the outermost sequence checks the global busy state. Nested ones (m_depth > 0), such as
    // the QueryStatus inside DoConnect inside Connect, pass even though the outer sequence already
    // marks the device busy.
    if (owner.m_depth == 0 && CoreHooks::IsDeviceBusy()) return;
    // m_ok is set only for an admitted sequence, so the destructor undoes depth and busy state
    // just for those. A refused sequence tests false through its bool conversion.
    m_ok = true;
    ++owner.m_depth;
    m_busy.emplace();
}

TQZBaseRemux::TSequence::~TSequence()
{
    if (!m_ok) return;
    // The busy marker is released before the depth drops, mirroring the acquisition order in the
    // constructor.
    m_busy.reset();
    --m_owner.m_depth;
}

void TQZBaseRemux::PumpingDelay(int ms)
{
    // While the delay runs, m_pumping is above zero, so any TSequence a message handler tries to
    // open is refused.
    ++m_pumping;
    Delay(ms);
    --m_pumping;
}

void TQZBaseRemux::ReportProgress(const TRemuxProgressEvent& progress, int32_t position, int32_t count)
{
    if (!progress) return;
    ++m_pumping; // the handler redraws; it must not start another sequence either
    progress(position, count);
    --m_pumping;
}

void TQZBaseRemux::ProgressStep(const TRemuxProgressEvent& progress, int32_t position, int32_t count)
{
    // One step is a report followed by one WaitStepMs wait, so a loop of n steps lasts about n *
    // WaitStepMs.
    ReportProgress(progress, position, count);
    PumpingDelay(WaitStepMs);
}

// ---------------------------------------------------------------------------------------------------
// Construction

TQZBaseRemux::TQZBaseRemux(const std::string& settingsFile)
{
    Transport = std::make_unique<TUdpIpBaseLayer>(settingsFile, std::string(), true);
    // A port of 0 or 161 from the settings is replaced by DefaultDevicePort.
    if (Transport->Port == 0 || Transport->Port == 161) Transport->SetPort(DefaultDevicePort);
}

TQZBaseRemux::~TQZBaseRemux()
{
    // The handler is dropped first so nothing is reported to it while the object is being torn
    // down.
    OnConnectionChanged = nullptr;
    Transport.reset();
}

// ---------------------------------------------------------------------------------------------------
// Address of the device

std::string TQZBaseRemux::GetHost() const { return Transport ? Transport->Host : std::string("0.0.0.0"); }

void TQZBaseRemux::SetHost(const std::string& text)
{
    TSequence seq(*this);
    if (!seq) return;
    if (Transport) Transport->SetHost(text);
    // Without AutoConnect, or during a configuration load, the new address only clears the modules
    // and marks the model disconnected; otherwise it reconnects with module detection.
    if (!AutoConnect || Loading) {
        ClearModules();
        Connected = false;
        FireConnectionChanged();
    } else {
        Connect(true);
    }
}

bool TQZBaseRemux::ReadConnectionBlock(TStream* s, TConnectionBlock& b)
{
    if (!s) return false;
    uint8_t reserved = 0, pcr = 0;
    // The field order must match SaveToStream: host, port, model, serial, firmware, a reserved
    // byte (ignored), the PCR flag, packet mode, output rate, ARP time, destination MAC, IP and
    // port, then five bytes. A port outside 0..65535, a PCR flag above 1 or a packet mode above 1
    // fails the read. b may be partly filled on failure, so callers apply it only on true.
    if (ReadStringFromStream(s, b.Host) < 0 || !s->ReadI32(b.Port) || b.Port < 0 || b.Port > 65535 ||
        !s->ReadI32(b.Model) || !s->ReadI32(b.Serial) || ReadStringFromStream(s, b.Firmware) < 0 ||
        !s->ReadU8(reserved) || !s->ReadU8(pcr) || pcr > 1 || !s->ReadU8(b.PacketMode) || b.PacketMode > 1 ||
        !s->ReadI32(b.OutputRate) || !s->ReadI32(b.ArpTime) || ReadStringFromStream(s, b.DestMAC) < 0 ||
        ReadStringFromStream(s, b.DestIP) < 0 || !s->ReadU16(b.DestPort) || !s->ReadU8(b.KeepOutputAfterReset) ||
        !s->ReadU8(b.OutputRunning) || !s->ReadU8(b.DestExtra) || !s->ReadU8(b.PacketFormat) ||
        !s->ReadU8(b.AddressingMode))
        return false;
    b.PcrCorrection = pcr != 0;
    return true;
}

// Copies every field of a block that was read successfully; Connected is left unchanged.
void TQZBaseRemux::ApplyConnectionBlock(const TConnectionBlock& b)
{
    if (Transport) {
        Transport->SetHost(b.Host);
        Transport->SetPort(static_cast<uint16_t>(b.Port));
    }
    Model = b.Model;
    Serial = b.Serial;
    Firmware = b.Firmware;
    PcrCorrection = b.PcrCorrection;
    PacketMode = b.PacketMode;
    OutputRate = b.OutputRate;
    ArpTime = b.ArpTime;
    DestMAC = b.DestMAC;
    DestIP = b.DestIP;
    DestPort = b.DestPort;
    KeepOutputAfterReset = b.KeepOutputAfterReset;
    OutputRunning = b.OutputRunning;
    DestExtra = b.DestExtra;
    PacketFormat = b.PacketFormat;
    AddressingMode = b.AddressingMode;
}

bool TQZBaseRemux::SaveToStream(TStream* s) const
{
    if (!s) return false;
    // The reserved byte is always written as 0, and PcrCorrection is written as a bool so that
    // ReadConnectionBlock's 0/1 check accepts it.
    return WriteStringToStream(s, GetHost()) >= 0 && s->WriteI32(GetPort()) && s->WriteI32(Model) &&
           s->WriteI32(Serial) && WriteStringToStream(s, Firmware) >= 0 && s->WriteU8(0) &&
           s->WriteBool(PcrCorrection) && s->WriteU8(PacketMode) && s->WriteI32(OutputRate) && s->WriteI32(ArpTime) &&
           WriteStringToStream(s, DestMAC) >= 0 && WriteStringToStream(s, DestIP) >= 0 && s->WriteU16(DestPort) &&
           s->WriteU8(KeepOutputAfterReset) && s->WriteU8(OutputRunning) && s->WriteU8(DestExtra) &&
           s->WriteU8(PacketFormat) && s->WriteU8(AddressingMode);
}

uint16_t TQZBaseRemux::GetPort() const { return Transport ? static_cast<uint16_t>(Transport->Port) : 0; }

void TQZBaseRemux::SetPort(uint16_t port)
{
    if (Transport) Transport->SetPort(port);
}

void TQZBaseRemux::SetBroadcast(bool enabled)
{
    // The transport setter is called only on an actual change.
    if (Transport && Transport->GetBroadcast() != enabled) Transport->SetBroadcast(enabled);
}

int TQZBaseRemux::GetTimeout() const { return Transport ? Transport->Timeout : 0; }

void TQZBaseRemux::SetTimeout(int ms)
{
    if (Transport && Transport->GetTimeout() != ms) Transport->SetTimeout(ms);
}

void TQZBaseRemux::FireConnectionChanged()
{
    if (OnConnectionChanged) OnConnectionChanged(Connected);
}

// ---------------------------------------------------------------------------------------------------
// Exchanges

bool TQZBaseRemux::Exchange(const std::string& request, std::string& reply)
{
    // The reply is cleared first, so a failed exchange always leaves it empty.
    reply.clear();
    if (!Transport) return false;
    const uint8_t code = Transport->SendAndReceive(request, reply, true);
    return code == lrReply || code == 1; // 1 is taken as a reply too
}

bool TQZBaseRemux::StatusExchange(const std::string& request, TRemuxStatus& status)
{
    std::string reply;
    if (!Exchange(request, reply)) return false;
    // False both when nothing came back and when the reply does not parse as a status.
    return RP::ParseStatusReply(reply, status);
}

// ---------------------------------------------------------------------------------------------------
// Connection and status

bool TQZBaseRemux::Connect(bool detect)
{
    TSequence seq(*this);
    if (!seq) return false;
    return DoConnect(detect);
}

bool TQZBaseRemux::DoConnect(bool detect)
{
    // Connected drops to false first, so a failed status query leaves the model disconnected. The
    // change event fires either way.
    Connected = false;
    if (detect) {
        // With detection, the old identity (-1, -1, empty firmware) and the module tiles are
        // discarded before the query.
        Model = -1;
        Serial = -1;
        Firmware.clear();
        ClearModules();
    }
    TRemuxStatus st;
    if (Transport && QueryStatus(st, 0)) {
        Model = st.Model;
        Serial = st.Serial;
        Firmware = RP::FirmwareText(st);
        Connected = true;
        // An empty table and a null stream ask DetectModules to read the modules from the device.
        if (detect) DetectModules(std::string(), nullptr);
    }
    FireConnectionChanged();
    return Connected;
}

bool TQZBaseRemux::QueryStatus(TRemuxStatus& status, int kind)
{
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    const std::string frame = RP::BuildStatusQuery(kind);
    // An unknown kind gives no frame and fails without sending anything.
    if (frame.empty()) return false;
    // Only a reply in the layout of the kind asked for answers it (a late reply to an earlier query of
    // another kind carries none of these fields).
    return StatusExchange(frame, status) && status.Layout == LayoutOfKind(kind);
}

bool TQZBaseRemux::ScanBroadcast(std::string& ipText)
{
    ipText = "0.0.0.0";
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    const std::string host = Transport->Host;
    SetBroadcast(true);
    Transport->SetHost("255.255.255.255");
    TRemuxStatus st;
    const bool found = StatusExchange(RP::BuildStatusQuery(0), st) && st.Layout == LayoutOfKind(0);
    if (found) ipText = DWordToIPText(st.DeviceIP);
    Transport->SetHost(host);
    SetBroadcast(false);
    return found;
}

bool TQZBaseRemux::ProbeHost(const std::string& ipText, int timeoutMs)
{
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    const std::string host = Transport->Host;
    const int timeout = Transport->GetTimeout();
    Transport->SetHost(ipText);
    // A timeoutMs of zero or below keeps the current timeout. The old one is restored afterwards
    // in any case.
    if (timeoutMs > 0) SetTimeout(timeoutMs);
    TRemuxStatus st;
    // Any parseable status reply counts as found; the layout is not checked here.
    const bool found = StatusExchange(RP::BuildStatusQuery(0), st);
    Transport->SetHost(host);
    SetTimeout(timeout);
    return found;
}

// ---------------------------------------------------------------------------------------------------
// Output settings

uint8_t TQZBaseRemux::GetPacketMode()
{
    TRemuxStatus st;
    if (QueryStatus(st, 0)) {
        const int mode = RP::PacketModeOf(st);
        // A negative mode from the reply keeps the cached mode.
        if (mode >= 0) PacketMode = static_cast<uint8_t>(mode);
    }
    return PacketMode;
}

bool TQZBaseRemux::SetPacketMode(uint8_t mode)
{
    TSequence seq(*this);
    // Only modes 0 and 1 are accepted.
    if (!seq || !Transport || mode > 1) return false;
    std::string reply;
    if (!Exchange(RP::BuildPacketSizeFirst(mode), reply)) return false;
    // The device needs a moment between the two writes; no window messages meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(PacketModePauseMs));
    if (!Exchange(RP::BuildPacketSizeSecond(mode), reply)) return false;
    // The cache changes only after both writes were answered.
    PacketMode = mode;
    UpdateRateDisplays();
    return true;
}

int32_t TQZBaseRemux::GetOutputRate()
{
    TRemuxStatus st;
    if (QueryStatus(st, 1) && st.Layout == RP::TStatusLayout::RateGenerator)
        OutputRate = static_cast<int32_t>(RP::OutputRateOf(st));
    return OutputRate;
}

bool TQZBaseRemux::SetOutputRate(int32_t rate)
{
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    const RP::TRateSetting setting = RP::EncodeOutputRate(rate);
    std::string reply;
    if (!Exchange(RP::BuildOutputRate(setting), reply)) return false;
    // The cache stores the rate the encoding produced, which is what was sent, not the argument as
    // passed.
    OutputRate = static_cast<int32_t>(setting.Rate);
    UpdateRateDisplays();
    return true;
}

bool TQZBaseRemux::GetPcrCorrection()
{
    TRemuxStatus st;
    if (QueryStatus(st, 0)) PcrCorrection = RP::PcrCorrectionOf(st);
    return PcrCorrection;
}

bool TQZBaseRemux::SetPcrCorrection(bool on)
{
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    std::string reply;
    if (!Exchange(RP::BuildPcrCorrection(on), reply)) return false;
    PcrCorrection = on;
    return true;
}

int32_t TQZBaseRemux::GetArpTime()
{
    TRemuxStatus st;
    if (QueryStatus(st, 0)) ArpTime = RP::ArpTimeOf(st);
    return ArpTime;
}

bool TQZBaseRemux::SetArpTime(int32_t time)
{
    // The range 0..15 is checked before any sequence opens or anything is sent.
    if (time < 0 || time > 15) return false;
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    std::string reply;
    if (!Exchange(RP::BuildArpTime(time), reply)) return false;
    ArpTime = time;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// TS output over UDP

bool TQZBaseRemux::SetStreamDestination(TRemuxStatus& status, uint8_t command, uint8_t addressingMode,
                                        uint8_t packetFormat16, uint8_t gatewayMarker,
                                        const std::string& gatewayMask, const std::string& gatewayIP,
                                        const std::string& destIP, const std::string& mac, uint16_t port)
{
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    std::string frame;
    // A command other than stop or the two start commands leaves the frame empty, and the call
    // then returns false without sending.
    if (command == RP::cmdStopStream) {
        frame = RP::BuildStopStream();
    } else if (command == RP::cmdStartStream || command == RP::cmdStartStreamKeep) {
        RP::TStreamStart s;
        s.Command = command;
        s.AddressingMode = addressingMode;
        s.PacketFormatX16 = packetFormat16;
        s.Port = port;
        std::array<uint8_t, 4> b{};
        // Gateway mask and IP are parsed only when the marker is given. Any text that fails to
        // parse aborts before anything is sent.
        if (gatewayMarker == RP::kGatewayMarker) {
            s.GatewayMarker = RP::kGatewayMarker;
            if (!ParseIP(gatewayMask, b)) return false;
            s.GatewayMask = RP::IPFromBytes(b);
            if (!ParseIP(gatewayIP, b)) return false;
            s.GatewayIP = RP::IPFromBytes(b);
        }
        if (addressingMode == RP::amIPAddress || addressingMode == RP::amMulticast) {
            if (!ParseIP(destIP, b)) return false;
            s.DestIP = RP::IPFromBytes(b);
        }
        // The MAC is needed only for multicast; the destination IP is needed for IP and multicast
        // addressing.
        if (addressingMode == RP::amMulticast && !ParseMAC(mac, s.DestMAC)) return false;
        frame = RP::BuildStartStream(s);
    }
    if (frame.empty()) return false;
    return StatusExchange(frame, status);
}

bool TQZBaseRemux::StartStreamToHost(int port)
{
    if (!Transport) return false;
    // A port of -1 sends the stream to this host on the transport's own port.
    const uint16_t p = static_cast<uint16_t>(port == -1 ? Transport->Port : port);
    TRemuxStatus st;
    return SetStreamDestination(st, RP::cmdStartStream, RP::amOwnAddress, 0, 0, "", "", "", "", p);
}

bool TQZBaseRemux::StopStream()
{
    TRemuxStatus st;
    return SetStreamDestination(st, RP::cmdStopStream, 0, 0, 0, "", "", "", "", 0);
}

bool TQZBaseRemux::SetStreaming(bool on)
{
    TSequence seq(*this);
    if (!seq) return false;
    bool ok = false;
    if (on) {
        ok = StartStreamToHost(-1);
    } else {
        // Stopping is tried up to three times. StreamingOn changes only when a start or stop
        // succeeded.
        for (int attempt = 0; attempt < 3 && !ok; ++attempt) ok = StopStream();
    }
    if (ok) StreamingOn = on;
    return ok;
}

bool TQZBaseRemux::QueryDestination()
{
    TRemuxStatus st;
    if (!QueryStatus(st, 2) || st.Layout != RP::TStatusLayout::Destination) return false;
    DestMAC = MACText(st.DestMAC);
    DestIP = RP::IPText(st.DestIP);
    DestPort = st.DestPort;
    KeepOutputAfterReset = st.KeepOutputAfterReset;
    OutputRunning = st.OutputRunning;
    DestExtra = st.DestExtra;
    PacketFormat = st.PacketFormat;
    AddressingMode = st.AddressingMode;
    return true;
}

// Each call queries the device afresh and updates the cached destination fields.
bool TQZBaseRemux::IsStreaming() { return QueryDestination() && OutputRunning != 0; }

// IPTV streaming means a running output with packet format 0x10.
bool TQZBaseRemux::IsIPTVStreaming() { return IsStreaming() && PacketFormat == 0x10; }

// ---------------------------------------------------------------------------------------------------
// TS samples

bool TQZBaseRemux::CaptureSample(int testOutput, TTSSample& sample)
{
    if (!Transport) return false;
    TSequence seq(*this);
    if (!seq) return false;
    TCaptureDevice device;
    // The lambdas capture this, and Transport was checked above, so Port can dereference it while
    // the capture runs.
    device.HasTransport = [this] { return Transport != nullptr; };
    device.Port = [this] { return Transport->Port; };
    device.Host = [this] { return GetHost(); };
    device.SetTestOutput = [this](int selection) { SetTestOutput(selection); };
    device.StartStream = [this](int port) { return StartStreamToHost(port); };
    device.StopStream = [this] { return StopStream(); };
    // Nothing may start another device sequence while the capture waits.
    device.Waiting = [this](bool on) { m_pumping += on ? 1 : -1; };
    return CaptureSampleFrom(device, testOutput, sample);
}

bool TQZBaseRemux::LoadSampleFile(const std::string& fileName, TTSSample& sample)
{
    return LoadSampleFileInto(fileName, sample);
}

// ---------------------------------------------------------------------------------------------------
// Identity and reset

int TQZBaseRemux::SetDeviceIP(const std::string& ipText)
{
    TSequence seq(*this);
    if (!seq || !Transport) return -1;
    TRemuxStatus st;
    // Return codes: -1 when refused or not confirmed, -2 when the status query fails, -3 when the
    // text is not an IP address, 0 when the device confirmed.
    if (!QueryStatus(st, 0)) return -2;
    std::array<uint8_t, 4> b{};
    if (!ParseIP(ipText, b)) return -3;
    const uint32_t wanted = RP::IPFromBytes(b);
    // The device confirms with its new address; compared as four bytes, so "192.168.001.020" and
    // "192.168.1.20" are the same address.
    TRemuxStatus reply;
    if (StatusExchange(RP::BuildSetDeviceIP(wanted), reply) && reply.Layout == RP::TStatusLayout::General &&
        reply.DeviceIP == wanted)
        return 0;
    return -1;
}

int TQZBaseRemux::WriteModelSerial(int32_t model, int32_t serial, bool storeModel)
{
    TSequence seq(*this);
    if (!seq) return -1;
    TRemuxStatus st;
    if (!QueryStatus(st, 0)) return -2;
    // A model or serial of 0 keeps the device's current value. The device must echo both values,
    // and only the field selected by storeModel is cached.
    const uint16_t m = model == 0 ? st.Model : static_cast<uint16_t>(model);
    const uint16_t s = serial == 0 ? st.Serial : static_cast<uint16_t>(serial);
    TRemuxStatus reply;
    if (!StatusExchange(RP::BuildSetModelSerial(m, s), reply) || reply.Layout != RP::TStatusLayout::General ||
        reply.Model != m || reply.Serial != s)
        return -1;
    if (storeModel)
        Model = reply.Model;
    else
        Serial = reply.Serial;
    return 0;
}

int TQZBaseRemux::SetModel(int32_t model) { return WriteModelSerial(model, 0, true); }

int TQZBaseRemux::SetSerial(int32_t serial) { return WriteModelSerial(0, serial, false); }

bool TQZBaseRemux::Reset(bool wait, const TRemuxProgressEvent& progress)
{
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    const int timeout = Transport->GetTimeout();
    // The short reply timeout covers the reset, and the normal timeout is restored right after.
    // The result of the send is ignored, so an admitted reset always returns true.
    Transport->SetTimeout(ResetReplyTimeoutMs);
    std::string reply;
    Transport->SendAndReceive(RP::BuildReset(), reply, true); // the device does not answer a reset
    Transport->SetTimeout(timeout);
    if (wait)
        for (int i = 1; i <= ResetWaitSteps; ++i) ProgressStep(progress, i, ResetWaitSteps);
    return true;
}

bool TQZBaseRemux::EraseWait(bool disableAfter, const TRemuxProgressEvent& progress)
{
    TSequence seq(*this);
    if (!seq) return false;
    const auto start = std::chrono::steady_clock::now();
    if (!Enable(true, RP::tgtTableMemory)) return false;
    // Time spent in the enable is subtracted in whole seconds (truncated). Example: EraseWaitMs
    // 10000, WaitStepMs 100, enable took 1.4 s, so seconds = 1 and n = round(9000 / 100) = 90
    // steps. A negative n runs no steps.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    // Guards the division against a zero or negative step.
    const int step = WaitStepMs > 0 ? WaitStepMs : 1;
    const int n = static_cast<int>(std::nearbyint(double(EraseWaitMs - 1000 * seconds) / step));
    for (int i = 1; i <= n; ++i) ProgressStep(progress, i, n);
    return disableAfter ? Enable(false, RP::tgtTableMemory) : true;
}

// ---------------------------------------------------------------------------------------------------
// Enables and data blocks

bool TQZBaseRemux::Enable(bool on, uint8_t target)
{
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    TRemuxStatus st;
    // Only a status reply of type 2 counts as an acknowledgement.
    return StatusExchange(RP::BuildEnable(on, target), st) && st.ReplyType == 2;
}

bool TQZBaseRemux::SendBlock(const std::string& block, uint8_t target, bool enableFirst)
{
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    // With enableFirst, the target is enabled before the block, and a failed enable sends nothing.
    if (enableFirst && !Enable(true, target)) return false;
    TRemuxStatus st;
    return StatusExchange(block, st) && st.ReplyType == 2;
}

bool TQZBaseRemux::ReadBlockReply(std::string& packet)
{
    TSequence seq(*this);
    if (!seq || !Transport) return false;
    std::string reply;
    if (!Exchange(packet, reply)) return false;
    // The reply is checked against the packet that was sent. The packet is replaced by the reply
    // even when the check fails, so callers always see what came back.
    const bool ok = RP::IsValidBlockReply(reply, packet);
    packet = reply;
    return ok;
}

bool TQZBaseRemux::ExecuteModuleBlock(const std::string& packet, std::string& reply)
{
    reply.clear();
    TSequence seq(*this);
    if (!seq) return false;
    // Connects without module detection when needed. The module bus is then enabled with the
    // block, and a fetch frame collects the device's answer into reply.
    if (!Connected) DoConnect(false);
    if (!Connected) return false;
    if (!SendBlock(packet, RP::tgtModuleBus, true)) return false;
    reply = RP::BuildFetch();
    return ReadBlockReply(reply);
}
