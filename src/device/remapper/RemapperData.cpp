/*
 * Reads and writes the three routing records in their fixed binary form, each level handling its
 * base's rows first and then its own, so a TPIDFilterData record is the TBasicData rows, then the
 * TPIDData rows, then the filter rows. Each load keeps the start position, and the two derived
 * levels also keep a copy of the record; a short read restores them, so a failed load leaves
 * nothing half-read. GetEffectivePID picks the field that stands for a record's PID by its kind.
 */
#include "RemapperData.h"

#include "NAVO_CoreLib.h"

TBasicData::TBasicData(std::string moduleName, int32_t slotIndex, int32_t channel)
    : ModuleName(std::move(moduleName)), SlotIndex(slotIndex), Channel(channel)
{
}

bool TBasicData::LoadFromStream(TStream* stream)
{
    if (!stream) return false;
    const int64_t start = stream->Position();
    std::string name;
    int32_t slot = 0, channel = 0;
    // The three values go into locals and are assigned only after all of them were read, so a
    // short stream changes neither the record nor its position.
    if (ReadAnsiTextFromStream(stream, name) < 0 || !stream->ReadI32(slot) || !stream->ReadI32(channel)) {
        stream->SetPosition(start);
        return false;
    }
    ModuleName = std::move(name);
    SlotIndex = slot;
    Channel = channel;
    return true;
}

bool TBasicData::SaveToStream(TStream* stream) const
{
    if (!stream) return false;
    return WriteAnsiTextToStream(stream, ModuleName) >= 0 && stream->WriteI32(SlotIndex) &&
           stream->WriteI32(Channel);
}

TPIDData::TPIDData(std::string moduleName, int32_t slotIndex, int32_t channel)
    : TBasicData(std::move(moduleName), slotIndex, channel)
{
}

bool TPIDData::LoadFromStream(TStream* stream)
{
    if (!stream) return false;
    const int64_t start = stream->Position();
    // The base load assigns its fields before the remaining rows are read, so a later failure must
    // restore them as well as the position.
    const TPIDData saved(*this);
    bool ok = TBasicData::LoadFromStream(stream);
    // The names as received stay the stream's bytes (written back into the output SDT as they are);
    // their decoded forms follow as wide strings.
    ok = ok && stream->ReadU8(Kind) && stream->ReadU16(ServiceID) && ReadStringFromStream(stream, ProviderName) >= 0 &&
         ReadWideStringFromStream(stream, ProviderNameW) >= 0 && ReadStringFromStream(stream, ServiceName) >= 0 &&
         ReadWideStringFromStream(stream, ServiceNameW) >= 0 && stream->ReadU8(ServiceType) &&
         stream->ReadU16(PMTPID) && stream->ReadU16(PCRPID) && stream->ReadI32(PCRShareCount) &&
         stream->ReadU16(ESPID) && stream->ReadI32(ESShareCount) && stream->ReadU8(StreamType) &&
         stream->ReadU16(CASystemID) && Rate.ReadFrom(*stream);
    if (!ok) {
        // The cast assigns only the TPIDData part of the copy; for a TPIDFilterData the filter
        // fields are restored by TPIDFilterData::LoadFromStream from its own copy.
        static_cast<TPIDData&>(*this) = saved;
        stream->SetPosition(start);
    }
    return ok;
}

bool TPIDData::SaveToStream(TStream* stream) const
{
    // Saves are not rolled back: on a failed write the bytes written before it stay in the stream.
    if (!TBasicData::SaveToStream(stream)) return false;
    return stream->WriteU8(Kind) && stream->WriteU16(ServiceID) && WriteStringToStream(stream, ProviderName) >= 0 &&
           WriteWideStringToStream(stream, ProviderNameW) >= 0 && WriteStringToStream(stream, ServiceName) >= 0 &&
           WriteWideStringToStream(stream, ServiceNameW) >= 0 && stream->WriteU8(ServiceType) &&
           stream->WriteU16(PMTPID) && stream->WriteU16(PCRPID) && stream->WriteI32(PCRShareCount) &&
           stream->WriteU16(ESPID) && stream->WriteI32(ESShareCount) && stream->WriteU8(StreamType) &&
           stream->WriteU16(CASystemID) && Rate.WriteTo(*stream);
}

TPIDFilterData::TPIDFilterData(std::string moduleName, int32_t slotIndex, int32_t channel)
    : TPIDData(std::move(moduleName), slotIndex, channel)
{
}

bool TPIDFilterData::LoadFromStream(TStream* stream)
{
    if (!stream) return false;
    const int64_t start = stream->Position();
    // The base load restores its own part when it fails, but when it succeeds and a filter row
    // then fails, this copy brings back every field, base rows included.
    const TPIDFilterData saved(*this);
    bool ok = TPIDData::LoadFromStream(stream);
    ok = ok && stream->ReadU16(TargetPID) && ReadAnsiTextFromStream(stream, NewProviderName) >= 0 &&
         ReadAnsiTextFromStream(stream, NewServiceName) >= 0 && stream->ReadU8(Mode) && stream->ReadI32(Parent) &&
         stream->ReadU8(Conflict) && stream->ReadI32(Number);
    if (!ok) {
        *this = saved;
        stream->SetPosition(start);
    }
    return ok;
}

bool TPIDFilterData::SaveToStream(TStream* stream) const
{
    if (!TPIDData::SaveToStream(stream)) return false;
    return stream->WriteU16(TargetPID) && WriteAnsiTextToStream(stream, NewProviderName) >= 0 &&
           WriteAnsiTextToStream(stream, NewServiceName) >= 0 && stream->WriteU8(Mode) && stream->WriteI32(Parent) &&
           stream->WriteU8(Conflict) && stream->WriteI32(Number);
}

// Heading and id rows stand for the service id; Extra and Unreferenced rows keep their PID in
// ESPID, as streams do. Example: a PCR row with PCRPID 0x0100 gives 0x0100 whatever ESPID holds.
uint16_t TPIDFilterData::GetEffectivePID() const
{
    switch (Kind) {
    case PIDKind::ServiceHeading:
    case PIDKind::ServiceId:
        return ServiceID;
    case PIDKind::PMT:
        return PMTPID;
    case PIDKind::PCR:
        return PCRPID;
    case PIDKind::Stream:
    case PIDKind::EMM:
    case PIDKind::ECM:
    case PIDKind::Unreferenced:
    case PIDKind::Extra:
        return ESPID;
    // Kind 0 and any value above 9 end here.
    default:
        return 0xFFFF;
    }
}

uint16_t GetEffectivePID(const TPIDFilterData* record)
{
    return record ? record->GetEffectivePID() : 0xFFFF;
}
