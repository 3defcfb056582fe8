#pragma once
// A small rig around TPIDRemapper for the routing tests: services described by their module channel and
// PSI values, records added as the input pages add them, and every event and operator message recorded
// as one line of text.
#include "CoreHooks.h"
#include "RemapperClass.h"

#include <cstdio>
#include <string>
#include <vector>

namespace remaptest {

// One service of one module channel. Slot 2 is a QAM module, the others satellite and terrestrial.
struct Svc {
    int slot = 0;
    int ch = 1;
    uint16_t sid = 0xFFFF;
    uint16_t pmt = 0xFFFF;
    uint16_t pcr = 0xFFFF;
    int pcrShare = 1;
};

inline std::string ModName(int slot)
{
    switch (slot) {
    case 0: return "DVB-S";
    case 1: return "DVB-T";
    case 2: return "QAM";
    default: return "DVB-C";
    }
}

inline TPIDData Rec(const Svc& s, uint8_t kind, uint16_t pid, int esShare = 1)
{
    TPIDData r(ModName(s.slot), s.slot, s.ch);
    r.Kind = kind;
    r.ServiceID = s.sid;
    r.PMTPID = s.pmt;
    r.PCRPID = s.pcr;
    r.PCRShareCount = s.pcrShare;
    r.ESPID = pid;
    r.ESShareCount = esShare;
    r.StreamType = kind == PIDKind::Stream ? 2 : 0;
    r.ServiceName = "Programm";
    return r;
}

// "<slot> k<kind> s<service id> p<effective PID> m<mode>[ t<target>]", hex values.
inline std::string Desc(const TPIDFilterData* e)
{
    if (!e) return "none";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d k%d s%X p%X m%d", e->SlotIndex, e->Kind, e->ServiceID, e->GetEffectivePID(),
                  e->Mode);
    std::string s = buf;
    if (e->TargetPID != 0xFFFF) {
        std::snprintf(buf, sizeof buf, " t%X", e->TargetPID);
        s += buf;
    }
    return s;
}

class Rig {
public:
    TPIDRemapper r;
    std::vector<std::string> events;
    std::vector<std::string> messages;

    Rig()
    {
        r.OnEntryAdded = [this](TPIDFilterData* e) { events.push_back("added " + Desc(e)); };
        r.OnEntryRemoved = [this](TPIDFilterData* e) { events.push_back("removed " + Desc(e)); };
        r.OnEntryChanged = [this](TPIDFilterData* e) { events.push_back("changed " + Desc(e)); };
        r.OnEntryRouted = [this](TPIDFilterData* e) { events.push_back("routed " + Desc(e)); };
        CoreHooks::Hooks().ShowPlainMessage = [this](const std::string& t) { messages.push_back(t); };
    }
    ~Rig() { CoreHooks::ResetHooks(); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void Add(const Svc& s, uint16_t pid, uint8_t kind = PIDKind::Stream, int esShare = 1)
    {
        r.AddServiceEntry(Rec(s, kind, pid, esShare));
    }
    void AddStreams(const Svc& s, std::initializer_list<uint16_t> pids)
    {
        for (uint16_t p : pids) Add(s, p);
    }
    int Route(const Svc& s, uint16_t pid, uint8_t kind = PIDKind::Stream)
    {
        return r.RoutePID(ModName(s.slot), s.slot, s.ch, s.sid, pid, kind);
    }
    int Unroute(const Svc& s, uint16_t pid, uint8_t kind = PIDKind::Stream)
    {
        return r.UnroutePID(ModName(s.slot), s.slot, s.ch, s.sid, pid, kind);
    }
    // The service's entry of a kind with an effective PID (for the heading and the id row: the id).
    TPIDFilterData* Find(const Svc& s, uint8_t kind, uint16_t pid) const
    {
        const int h = r.FindEntry(PIDKind::ServiceHeading, ModName(s.slot), 0, s.sid, s.slot, s.ch);
        if (h < 0) return nullptr;
        return r.Entry(r.FindEntry(kind, ModName(s.slot), h, pid, s.slot, s.ch));
    }
    TPIDFilterData* Heading(const Svc& s) const { return Find(s, PIDKind::ServiceHeading, s.sid); }
    // Forget the events so far: the next steps' events are checked.
    void Mark() { events.clear(); }
};

} // namespace remaptest
