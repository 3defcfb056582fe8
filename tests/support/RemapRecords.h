#pragma once
// A stream row of one service as an input page registers it with the remapper: the service's PMT at
// 0x20 + service id, the stream carrying its own PCR. Header only, so the fuzz targets can use it too.
#include "RemapperData.h"

#include <cstdint>

namespace qztest {

inline TPIDData StreamRecord(uint16_t sid, uint16_t pid, const char* name = "", const char* module = "DVB-S2",
                             uint8_t streamType = 0)
{
    TPIDData r(module, 0, 1);
    r.Kind = PIDKind::Stream;
    r.ServiceID = sid;
    r.ServiceName = name;
    r.PMTPID = static_cast<uint16_t>(0x20 + sid);
    r.PCRPID = pid;
    r.PCRShareCount = 1;
    r.ESPID = pid;
    r.ESShareCount = 1;
    r.StreamType = streamType;
    return r;
}

} // namespace qztest
