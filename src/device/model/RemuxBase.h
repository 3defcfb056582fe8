#pragma once
// The connection to the remultiplexer's base unit: owns the transport, knows whether the device
// answers, caches its identity and output settings, and offers one operation per device command.
// Every operation runs synchronously on the GUI thread. Each device sequence holds the device-busy
// mark for its whole run; the waits inside it process window messages, and meanwhile no other
// sequence may start (operations refused that way return their failure value and send nothing).
#include "CoreHooks.h"
#include "RemuxProtocol.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TStream;
class TTSSample;
class TUdpIpBaseLayer;

// A status reply parsed by its layout (general, rate generator, TS output destination).
using TRemuxStatus = RemuxProtocol::TRemuxStatus;

// Progress of a long device operation: called before each of its waits.
using TRemuxProgressEvent = std::function<void(int32_t position, int32_t count)>;

class TQZBaseRemux {
public:
    static constexpr uint16_t DefaultDevicePort = 56789;

    // settingsFile "" = the program's settings file beside the executable.
    explicit TQZBaseRemux(const std::string& settingsFile = std::string());
    virtual ~TQZBaseRemux();
    TQZBaseRemux(const TQZBaseRemux&) = delete;
    TQZBaseRemux& operator=(const TQZBaseRemux&) = delete;

    std::unique_ptr<TUdpIpBaseLayer> Transport;
    std::string DestMAC;  // "%2.2x-..." of the destination reply
    std::string DestIP;   // "%d.%d.%d.%d"
    uint16_t DestPort = 0;
    uint8_t KeepOutputAfterReset = 0;
    uint8_t OutputRunning = 0;
    uint8_t DestExtra = 0;
    uint8_t PacketFormat = 0;   // format x 16
    uint8_t AddressingMode = 0;
    bool StreamingOn = false;
    bool Connected = false;
    bool AutoConnect = false;
    std::function<void(bool connected)> OnConnectionChanged;
    int32_t Model = -1;
    int32_t Serial = -1;
    std::string Firmware;
    bool PcrCorrection = true;
    uint8_t PacketMode = 0; // 0 = 188-byte, 1 = 204-byte packets
    int32_t OutputRate = 40000000;
    int32_t ArpTime = 0;
    bool Loading = false;
    std::function<void(const std::string& text)> OnMessage;

    // Waits the device needs; tests shorten them. Progress steps: ResetWaitSteps steps of WaitStepMs
    // after a reset; EraseWaitMs between the table-memory enable and its first block.
    int ResetWaitSteps = 60;
    int WaitStepMs = 100;
    int EraseWaitMs = 30000;
    int PacketModePauseMs = 100;   // between the two control-register writes (no messages processed)
    int ResetReplyTimeoutMs = 10;  // reply time-out while the reset command is sent

    // ---- Implemented by the device model
    virtual bool DetectModules(const std::string& table, TStream* stream) = 0;
    virtual bool ParseModuleTable(const std::string& table, TStream* stream) = 0;
    virtual void ClearModules() = 0;
    virtual int GetTestOutput() = 0;
    virtual void SetTestOutput(int selection) = 0;
    virtual void UpdateRateDisplays() = 0;

    // ---- Address of the device
    std::string GetHost() const;
    void SetHost(const std::string& text);
    uint16_t GetPort() const;
    void SetPort(uint16_t port);
    void SetBroadcast(bool enabled);
    int GetTimeout() const;
    void SetTimeout(int ms);

    // ---- Connection and status
    // True when the device answered; OnConnectionChanged fires either way (not when the sequence was
    // refused: then nothing changes).
    bool Connect(bool detect);
    // True when a status reply in the layout of the kind asked for came back (kind 0 general, 1 rate
    // generator, 2 destination); status holds what was parsed either way.
    bool QueryStatus(TRemuxStatus& status, int kind);
    // The address of the first device that answers a broadcast status query; "0.0.0.0" and false
    // when none does.
    bool ScanBroadcast(std::string& ipText);
    bool ProbeHost(const std::string& ipText, int timeoutMs);

    // ---- Output settings
    uint8_t GetPacketMode();
    bool SetPacketMode(uint8_t mode); // false when the device did not confirm
    int32_t GetOutputRate();
    bool SetOutputRate(int32_t rate);
    bool GetPcrCorrection();
    bool SetPcrCorrection(bool on);
    int32_t GetArpTime();
    bool SetArpTime(int32_t time);

    // ---- TS output over UDP
    bool SetStreamDestination(TRemuxStatus& status, uint8_t command, uint8_t addressingMode, uint8_t packetFormat16,
                              uint8_t gatewayMarker, const std::string& gatewayMask, const std::string& gatewayIP,
                              const std::string& destIP, const std::string& mac, uint16_t port);
    bool StartStreamToHost(int port = -1);
    bool StopStream();
    bool SetStreaming(bool on);
    bool QueryDestination();
    bool IsStreaming();
    bool IsIPTVStreaming();

