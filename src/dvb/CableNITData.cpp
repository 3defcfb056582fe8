/*
 * Reads and writes the channel lists, the services and the cable transport-stream descriptions in
 * their binary form. Every load runs through ReadForm, which returns the stream to its start on
 * failure, and reads into locals or a temporary object before assigning anything, so a failed load
 * leaves the object and the stream position as they were. List loads check the stored count
 * against the bytes remaining before they allocate, and a channel list load rejects a repeated
 * ListId. Saves write the same fields in the same order and stop at the first failed write.
 */
#include "CableNITData.h"

#include "CodePage.h"
#include "NAVO_CoreLib.h"

#include <unordered_set>

namespace {

// Runs read over the stream; on failure the stream goes back to where it began.
template <class Read>
bool ReadForm(TStream* stream, Read read)
{
    if (!stream) return false;
    const int64_t start = stream->Position();
    // The lambda must leave the object untouched until it returns true, since only the position is
    // rolled back here.
    if (read()) return true;
    stream->SetPosition(start);
    return false;
}

// A list form is 4 + 4 + 4 bytes at least.
constexpr int64_t kMinChListFormSize = 12;

} // namespace

// ---- TChListData --------------------------------------------------------------------------------------

bool TChListData::LoadFromStream(TStream* stream)
{
    return ReadForm(stream, [&] {
        int32_t id = 0, country = 0;
        std::string raw;
        // The name is read as raw bytes and converted from Windows-1252 to UTF-8 only after the
        // checks below pass.
        if (!stream->ReadI32(id) || ReadStringFromStream(stream, raw) < 0 || !stream->ReadI32(country)) return false;
        // The byte limit applies to the name as stored, before conversion; when either check fails
        // nothing has been assigned.
        if (id < 0 || id > MaxListId || raw.size() > MaxNameBytes) return false;
        ListId = id;
        Name = Cp1252ToUtf8(raw);
        CountryCode = country;
        return true;
    });
}

bool TChListData::SaveToStream(TStream* stream) const
{
    if (!stream) return false;
    return stream->WriteI32(ListId) && WriteAnsiTextToStream(stream, Name) >= 0 && stream->WriteI32(CountryCode);
}

bool ReadChannelLists(TStream* stream, TChannelLists& lists)
{
    return ReadForm(stream, [&] {
        int32_t count = 0;
        // Every list takes at least 12 bytes, so with 120 bytes left after the count at most 10
        // lists are accepted; a larger or negative count fails before anything is allocated.
        if (!stream->ReadI32(count) || count < 0 || count > stream->Remaining() / kMinChListFormSize) return false;
        TChannelLists read;
        std::unordered_set<int32_t> ids;
        for (int32_t i = 0; i < count; ++i) {
            auto list = std::make_unique<TChListData>();
            // insert reports false for an id already seen, so a duplicate ListId fails the whole
            // read and the caller's lists stay as they were.
            if (!list->LoadFromStream(stream) || !ids.insert(list->ListId).second) return false;
            read.push_back(std::move(list));
        }
        // The caller's previous lists move into read and are destroyed when the lambda ends; lists
        // changes only after every list loaded.
        lists.swap(read);
        return true;
    });
}

bool WriteChannelLists(TStream* stream, const TChannelLists& lists)
{
    // The count goes first, then each list; a failed write stops the loop and leaves the bytes
    // written so far in the stream.
    if (!stream || !stream->WriteI32(static_cast<int32_t>(lists.size()))) return false;
    for (const auto& list : lists)
        if (!list->SaveToStream(stream)) return false;
    return true;
}

// ---- TServiceData -------------------------------------------------------------------------------------

TServiceData::TServiceData(std::string moduleName, int32_t slotIndex, int32_t channel)
    : ModuleName(std::move(moduleName)), SlotIndex(slotIndex), Channel(channel)
{
}

