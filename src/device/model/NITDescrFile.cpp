#include "NITDescrFile.h"

#include "ConfigFile.h"
#include "Stream.h"

#include <string>

namespace NITDescrFile {

namespace {

// A list form is its id, an empty name's length and the country code at least.
constexpr int64_t kMinListFormSize = 12;

// True when the whole stream is a shorter piece of a good file's first nine bytes (the magic and the
// version byte): a file cut there is damaged, not foreign.
bool IsCutHeader(TStream* s)
{
    const int64_t size = s->Size();
    std::string head;
    head.push_back('\x04');
    head.append(3, '\0');
    head += ConfigFile::kMagic;
    if (size >= static_cast<int64_t>(head.size()) + 1) return false;
    s->SetPosition(0);
    std::string bytes;
    if (size > 0 && !s->ReadBytes(bytes, size)) return false;
    return head.compare(0, bytes.size(), bytes) == 0;
}

// A count of forms that the bytes left can hold at least.
bool ReadCount(TStream* s, int64_t minForm, int32_t& count)
{
    return s->ReadI32(count) && count >= 0 && count <= s->Remaining() / minForm;
}

} // namespace

bool Write(TStream* s, const TChannelLists& lists, const TEntries& entries)
{
    if (!s || !ConfigFile::WriteMagicAndVersion(s) || !s->WriteI32(static_cast<int32_t>(lists.size()))) return false;
    for (const auto& l : lists)
        if (!l->SaveToStream(s)) return false;
    if (!s->WriteI32(static_cast<int32_t>(entries.size()))) return false;
    for (const auto& e : entries)
        if (!e->SaveToStream(s)) return false;
    return true;
}

TReadResult Read(TStream* s, TChannelLists& lists, TEntries& entries, uint8_t& version)
{
    version = 0;
    if (!s) return TReadResult::NoConfigFile;
    s->SetPosition(0);
    switch (ConfigFile::ReadMagicAndVersion(s, version)) {
    case ConfigFile::THeaderResult::Ok: break;
    case ConfigFile::THeaderResult::WrongVersion: return TReadResult::WrongVersion;
    case ConfigFile::THeaderResult::NoConfigFile:
        return IsCutHeader(s) ? TReadResult::Damaged : TReadResult::NoConfigFile;
    }
    TChannelLists readLists;
    TEntries readEntries;
    int32_t count = 0;
    if (!ReadCount(s, kMinListFormSize, count)) return TReadResult::Damaged;
    for (int32_t i = 0; i < count; ++i) {
        auto l = std::make_unique<TChListData>();
        if (!l->LoadFromStream(s)) return TReadResult::Damaged;
        readLists.push_back(std::move(l));
    }
    if (!ReadCount(s, TCableDescrData::MinFormSize, count)) return TReadResult::Damaged;
    for (int32_t i = 0; i < count; ++i) {
        auto e = std::make_unique<TCableDescrData>();
        if (!e->LoadFromStream(s)) return TReadResult::Damaged;
        readEntries.push_back(std::move(e));
    }
    if (s->Remaining() != 0) return TReadResult::Damaged;
    lists = std::move(readLists);
    entries = std::move(readEntries);
    return TReadResult::Ok;
}

} // namespace NITDescrFile
