#pragma once
// A service of slot 0 channel 1 ("DVB-S") handed to a remapper as an input page would: its video
// stream (which carries the PCR) and, when ecm is not 0, one ECM row.
#include "RemapperClass.h"

#include <QString>

#include <cstdint>

inline void AddRemapService(TPIDRemapper& r, uint16_t sid, uint16_t pmt, uint16_t video, const char* name,
                            uint16_t ecm = 0)
{
    TPIDData d("DVB-S", 0, 1);
    d.Kind = PIDKind::Stream;
    d.ServiceID = sid;
    d.PMTPID = pmt;
    d.PCRPID = video;
    d.ESPID = video;
    d.StreamType = 2;
    d.ServiceName = name;
    d.ServiceNameW = QString(name).toStdU16String();
    d.ServiceType = 1;
    r.AddServiceEntry(d);
    if (ecm) {
        d.Kind = PIDKind::ECM;
        d.ESPID = ecm;
        r.AddServiceEntry(d);
    }
}
