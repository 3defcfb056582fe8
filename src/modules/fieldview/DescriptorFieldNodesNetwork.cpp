// Field rows of the network, service, linkage and data-broadcast descriptors.
#include "DVB_DescDVB2.h"
#include "DVB_DescDVB3.h"
#include "DVB_DescNetwork.h"
#include "DVB_Utils.h"
#include "FieldNodeRows.h"

namespace fieldrows {

namespace {

// Writes the language-coded name loop that the multilingual network and bouquet name descriptors
// share. Each entry becomes a group holding its language code, its name length and the name.
// Entries must expose LanguageCode, NameLength and RawName. The four label arguments only set the
// texts of the nodes.
template <typename Entries>
void MultiNameLoop(TFieldTree* t, TFieldNode* p, const Entries& entries, const char* loopName, const char* entryName,
                   const char* lengthName, const char* name)
{
    // The loop group is added even when the entry list is empty.
    TFieldNode* loop = Group(t, p, loopName);
    for (const auto& e : entries) {
        TFieldNode* n = Group(t, loop, entryName);
        Row(t, n, "ISO 639 Language Code", "24 Bit", Hex6(e.LanguageCode), LanguageCodeToText(e.LanguageCode));
        Row(t, n, lengthName, "8 Bit", Dec(e.NameLength));
        // The name's Length column is the bare decimal count, for example "12", not the "12 Chars"
        // form used by the single-name descriptors.
        TextRow(t, n, name, Dec(e.NameLength), e.RawName, true);
    }
}

} // namespace

// Same contract as the MPEG version, for tags 0x40 to 0x72. It returns true after writing the
// rows, and false for an unhandled tag or when As does not give the expected type.
bool AddNetworkDescriptorRows(TFieldTree* t, TFieldNode* p, const TBasicDescriptor* d)
{
    switch (d->Tag) {
    case 0x40: {
        const auto* x = As<TNetworkNameDescriptor>(d);
        if (!x)
            return false;
        // The whole descriptor body is the name, so the descriptor's Length becomes the char
        // count. For example, Length 9 shows "9 Chars".
        TextRow(t, p, "Network Name", Fmt("%d Chars", x->Length), x->NetworkName, false);
        return true;
    }
    case 0x41: {
        const auto* x = As<TServiceListDescriptor>(d);
        if (!x)
            return false;
        // Each service gets its own entry group holding its ID and its type with type text.
        TFieldNode* loop = Group(t, p, "Service List Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "Service List Entry");
            Row(t, n, "Service ID", "16 Bit", Hex4(e.ServiceId));
            Row(t, n, "Service Type", "8 Bit", Hex2(e.ServiceType), ServiceTypeToText(e.ServiceType));
        }
        return true;
    }
    case 0x42: {
        const auto* x = As<TStuffingDescriptor>(d);
        if (!x)
            return false;
        // Stuffing has no fields, so all of its bytes go into one run.
        ByteRun(t, p, "Stuffing Descriptor", x->StuffingBytes);
        return true;
    }
    case 0x47: {
        const auto* x = As<TBouquetNameDescriptor>(d);
        if (!x)
            return false;
        TextRow(t, p, "Bouquet Name", Fmt("%d Chars", x->Length), x->BouquetName, false);
        return true;
    }
    case 0x48: {
        const auto* x = As<TServiceDescriptor>(d);
        if (!x)
            return false;
        // Each name follows its own 8-bit length row, and the name row reuses that length as "N
        // Chars". For example, ProviderNameLength 5 gives "5 Chars".
        Row(t, p, "Service Type", "8 Bit", Hex2(x->ServiceType), ServiceTypeToText(x->ServiceType));
        Row(t, p, "Service Provider Name Length", "8 Bit", Dec(x->ProviderNameLength));
        TextRow(t, p, "Service Provider Name", Fmt("%d Chars", x->ProviderNameLength), x->RawProviderName, true);
        Row(t, p, "Service Name Length", "8 Bit", Dec(x->ServiceNameLength));
        TextRow(t, p, "Service Name", Fmt("%d Chars", x->ServiceNameLength), x->RawServiceName, true);
        return true;
    }
    case 0x49: {
        const auto* x = As<TCountryAvailibilityDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Country Availibility Flag", "1 Bit", Dec(x->CountryAvailabilityFlag));
        Row(t, p, "Reserved For Future Use", "7 Bit", Dec(x->Reserved));
        // The country codes are rows directly under the loop, with no per-entry group, because
        // each entry is a single 24-bit value.
        TFieldNode* loop = Group(t, p, "Country Code Loop");
        for (uint32_t c : x->CountryCodes)
            Row(t, loop, "Country Code", "24 Bit", Hex6(c), CountryCodeToText(c));
        return true;
    }
    case 0x4A: {
        const auto* x = As<TLinkageDescriptor>(d);
        if (!x)
            return false;
        // The four base fields are shown for every linkage type.
        Row(t, p, "Transport Stream ID", "16 Bit", Hex4(x->TransportStreamId));
        Row(t, p, "Original Network ID", "16 Bit", Hex4(x->OriginalNetworkId),
            OriginalNetworkIdToText(x->OriginalNetworkId));
        Row(t, p, "Service ID", "16 Bit", Hex4(x->ServiceId));
        Row(t, p, "Linkage Type", "8 Bit", Hex2(x->LinkageType), LinkageTypeToText(x->LinkageType));
        // The hand-over fields appear only for linkage type 8. Inside them, Network ID needs a
        // HandOverType below 4, and Initial Service ID needs an OriginType of 0. For example,
        // HandOverType 1 with OriginType 0 shows both, while HandOverType 5 with OriginType 1
        // shows neither.
        if (x->LinkageType == 8) {
            Row(t, p, "Hand-Over Type", "4 Bit", Hex2(x->HandOverType), HandOverTypeToText(x->HandOverType));
            Row(t, p, "Reserved For Future Use", "3 Bit", Hex2(x->Reserved));
            Row(t, p, "Origin Type", "1 Bit", Hex2(x->OriginType), OriginTypeToText(x->OriginType));
            if (x->HandOverType < 4)
                Row(t, p, "Network ID", "16 Bit", Hex4(x->NetworkId));
            if (x->OriginType == 0)
                Row(t, p, "Initial Service ID", "16 Bit", Hex4(x->InitialServiceId));
        }
        // Private data follows for every linkage type, after any hand-over rows.
        ByteRun(t, p, "Private Data", x->PrivateDataBytes);
        return true;
    }
    case 0x4B: {
        const auto* x = As<TNVODReferenceDescriptor>(d);
        if (!x)
            return false;
        // Each reference is a group of three IDs, shown as hex with no text lookup.
        TFieldNode* loop = Group(t, p, "NVOD Reference Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "NVOD Reference Entry");
            Row(t, n, "Transport Stream ID", "16 Bit", Hex4(e.TransportStreamId));
            Row(t, n, "Original Network ID", "16 Bit", Hex4(e.OriginalNetworkId));
            Row(t, n, "Service ID", "16 Bit", Hex4(e.ServiceId));
        }
        return true;
    }
    case 0x4C: {
        const auto* x = As<TTimeShiftedServiceDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Reference Service ID", "16 Bit", Hex4(x->ReferenceServiceId));
        return true;
    }
    case 0x5B: {
        const auto* x = As<TMultiNetNameDescriptor>(d);
        if (!x)
            return false;
        // Network and bouquet names share one entry layout, so both go through MultiNameLoop with
        // their own labels.
        MultiNameLoop(t, p, x->Entries, "Multilingual Network Name Loop", "Multilingual Network Name Entry",
                      "Network Name Length", "Network Name");
        return true;
    }
    case 0x5C: {
        const auto* x = As<TMultiBouquetNameDescriptor>(d);
        if (!x)
            return false;
        MultiNameLoop(t, p, x->Entries, "Multilingual Bouquet Name Loop", "Multilingual Bouquet Name Entry",
                      "Bouquet Name Length", "Bouquet Name");
        return true;
    }
    case 0x5D: {
        const auto* x = As<TMultiServiceNameDescriptor>(d);
        if (!x)
            return false;
        // Service names carry two length-prefixed names per entry, which MultiNameLoop cannot
        // express, so this loop is written out here.
        TFieldNode* loop = Group(t, p, "Multilingual Service Name Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "Multilingual Service Name Entry");
            Row(t, n, "ISO 639 Language Code", "24 Bit", Hex6(e.LanguageCode), LanguageCodeToText(e.LanguageCode));
            Row(t, n, "Service Provider Name Length", "8 Bit", Dec(e.ProviderNameLength));
            TextRow(t, n, "Service Provider Name", Dec(e.ProviderNameLength), e.RawProviderName, true);
            Row(t, n, "Service Name Length", "8 Bit", Dec(e.ServiceNameLength));
            TextRow(t, n, "Service Name", Dec(e.ServiceNameLength), e.RawServiceName, true);
        }
        return true;
    }
    case 0x5F: {
        const auto* x = As<TPrivDataSpecDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Specifier", "32 Bit", Hex8(x->Specifier), PrivateDataSpecifierToText(x->Specifier));
        return true;
    }
    case 0x60: {
        const auto* x = As<TServiceMoveDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "New Orginal Network ID", "16 Bit", Hex2(static_cast<uint32_t>(x->NewOriginalNetworkId)));
        Row(t, p, "New Transport Stream ID", "16 Bit", Hex2(static_cast<uint32_t>(x->NewTransportStreamId)));
        Row(t, p, "New Service ID", "16 Bit", Hex2(static_cast<uint32_t>(x->NewServiceId)));
        return true;
    }
    case 0x64: {
        const auto* x = As<TDataBroadcastDescriptor>(d);
        if (!x)
            return false;
        // A data broadcast id is no network: no registry text for it.
        Row(t, p, "Data Broadcast ID", "16 Bit", Hex4(x->DataBroadcastId));
        // The rows follow the field order: the selector bytes sit between their length and the
        // language code, and the text follows its own length row.
        Row(t, p, "Component Tag", "8 Bit", Dec(x->ComponentTag));
        Row(t, p, "Selector Length", "8 Bit", Dec(x->SelectorLength));
        ByteRun(t, p, "Selector Bytes", x->SelectorBytes);
        Row(t, p, "ISO 639 Language Code", "24 Bit", Hex6(x->LanguageCode), LanguageCodeToText(x->LanguageCode));
        Row(t, p, "Text Length", "8 Bit", Dec(x->TextLength));
        TextRow(t, p, "Text", Dec(x->TextLength), x->Text, false);
        return true;
    }
    case 0x66: {
        const auto* x = As<TDataBroadcastIDDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Data Broadcast ID", "16 Bit", Hex4(x->DataBroadcastId));
        // Everything after the 16-bit ID is shown as one run of selector bytes.
        ByteRun(t, p, "ID Selector Bytes", x->IdSelectorBytes);
        return true;
    }
    case 0x6F: {
        const auto* x = As<TApplicationSignallingDescriptor>(d);
        if (!x)
            return false;
        // Each entry pairs an application type, with its text, and a 5-bit AIT version after 3
        // reserved bits.
        TFieldNode* loop = Group(t, p, "Application Signalling Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "Application Signalling Entry");
            Row(t, n, "Application Type", "16 Bit", Hex4(e.ApplicationType), ApplicationTypeToText(e.ApplicationType));
            Row(t, n, "Reserved For Future Use", "3 Bit", Dec(e.Reserved));
            Row(t, n, "AIT Version Number", "5 Bit", Dec(e.AitVersionNumber));
        }
        return true;
    }
    case 0x71: {
        const auto* x = As<TServiceIndentifierDescriptor>(d);
        if (!x)
            return false;
        TextRow(t, p, "Service Identifier", Fmt("%d Chars", x->Length), x->TextualServiceIdentifier, false);
        return true;
    }
    case 0x72: {
        const auto* x = As<TServiceAvailabilityDescriptor>(d);
        if (!x)
            return false;
        // The info text depends only on whether the flag is 0; any other value gets the second
        // text.
        Row(t, p, "Availability Flag", "1 Bit", Dec(x->AvailabilityFlag),
            x->AvailabilityFlag == 0 ? "Service Available Only In Other Cells Than Loop"
                                     : "Service Available In Following Cells in Loop");
        Row(t, p, "Reserved", "7 Bit", Dec(x->Reserved));
        TFieldNode* loop = Group(t, p, "Cell Loop");
        // Unlike the country code loop, each cell ID gets its own "Cell Entry" group, created
        // within the same call that writes its row.
        for (uint16_t c : x->CellIds)
            Row(t, Group(t, loop, "Cell Entry"), "Cell ID", "16 Bit", Hex4(c));
        return true;
    }
    // A tag outside this set is reported as unhandled, with no rows written.
    default:
        return false;
    }
}

} // namespace fieldrows