    // ---- TS samples
    // Switches the test output to testOutput, has the device stream it to this computer on the
    // transport's port, stores sample.GetBufferCount() datagrams into the sample (only when all came),
    // stops the stream and analyses the sample with PID statistics. False at once without a transport
    // or while another device sequence runs. The wait processes window messages; the sample's
    // progress event reports the datagrams received.
    bool CaptureSample(int testOutput, TTSSample& sample);
    // Loads a sample file into the sample and analyses it with PID statistics.
    bool LoadSampleFile(const std::string& fileName, TTSSample& sample);

    // ---- Identity and reset
    // 0 ok, -1 no transport or not confirmed, -2 no status reply, -3 invalid address text.
    int SetDeviceIP(const std::string& ipText);
    // 0 ok, -1 not confirmed, -2 no status reply.
    int SetModel(int32_t model);
    int SetSerial(int32_t serial);
    bool Reset(bool wait, const TRemuxProgressEvent& progress);
    bool EraseWait(bool disableAfter, const TRemuxProgressEvent& progress);

    // ---- Enables and data blocks
    bool Enable(bool on, uint8_t target);
    bool SendBlock(const std::string& block, uint8_t target, bool enableFirst);
    bool ReadBlockReply(std::string& packet);
    bool ExecuteModuleBlock(const std::string& packet, std::string& reply);

    // ---- The connection block of a configuration file (address, port, identity, output settings)
    struct TConnectionBlock {
        std::string Host;
        int32_t Port = 0;
        int32_t Model = -1;
        int32_t Serial = -1;
        std::string Firmware;
        bool PcrCorrection = true;
        uint8_t PacketMode = 0;
        int32_t OutputRate = 0;
        int32_t ArpTime = 0;
        std::string DestMAC;
        std::string DestIP;
        uint16_t DestPort = 0;
        uint8_t KeepOutputAfterReset = 0;
        uint8_t OutputRunning = 0;
        uint8_t DestExtra = 0;
        uint8_t PacketFormat = 0;
        uint8_t AddressingMode = 0;
    };
    // Reads a block without applying it: false for a short block, a port outside 0..65535 or a
    // Boolean or packet mode other than 0 and 1.
    static bool ReadConnectionBlock(TStream* stream, TConnectionBlock& block);
    // Applies a block read before: the address and port go to the transport, nothing is sent.
    void ApplyConnectionBlock(const TConnectionBlock& block);
    bool SaveToStream(TStream* stream) const;

    // True while a device sequence of this connection runs.
    bool InSequence() const { return m_depth > 0; }

    // A device sequence on this connection: refused (false) while another device sequence is busy
    // (whoever holds the busy mark) or from inside a wait of this connection that processes window
    // messages. Every operation opens one; code outside this class that runs several operations as one
    // sequence opens one around them, so that the operations inside count as its steps.
    class TSequence {
    public:
        explicit TSequence(TQZBaseRemux& owner);
        ~TSequence();
        TSequence(const TSequence&) = delete;
        TSequence& operator=(const TSequence&) = delete;
        explicit operator bool() const { return m_ok; }

    private:
        TQZBaseRemux& m_owner;
        bool m_ok = false;
        std::optional<CoreHooks::TDeviceBusy> m_busy;
    };

    // A wait that processes window messages (Delay); no sequence may start during it.
    void PumpingDelay(int ms);

protected:
    // Progress(position, count) when assigned; the handler may redraw but start no sequence.
    void ReportProgress(const TRemuxProgressEvent& progress, int32_t position, int32_t count);
    // Progress(position, count) then a pumping wait of WaitStepMs.
    void ProgressStep(const TRemuxProgressEvent& progress, int32_t position, int32_t count);
    // One exchange; true for a reply (codes 4 and 1).
    bool Exchange(const std::string& request, std::string& reply);
    // A status-type exchange: true when a valid 25-byte status reply came back.
    bool StatusExchange(const std::string& request, TRemuxStatus& status);
    void FireConnectionChanged();
    // True while a wait processes window messages: nothing that changes the device's picture may run.
    bool InPumpedWait() const { return m_pumping > 0; }

private:
    bool DoConnect(bool detect);
    // Writes model and serial (0 keeps the device's own) in one sequence; when the device took both,
    // takes the model (storeModel) or the serial of its reply before the sequence ends.
    // 0 done, -1 busy or refused, -2 without a status.
    int WriteModelSerial(int32_t model, int32_t serial, bool storeModel);
    int m_depth = 0;
    int m_pumping = 0;
};
