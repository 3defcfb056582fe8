// Field rows of the event, component, stream and remaining descriptors.
#include "DVB_DescDVB2.h"
#include "DVB_DescDVB3.h"
#include "DVB_DescEvent.h"
#include "DVB_DescNetwork.h"
#include "DVB_Utils.h"
#include "FieldNodeRows.h"
#include "NAVO_CoreLib.h"

#include <cmath>

namespace fieldrows {

namespace {

// Four BCD digits hhmm; a nibble above 9 counts with its binary value.
std::string HoursMinutes(uint16_t v)
{
    // Each nibble is weighted as one BCD digit without being checked. For example, 0x0130 gives
    // hours 0*10 + 1 and minutes 3*10 + 0, so "1h:30m". A nibble above 9 counts in full: 0x0A00
    // gives hours 10.
    const int hours = 10 * ((v >> 12) & 15) + ((v >> 8) & 15);
    const int minutes = 10 * ((v >> 4) & 15) + (v & 15);
    return DFormat("%dh:%dm", hours, minutes);
}

// The German date text of a day number of the date-time type (day 0 = 30 December 1899); the time
// bytes of a time of change are not read, so it is always a whole day and shows the date alone.
std::string DateText(double dayNumber)
{
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    int64_t z = static_cast<int64_t>(std::floor(dayNumber)) - 25569 + 719468;
    // z counts days from a year that starts in March, so each leap day falls at the end of its
    // year. era is the 400-year block of 146097 days, floored so that negative z lands in the
    // earlier block.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Year of the era, 0 to 399, corrected for the leap days that the 4-, 100- and 400-year rules
    // add within the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March (0) to February (11). The 153 and 5 spread 153 days over each
    // five months. Traced for 25569: z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, day 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // Maps mp back to calendar months 1 to 12. In the trace above, mp 10 gives month 1.
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next calendar year, because the computed year starts in
    // March. In the trace, y becomes 1970.
    if (month <= 2)
        ++y;
    // Printed as day, month and year with dots, padded to two, two and four digits.
    return DFormat("%.2d.%.2d.%.4d", day, month, y);
}

// Region id 0 has its own text, 1 to 60 are numbered time zones, and every higher value reads
// "Reserved".
std::string RegionText(uint8_t id)
{
    if (id == 0)
        return "No Time Zone Extension Used";
    if (id <= 60)
        return DFormat("Time Zone %d", id);
    return "Reserved";
}

// Shared by the VBI teletext (0x46) and teletext (0x56) cases, which differ only in the loop and
// entry names passed in.
void TeletextLoop(TFieldTree* t, TFieldNode* p, const std::vector<TTeletextEntry>& entries, const char* loopName,
                  const char* entryName)
{
    TFieldNode* loop = Group(t, p, loopName);
    for (const auto& e : entries) {
        TFieldNode* n = Group(t, loop, entryName);
        Row(t, n, "ISO 639 Language Code", "24 Bit", Hex6(e.LanguageCode), LanguageCodeToText(e.LanguageCode));
        Row(t, n, "Teletext Type", "5 Bit", Dec(e.TeletextType), TeletextTypeToText(e.TeletextType));
        Row(t, n, "Teletext Magazine Number", "3 Bit", Dec(e.MagazineNumber));
        Row(t, n, "Teletext Page Number", "8 Bit", Dec(e.PageNumber));
    }
}

// A flag of 1 gives "<field> Field Present"; any other value adds "No ". For example, a BSID flag
// of 0 gives "No BSID Field Present".
void FlagRow(TFieldTree* t, TFieldNode* p, const char* name, uint8_t flag, const std::string& field)
{
    Row(t, p, name, "1 Bit", Dec(flag), (flag == 1 ? "" : "No ") + field + " Field Present");
}

} // namespace

// Each case checks the object's class with As<> and returns false on a mismatch, so the caller
// dumps the payload as hex. Tags missing from the switch reach default and also return false.
bool AddEventDescriptorRows(TFieldTree* t, TFieldNode* p, const TBasicDescriptor* d)
{
    switch (d->Tag) {
    case 0x45: {
        const auto* x = As<TVBIDataDescriptor>(d);
        if (!x)
            return false;
        TFieldNode* loop = Group(t, p, "VBI Data Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "VBI Data Entry");
            Row(t, n, "Data Service ID", "8 Bit", Hex2(e.DataServiceId), VBIDataServiceIdToText(e.DataServiceId));
            Row(t, n, "Data Service Descriptor Length", "8 Bit", Dec(e.DataServiceDescriptorLength));
            TFieldNode* lines = Group(t, n, "Data Service Loop");
            const uint8_t id = e.DataServiceId;
            // Only data service ids 1, 2 and 4 to 7 split each line byte into reserved bits,
            // parity and offset. Every other id shows the byte as one 8-bit reserved field.
            const bool lineFields = id == 1 || id == 2 || (id >= 4 && id <= 7);
            for (const auto& l : e.Lines) {
                TFieldNode* le = Group(t, lines, "Data Service Entry");
                if (lineFields) {
                    Row(t, le, "Reserved", "2 Bit", Dec(l.Reserved));
                    Row(t, le, "Field Parity", "1 Bit", Dec(l.FieldParity));
                    Row(t, le, "Line Offset", "5 Bit", Dec(l.LineOffset));
                } else {
                    Row(t, le, "Reserved", "8 Bit", Dec(l.Reserved));
                }
            }
        }
        return true;
    }
    case 0x46: {
        const auto* x = As<TVBITeletextDescriptor>(d);
        if (!x)
            return false;
        TeletextLoop(t, p, x->Entries, "VBI Teletext Loop", "VBI Teletext Entry");
        return true;
    }
    case 0x56: {
        const auto* x = As<TTeletextDescriptor>(d);
        if (!x)
            return false;
        TeletextLoop(t, p, x->Entries, "Teletext Loop", "Teletext Entry");
        return true;
    }
    case 0x4D: {
        const auto* x = As<TShortEventDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "ISO 639 Language Code", "24 Bit", Hex6(x->LanguageCode), LanguageCodeToText(x->LanguageCode));
        Row(t, p, "Event Name Length", "8 Bit", Dec(x->EventNameLength));
        // The length column here is the plain decimal length, whereas the extended-event item rows
        // below label it as "%d Chars".
        TextRow(t, p, "Event Name", Dec(x->EventNameLength), x->EventName, false);
        Row(t, p, "Text Length", "8 Bit", Dec(x->TextLength));
        TextRow(t, p, "Text", Dec(x->TextLength), x->Text, false);
        return true;
    }
    case 0x4E: {
        const auto* x = As<TExtendedEventDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Descriptor Number", "4 Bit", Dec(x->DescriptorNumber));
        Row(t, p, "Last Descriptor Number", "4 Bit", Dec(x->LastDescriptorNumber));
        Row(t, p, "ISO 639 Language Code", "24 Bit", Hex6(x->LanguageCode), LanguageCodeToText(x->LanguageCode));
        Row(t, p, "Length Of Items", "8 Bit", Dec(x->LengthOfItems));
        TFieldNode* loop = Group(t, p, "Items Loop");
        for (const auto& i : x->Items) {
            TFieldNode* n = Group(t, loop, "Item Entry");
            Row(t, n, "Item Description Length", "8 Bit", Dec(i.ItemDescriptionLength));
            TextRow(t, n, "Item Description", Fmt("%d Chars", i.ItemDescriptionLength), i.ItemDescription, false);
            Row(t, n, "Item Length", "8 Bit", Dec(i.ItemLength));
            TextRow(t, n, "Item", Fmt("%d Chars", i.ItemLength), i.Item, false);
        }
        Row(t, p, "Text Length", "8 Bit", Dec(x->TextLength));
        TextRow(t, p, "Text", Fmt("%d Chars", x->TextLength), x->Text, false);
        return true;
    }
    case 0x4F: {
        const auto* x = As<TTimeShiftedEventDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Reference Service ID", "16 Bit", Hex4(x->ReferenceServiceId));
        Row(t, p, "Reference Event ID", "16 Bit", Hex4(x->ReferenceEventId));
        return true;
    }
    case 0x50: {
        const auto* x = As<TComponentDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Reserved For Future Use", "4 Bit", Dec(x->Reserved));
        Row(t, p, "Stream Content", "4 Bit", Dec(x->StreamContent), StreamContentToText(x->StreamContent));
        Row(t, p, "Component Type", "8 Bit", Dec(x->ComponentType),
            ComponentTypeToText(x->StreamContent, x->ComponentType));
        Row(t, p, "Component Tag", "8 Bit", Dec(x->ComponentTag));
        Row(t, p, "ISO 639 Language Code", "24 Bit", Hex6(x->LanguageCode), LanguageCodeToText(x->LanguageCode));
        // Nothing here supplies a length field, so the column shows the size of the stored text in
        // bytes.
        TextRow(t, p, "Text", Fmt("%d Bytes", x->Text.size()), x->Text, false);
        return true;
    }
    case 0x51: {
        const auto* x = As<TMosaicDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Mosaic Entry Point", "1 Bit", Dec(x->MosaicEntryPoint));
        Row(t, p, "Number Of Horizontal Elementary Cells", "3 Bit", Dec(x->NumberOfHorizontalElementaryCells),
            HorizontalCellCountToText(x->NumberOfHorizontalElementaryCells));
        Row(t, p, "Reserved For Future Use", "1 Bit", Dec(x->Reserved));
        Row(t, p, "Number Of Vertical Elementary Cells", "3 Bit", Dec(x->NumberOfVerticalElementaryCells),
            VerticalCellCountToText(x->NumberOfVerticalElementaryCells));
        TFieldNode* loop = Group(t, p, "Mosaic Cell Loop");
        for (const auto& c : x->Cells) {
            // Null cell pointers are skipped without creating an entry group, so the loop may list
            // fewer entries than the vector holds.
            if (!c)
                continue;
            TFieldNode* n = Group(t, loop, "Mosaic Cell Entry");
            Row(t, n, "Logical Cell ID", "6 Bit", Hex2(c->LogicalCellId));
            Row(t, n, "Reserved For Future Use", "7 Bit", Hex2(c->Reserved));
            Row(t, n, "Logical Cell Presentation Info", "3 Bit", Hex2(c->LogicalCellPresentationInfo),
                CellPresentationInfoToText(c->LogicalCellPresentationInfo));
            Row(t, n, "Elementary Cell Field Length", "8 Bit", Fmt("%d Bytes", c->ElementaryCellFieldLength));
            TFieldNode* cells = Group(t, n, "Elementary Cell Loop");
            for (const auto& e : c->ElementaryCells) {
                TFieldNode* en = Group(t, cells, "Elementary Cell Entry");
                Row(t, en, "Reserved For Future Use", "2 Bit", Dec(e.Reserved));
                Row(t, en, "Elementary Cell ID", "6 Bit", Hex2(e.ElementaryCellId));
            }
            Row(t, n, "Cell Linkage Info", "8 Bit", Hex2(c->CellLinkageInfo), CellLinkageInfoToText(c->CellLinkageInfo));
            // Linkage 1 adds the bouquet id. Linkage 2 to 4 add the network, stream and service
            // ids, and linkage 4 also adds the event id. Any other value shows only the linkage
            // row.
            const uint8_t link = c->CellLinkageInfo;
            if (link == 1)
                Row(t, n, "Bouquet ID", "16 Bit", Hex4(c->BouquetId), BouquetIdToText(c->BouquetId));
            if (link >= 2 && link <= 4) {
                Row(t, n, "Original Network ID", "16 Bit", Hex4(c->OriginalNetworkId));
                Row(t, n, "Transport Stream ID", "16 Bit", Hex4(c->TransportStreamId));
                Row(t, n, "Service ID", "16 Bit", Hex4(c->ServiceId));
            }
            if (link == 4)
                Row(t, n, "Event ID", "16 Bit", Hex4(c->EventId));
        }
        return true;
    }
    case 0x52: {
        const auto* x = As<TStreamIdentifierDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Component Tag", "8 Bit", Hex2(x->ComponentTag));
        return true;
    }
    case 0x53: {
        const auto* x = As<TCAIdentifierDescriptor>(d);
        if (!x)
            return false;
        TFieldNode* loop = Group(t, p, "CA Identifier Loop");
        for (uint16_t id : x->CASystemIds)
            Row(t, Group(t, loop, "CA Identifier Entry"), "CA System ID", "16 Bit", Hex4(id), CASystemIdToText(id));
        return true;
    }
    case 0x54: {
        const auto* x = As<TContentDescriptor>(d);
        if (!x)
            return false;
        TFieldNode* loop = Group(t, p, "Content Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "Content Entry");
            Row(t, n, "Content Nibble Level 1", "4 Bit", Dec(e.ContentNibbleLevel1),
                ContentNibble1ToText(e.ContentNibbleLevel1));
            Row(t, n, "Content Nibble Level 2", "4 Bit", Dec(e.ContentNibbleLevel2),
                ContentNibblesToText(e.ContentNibbleLevel1, e.ContentNibbleLevel2));
            // The two user nibbles share one label and appear in stored order.
            Row(t, n, "User Nibble", "4 Bit", Dec(e.UserNibble1));
            Row(t, n, "User Nibble", "4 Bit", Dec(e.UserNibble2));
        }
        return true;
    }
    case 0x55: {
        const auto* x = As<TParentalRatingDescriptor>(d);
        if (!x)
            return false;
        TFieldNode* loop = Group(t, p, "Parental Rating Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "Parental Rating Entry");
            Row(t, n, "Country Code", "24 Bit", Hex6(e.CountryCode), CountryCodeToText(e.CountryCode));
            Row(t, n, "Rating", "8 Bit", Hex2(e.Rating), ParentalRatingToText(e.Rating));
        }
        return true;
    }
    case 0x57: {
        const auto* x = As<TTelephoneDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Reserved For Future Use", "2 Bit", Dec(x->Reserved1));
        Row(t, p, "Foreign Availibility", "1 Bit", Dec(x->ForeignAvailability));
        Row(t, p, "Connection Type", "5 Bit", Dec(x->ConnectionType));
        Row(t, p, "Reserved For Future Use", "1 Bit", Dec(x->Reserved2));
        Row(t, p, "Country Prefix Length", "2 Bit", Dec(x->CountryPrefixLength));
        Row(t, p, "International Area Code Length", "3 Bit", Dec(x->InternationalAreaCodeLength));
        Row(t, p, "Operator Code Length", "2 Bit", Dec(x->OperatorCodeLength));
        Row(t, p, "Reserved For Future Use", "1 Bit", Dec(x->Reserved3));
        Row(t, p, "National Area Code Length", "3 Bit", Dec(x->NationalAreaCodeLength));
        Row(t, p, "Core Number Length", "4 Bit", Dec(x->CoreNumberLength));
        // The five text rows follow all the length rows; each row's length column is the decimal
        // value of its own length field.
        TextRow(t, p, "Country Prefix", Dec(x->CountryPrefixLength), x->CountryPrefix, false);
        TextRow(t, p, "International Area Code", Dec(x->InternationalAreaCodeLength), x->InternationalAreaCode, false);
        TextRow(t, p, "Operator Code", Dec(x->OperatorCodeLength), x->OperatorCode, false);
        TextRow(t, p, "National Area Code", Dec(x->NationalAreaCodeLength), x->NationalAreaCode, false);
        TextRow(t, p, "Core Number", Dec(x->CoreNumberLength), x->CoreNumber, false);
        return true;
    }
    case 0x58: {
        const auto* x = As<TLocalTimeOffsetDescriptor>(d);
        if (!x)
            return false;
        TFieldNode* loop = Group(t, p, "Local Time Offset Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "Local Time Offset Entry");
            Row(t, n, "Country Code", "24 Bit", Hex6(e.CountryCode), CountryCodeToText(e.CountryCode));
            Row(t, n, "Country Region ID", "6 Bit", Dec(e.CountryRegionId), RegionText(e.CountryRegionId));
            Row(t, n, "Reserved", "1 Bit", Dec(e.Reserved));
            Row(t, n, "Local Time Offset Polarity", "1 Bit", Dec(e.LocalTimeOffsetPolarity),
                e.LocalTimeOffsetPolarity == 1 ? "Negative (-)" : "Positive (+)");
            Row(t, n, "Local Time Offset", "16 Bit", Hex4(e.LocalTimeOffset), HoursMinutes(e.LocalTimeOffset));
            const auto& c = e.TimeOfChange;
            // The day number is built from the first two bytes, high byte first. For example, 0xC0
            // 0x79 gives 49273. The other three bytes appear only in the hex column, and DateText
            // ignores any time of day.
            const unsigned mjd = (static_cast<unsigned>(c[0]) << 8) | c[1];
            Row(t, n, "Time of Change", "40 Bit",
                DFormat("0x%2.2x 0x%2.2x 0x%2.2x 0x%2.2x 0x%2.2x", c[0], c[1], c[2], c[3], c[4]),
                DateText(MJDToDateTime(mjd)));
            Row(t, n, "Next Time Offset", "16 Bit", Hex4(e.NextTimeOffset), HoursMinutes(e.NextTimeOffset));
        }
        return true;
    }
    case 0x59: {
        const auto* x = As<TSubTitlingDescriptor>(d);
        if (!x)
            return false;
        TFieldNode* loop = Group(t, p, "Subtitling Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "Subtitling Entry");
            Row(t, n, "ISO 639 Language Code", "24 Bit", Hex6(e.LanguageCode), LanguageCodeToText(e.LanguageCode));
            Row(t, n, "Subtitling Type", "8 Bit", Dec(e.SubtitlingType));
            Row(t, n, "Composition Page", "16 Bit", Dec(e.CompositionPageId));
            Row(t, n, "Ancillary Page ID", "16 Bit", Hex4(e.AncillaryPageId));
        }
        return true;
    }
    case 0x5E: {
        const auto* x = As<TMultiComponentDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Component Tag", "8 Bit", Hex2(x->ComponentTag));
        TFieldNode* loop = Group(t, p, "Multilingual Component Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "Multilingual Component Entry");
            Row(t, n, "ISO 639 Language Code", "24 Bit", Hex6(e.LanguageCode), LanguageCodeToText(e.LanguageCode));
            Row(t, n, "Text Length", "8 Bit", Dec(e.TextLength));
            TextRow(t, n, "Component Description", Dec(e.TextLength), e.RawText, true);
        }
        return true;
    }
    case 0x61: {
        const auto* x = As<TShortSmoothingBufferDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Smoothing Buffer Size", "2 Bit", Dec(x->SbSize), SBSizeToText(x->SbSize));
        Row(t, p, "Smoothing Buffer Leak Rate", "6 Bit", Dec(x->SbLeakRate), SBLeakRateToText(x->SbLeakRate));
        // The reserved bytes are shown as a hex run, whatever their count.
        ByteRun(t, p, "DVB Reserved", x->ReservedBytes);
        return true;
    }
    case 0x63: {
        const auto* x = As<TPartialTSDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "DVB Reserved For Future Use", "2 Bit", Dec(x->Reserved1));
        // The 22-bit rate is passed to Dec as a uint32_t.
        Row(t, p, "Peak Rate", "22 Bit", Dec(static_cast<uint32_t>(x->PeakRate)));
        Row(t, p, "DVB Reserved For Future Use", "2 Bit", Dec(x->Reserved2));
        Row(t, p, "Minimum Overall Smoothing Rate", "22 Bit", Dec(static_cast<uint32_t>(x->MinimumOverallSmoothingRate)));
        Row(t, p, "DVB Reserved For Future Use", "2 Bit", Dec(x->Reserved3));
        Row(t, p, "Maximum Overall Smoothing Buffer", "14 Bit", Dec(x->MaximumOverallSmoothingBuffer));
        return true;
    }
    case 0x65: {
        const auto* x = As<TScramblingDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Scrambling Mode", "8 Bit", Dec(x->ScramblingMode), ScramblingModeToText(x->ScramblingMode));
        return true;
    }
    case 0x6A: {
        const auto* x = As<TAC3Descriptor>(d);
        if (!x)
            return false;
        FlagRow(t, p, "Component Type Flag", x->ComponentTypeFlag, "Component Type");
        FlagRow(t, p, "BSID Flag", x->BsidFlag, "BSID");
        FlagRow(t, p, "Main ID Flag", x->MainidFlag, "Main ID");
        FlagRow(t, p, "ASVC Flag", x->AsvcFlag, "ASVC");
        Row(t, p, "Reserved", "4 Bit", Dec(x->Reserved));
        // Each optional byte is listed only when its flag is 1. AdditionalInfo is always shown as
        // a byte run, even when it is empty.
        if (x->ComponentTypeFlag == 1)
            Row(t, p, "AC-3 Component Type", "8 Bit", Hex2(x->ComponentType));
        if (x->BsidFlag == 1)
            Row(t, p, "BS ID", "8 Bit", Hex2(x->Bsid), "AC-3 Coding Version");
        if (x->MainidFlag == 1)
            Row(t, p, "Main ID", "8 Bit", Hex2(x->Mainid), "Main Audio Service");
        if (x->AsvcFlag == 1)
            Row(t, p, "ASVC", "8 Bit", Hex2(x->Asvc), "Associated Service(s)");
        ByteRun(t, p, "Additional Info", x->AdditionalInfo);
        return true;
    }
    case 0x6B: {
        const auto* x = As<TAncillaryDataDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Ancillary Data Identifier", "8 Bit", Hex2(x->AncillaryDataIdentifier),
            AncillaryDataIdToText(x->AncillaryDataIdentifier));
        return true;
    }
    case 0x6E: {
        const auto* x = As<TAnnouncementSupportDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Announcement Support Indicator", "16 Bit", Dec(x->AnnouncementSupportIndicator),
            AnnouncementSupportToText(x->AnnouncementSupportIndicator));
        TFieldNode* loop = Group(t, p, "Announcement Support Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "Announcement Support Entry");
            Row(t, n, "Announcement Type", "4 Bit", Dec(e.AnnouncementType), AnnouncementTypeToText(e.AnnouncementType));
            Row(t, n, "Reserved For Future Use", "1 Bit", Dec(e.Reserved));
            Row(t, n, "Reference Type", "3 Bit", Dec(e.ReferenceType), ReferenceTypeToText(e.ReferenceType));
            // Only reference types 1 to 3 carry the network, stream, service and component fields;
            // other types show only the three leading rows.
            if (e.ReferenceType >= 1 && e.ReferenceType <= 3) {
                Row(t, n, "Original Network ID", "16 Bit", Hex4(e.OriginalNetworkId));
                Row(t, n, "Transport Stream ID", "16 Bit", Hex4(e.TransportStreamId));
                Row(t, n, "Service ID", "16 Bit", Hex4(e.ServiceId));
                Row(t, n, "Component Tag", "8 Bit", Hex2(e.ComponentTag));
            }
        }
        return true;
    }
    case 0x70: {
        const auto* x = As<TAdaptationFieldDataDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Adaptation Field Data Identifier", "8 Bit", Hex2(x->AdaptationFieldDataIdentifier),
            AdaptationFieldDataIdToText(x->AdaptationFieldDataIdentifier));
        return true;
    }
    // Tags not decoded here return false, so AddDescriptorNodes shows the hex dump.
    default:
        return false;
    }
}

} // namespace fieldrows
