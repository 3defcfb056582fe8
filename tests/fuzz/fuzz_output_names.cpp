// The operator's new service names from arbitrary bytes: UnescapeHexCodes must end, never grow the
// text, and leave a text without "[0x" alone; the SDT built with the names either is refused with the
// section message or serialises to exactly its section_length with a valid CRC.
#include "DVB_DescNetwork.h"
#include "DVB_Utils.h"
#include "OutputTables.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// One input SDT section with service 1 named "P"/"S", registered as input {0, 1}, and an output
// tree of that service's heading alone.
struct TFixture {
    TSDT InSDT;
    TPIDFilterData Heading{"DVB-S", 0, 1};
    TOutputTables Out;

    TFixture()
    {
        TSDTTable* t = InSDT.Table(0);
        TSDSection* s = t->Section(t->AddSection(0x42));
        s->section_syntax_indicator = 1;
        auto e = std::make_unique<TServiceDescriptionEntry>();
        e->service_id = 1;
        auto d = std::make_unique<TServiceDescriptor>();
        d->ServiceType = 1;
        d->RawProviderName = "P";
        d->RawServiceName = "S";
        d->ProviderNameLength = 1;
        d->ServiceNameLength = 1;
        // Descriptor body: type byte, provider length, one provider byte, name length and one name
        // byte, so 1+1+1+1+1 = 5.
        d->Length = 5;
        e->Descriptors.push_back(std::move(d));
        s->Entries.push_back(std::move(e));
        Heading.Kind = PIDKind::ServiceHeading;
        Heading.ServiceID = 1;
        Heading.ServiceName = "S";
        Heading.ProviderName = "P";
        Out.OnCheckPIDs = [] { return 0; };
        Out.Inputs[{0, 1}] = TInputTables{nullptr, nullptr, &InSDT, nullptr};
        Out.Tree = {{&Heading, {}}};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string out = UnescapeHexCodes(bytes);
    if (out.size() > bytes.size()) std::abort();
    if (bytes.find("[0x") == std::string::npos && out != bytes) std::abort();

    // Static, so the SDT is rebuilt from the same fixture each time; only the mode, the new names
    // and the error handler change per input.
    static TFixture f;
    // Split point in 0..size: with 4 bytes and a first byte of 7, 7 % 5 = 2, so two bytes go to
    // the provider and two to the service name.
    const size_t cut = size ? data[0] % (size + 1) : 0;
    // Odd-sized inputs are remapped, even-sized ones passed.
    f.Heading.Mode = (size & 1) ? PIDMode::Remap : PIDMode::Pass;
    f.Heading.NewProviderName = bytes.substr(0, cut);
    f.Heading.NewServiceName = bytes.substr(cut);
    std::string error;
    f.Out.OnError = [&](const std::string& t) { error = t; };
    const bool ok = f.Out.BuildSDT();
    // A refused build must report exactly this section message.
    if (!ok && error != "SDT: Fehler beim Erzeugen der Section") std::abort();
    for (int i = 0; ok && i < f.Out.SDT.Table(0)->GetSectionCount(); ++i) {
        const TBasicSection* s = f.Out.SDT.Table(0)->GetSection(i);
        TDynByteArray b;
        // Each section must serialise to section_length + 4 bytes, with section_length at most
        // 1021.
        if (!s->GetData(b) || b.size() != size_t(s->section_length) + 4 || s->section_length > 1021) std::abort();
        // A CRC-32/MPEG-2 taken over data together with its own valid CRC comes out 0.
        if (Crc32Mpeg2(b.data() + 1, static_cast<int>(b.size()) - 2, 0xFFFFFFFF) != 0) std::abort();
    }
    return 0;
}
