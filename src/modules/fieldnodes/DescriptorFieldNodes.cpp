#include "DVB_Descriptors.h"
#include "FieldNodeRows.h"
#include "PSI_SIFieldNodes.h"

namespace fieldrows {

std::string HexBytes(const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
        text.push_back(' ');
    }
    return text;
}

} // namespace fieldrows

using namespace fieldrows;

namespace {

// The payload after tag and length: the raw payload of the undecoded classes, else the bytes the
// object writes back.
void HexDump(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* d)
{
    if (const auto* raw = dynamic_cast<const TUserDefinedDescriptor*>(d)) {
        ByteRun(tree, parent, "Data", raw->Payload);
        return;
    }
    TDynByteArray bytes;
    if (!d->GetData(bytes) || bytes.size() < 2)
        bytes.assign(2, 0);
    ByteRun(tree, parent, "Data", TDynByteArray(bytes.begin() + 2, bytes.end()));
}

} // namespace

void AddDescriptorNodes(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* descriptor)
{
    if (!tree || !descriptor)
        return;
    HexDump(tree, parent, descriptor);
}