bool TServiceData::LoadFromStream(TStream* stream)
{
    return ReadForm(stream, [&] {
        // Every field is read into the temporary s, and this object is replaced by it only when
        // all of them were read.
        TServiceData s;
        const bool ok = ReadAnsiTextFromStream(stream, s.ModuleName) >= 0 && stream->ReadI32(s.SlotIndex) &&
                        stream->ReadI32(s.Channel) && ReadAnsiTextFromStream(stream, s.DeviceHost) >= 0 &&
                        stream->ReadI32(s.AutoAdded) && ReadAnsiTextFromStream(stream, s.Name) >= 0 &&
                        ReadWideStringFromStream(stream, s.NameW) >= 0 && stream->ReadU16(s.ServiceId) &&
                        ReadAnsiTextFromStream(stream, s.ReceivedName) >= 0 && stream->ReadU16(s.ReceivedServiceId) &&
                        stream->ReadU8(s.ServiceType) && stream->ReadU8(s.Visible) &&
                        stream->ReadI32(s.LogicalChannel) && stream->ReadI32(s.ChListId);
        if (ok) *this = std::move(s);
        return ok;
    });
}

bool TServiceData::SaveToStream(TStream* stream) const
{
    if (!stream) return false;
    return WriteAnsiTextToStream(stream, ModuleName) >= 0 && stream->WriteI32(SlotIndex) &&
           stream->WriteI32(Channel) && WriteAnsiTextToStream(stream, DeviceHost) >= 0 &&
           stream->WriteI32(AutoAdded) && WriteAnsiTextToStream(stream, Name) >= 0 &&
           WriteWideStringToStream(stream, NameW) >= 0 && stream->WriteU16(ServiceId) &&
           WriteAnsiTextToStream(stream, ReceivedName) >= 0 && stream->WriteU16(ReceivedServiceId) &&
           stream->WriteU8(ServiceType) && stream->WriteU8(Visible) && stream->WriteI32(LogicalChannel) &&
           stream->WriteI32(ChListId);
}

// ---- TCableDescrData ----------------------------------------------------------------------------------

bool TCableDescrData::LoadFromStream(TStream* stream)
{
    return ReadForm(stream, [&] {
        std::string host;
        int32_t owner = 0, count = 0;
        uint16_t tsId = 0, netId = 0;
        TExtended80 frequency, symbolRate;
        uint8_t fecOuter = 0, modulation = 0, fecInner = 0;
        if (ReadAnsiTextFromStream(stream, host) < 0 || !stream->ReadI32(owner) || !stream->ReadU16(tsId) ||
            !stream->ReadU16(netId) || !frequency.ReadFrom(*stream) || !stream->ReadU8(fecOuter) ||
            !stream->ReadU8(modulation) || !symbolRate.ReadFrom(*stream) || !stream->ReadU8(fecInner) ||
            !stream->ReadI32(count))
            return false;
        // A damaged count must neither allocate nor loop beyond what the bytes left can hold.
        if (count < 0 || count > stream->Remaining() / TServiceData::MinFormSize) return false;
        TServiceList services;
        // The count check above bounds this reservation by the bytes left in the stream.
        services.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            auto service = std::make_unique<TServiceData>();
            // A failed service load rewinds only to that service's start; ReadForm then rewinds to
            // the start of the whole description.
            if (!service->LoadFromStream(stream)) return false;
            services.push_back(std::move(service));
        }
        // The scalar fields and the service list are assigned only here, once every service has
        // loaded.
        DeviceHost = std::move(host);
        OwnerIndex = owner;
        TransportStreamId = tsId;
        NetworkId = netId;
        Frequency = frequency;
        FECOuter = fecOuter;
        Modulation = modulation;
        SymbolRate = symbolRate;
        FECInner = fecInner;
        Services.swap(services);
        return true;
    });
}

bool TCableDescrData::SaveToStream(TStream* stream) const
{
    if (!stream) return false;
    bool ok = WriteAnsiTextToStream(stream, DeviceHost) >= 0 && stream->WriteI32(OwnerIndex) &&
              stream->WriteU16(TransportStreamId) && stream->WriteU16(NetworkId) && Frequency.WriteTo(*stream) &&
              stream->WriteU8(FECOuter) && stream->WriteU8(Modulation) && SymbolRate.WriteTo(*stream) &&
              stream->WriteU8(FECInner) && stream->WriteI32(static_cast<int32_t>(Services.size()));
    // The count was already written as the full list size, so the loop stops at the first failed
    // service write.
    for (size_t i = 0; ok && i < Services.size(); ++i) ok = Services[i]->SaveToStream(stream);
    return ok;
}
