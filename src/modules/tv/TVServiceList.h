#pragma once
// The programme list an input page hands to its TV window. The TV window implements ITVServiceSink.
#include <cstdint>
#include <string>
#include <vector>

struct TAudioInfo {
    uint16_t PID = 0;
    std::string Name; // language text from the stream's ISO 639 language descriptor, "" without one
    std::string Type; // its audio type text, "" without one
};

struct TServiceInfo {
    uint16_t ServiceID = 0;
    uint8_t ServiceType = 0;
    std::string Name;       // UTF-8
    int32_t VideoPID = -1;  // -1 (0xFFFF) when none
    std::vector<TAudioInfo> Audio;
};
using TAudioInfoArr = std::vector<TAudioInfo>;
using TServiceInfoArr = std::vector<TServiceInfo>;

class ITVServiceSink {
public:
    virtual ~ITVServiceSink() = default;
    // The list replaces the shown one when clear is set.
    virtual void SetServiceList(const std::vector<TServiceInfo>& list, bool clear) = 0;
    virtual void SetStreamURL(const std::string& url) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
};
