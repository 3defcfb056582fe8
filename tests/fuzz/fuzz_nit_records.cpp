// The stream forms of the cable NIT records from arbitrary bytes. The first byte picks the form
// (channel list, list collection, service, cable delivery entry). A form that is read must write back
// exactly the bytes it consumed; a refused form must leave the record and the stream position as they
// were.
#include "CableNITData.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

template <class Load, class Save>
void Check(const std::string& input, Load load, Save save)
{
    TMemoryStream before;
    save(before);
    TMemoryStream in(input);
    if (load(in)) {
        TMemoryStream out;
        if (!save(out) || out.Data() != input.substr(0, static_cast<size_t>(in.Position()))) std::abort();
    } else {
        TMemoryStream after;
        save(after);
        if (after.Data() != before.Data() || in.Position() != 0) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        TChListData l;
        Check(input, [&](TStream& s) { return l.LoadFromStream(&s); }, [&](TStream& s) { return l.SaveToStream(&s); });
        break;
    }
    case 1: {
        TChannelLists lists;
        lists.push_back(std::make_unique<TChListData>());
        Check(input, [&](TStream& s) { return ReadChannelLists(&s, lists); },
              [&](TStream& s) { return WriteChannelLists(&s, lists); });
        break;
    }
    case 2: {
        TServiceData sv("x", 1, 2);
        Check(input, [&](TStream& s) { return sv.LoadFromStream(&s); }, [&](TStream& s) { return sv.SaveToStream(&s); });
        break;
    }
    default: {
        TCableDescrData e;
        e.Services.push_back(std::make_unique<TServiceData>("old", 0, 1));
        Check(input, [&](TStream& s) { return e.LoadFromStream(&s); }, [&](TStream& s) { return e.SaveToStream(&s); });
        break;
    }
    }
    return 0;
}
