#pragma once
// What every transport carrier shares: retry count, reply time-out, packet logging and the settings
// file ("SETTINGS" section). The carrier operations are declared here and built by the carriers.
#include "NAVO_Globals.h"

#include <cstdint>
#include <functional>
#include <string>

// Result codes of Send, Receive and SendAndReceive.
enum : uint8_t {
    lrNoAttempt = 0, // Send: sent; Receive/SendAndReceive: no attempt made
    lrError = 2,     // empty request, client could not be activated, socket error
    lrTimeout = 3,   // no reply within the time-out after all attempts
    lrReply = 4,     // reply received
};

class TBaseLayer : public TCommonLayer {
public:
    // Empty names give the program's file name with the extension ".dat" and ".log"
    // (see ProgramDataFileName). Reads the settings.
    TBaseLayer(const std::string& settingsFile, const std::string& logFile);
    // Writes the settings.
    ~TBaseLayer() override;

    int32_t Retry = 3;
    int32_t Timeout = 3000; // milliseconds
    bool LogPackets = false;
    bool LogHex = false;
    std::function<void(const std::string& reply)> OnReceive;
    std::string SettingsFile;
    std::string LogFile;

    virtual void SetRetry(int n);
    virtual int GetTimeout();
    virtual void SetTimeout(int ms);
    virtual uint8_t Send(const std::string& data) = 0;
    virtual uint8_t Receive(std::string& reply) = 0;
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool SetupDialog() = 0;
    // flag is not read.
    virtual uint8_t SendAndReceive(const std::string& data, std::string& reply, bool flag = true) = 0;

    // True when the settings file existed. Missing keys give the defaults.
    bool ReadSettings();
    void WriteSettings();

protected:
    // Appends one datagram to the packet log (when LogPackets is on).
    void LogPacket(const std::string& prefix, const std::string& data);
};

// The running program's file name with its extension replaced by ext (".dat", ".log"). When the
// program's folder is not writable, the same file name in $XDG_CONFIG_HOME/derozer/ (~/.config when
// unset), which is created when missing.
std::string ProgramDataFileName(const std::string& ext);

// Current local time as a day number of the date-time type (day 0 = 30 December 1899).
double NowAsDateTime();
