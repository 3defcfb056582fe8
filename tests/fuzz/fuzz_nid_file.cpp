// The NIT descriptor file reader from arbitrary bytes. A file it accepts must write back as exactly the
// same bytes (nothing may follow the last entry) and hold only lists with ids of 0..255; any other
// result must leave the lists and entries handed in untouched, and the version is reported only with
// the magic in place.
#include "NITDescrFile.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    TChannelLists lists;
    lists.push_back(std::make_unique<TChListData>());
    lists.back()->ListId = 300; // no list of a file can have it
    NITDescrFile::TEntries entries;
    entries.push_back(std::make_unique<TCableDescrData>());
    entries.back()->DeviceHost = "old";
    TMemoryStream in(input);
    uint8_t version = 0xEE;
    const NITDescrFile::TReadResult r = NITDescrFile::Read(&in, lists, entries, version);
    if (r != NITDescrFile::TReadResult::Ok) {
        if (lists.size() != 1 || lists[0]->ListId != 300 || entries.size() != 1 || entries[0]->DeviceHost != "old")
            std::abort();
        if (r == NITDescrFile::TReadResult::WrongVersion && (size < 9 || data[8] != version || version == 0)) std::abort();
        return 0;
    }
    for (const auto& l : lists)
        if (l->ListId < 0 || l->ListId > TChListData::MaxListId) std::abort();
    TMemoryStream out;
    if (!NITDescrFile::Write(&out, lists, entries) || out.Data() != input) std::abort();
    return 0;
}
