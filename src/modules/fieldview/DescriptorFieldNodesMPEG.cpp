// Field rows of the MPEG descriptors (tags 0x02 to 0x14).
#include "DVB_DescMPEG.h"
#include "DVB_DescPrivate.h"
#include "DVB_Utils.h"
#include "FieldNodeRows.h"

namespace fieldrows {

namespace {

// The meaning of a CA PID by where the descriptor sits: the name of its descriptor node's parent.
std::string CAPIDInfo(const TFieldNode* parent)
{
    // Two levels are needed because p is the descriptor node, so its parent is the loop or entry
    // the descriptor sits in. A null or top-level node yields an empty info.
    const TFieldNode* grand = parent ? parent->Parent() : nullptr;
    if (!grand)
        return {};
    // A CA descriptor listed under "Program Map Entry" or "Program Info Descriptors" gets the ECM
    // text, and one under "CA Descriptor Loop" gets the EMM text. Any other name falls through to
    // the empty string below.
    if (grand->Data.Name == "Program Info Descriptors" || grand->Data.Name == "Program Map Entry")
        return "ECM (Entitlement Control Message)";
    if (grand->Data.Name == "CA Descriptor Loop")
        return "EMM (Entitlement Management Message)";
    return {};
}

} // namespace

// Writes one row per field of descriptor d under node p, choosing the layout by d->Tag. It returns
// true once the rows are written. It returns false for a tag outside 0x02 to 0x14, or when As does
// not give the type the tag implies, and in both cases writes nothing.
bool AddMPEGDescriptorRows(TFieldTree* t, TFieldNode* p, const TBasicDescriptor* d)
{
    switch (d->Tag) {
    case 0x02: {
        const auto* x = As<TVideoStreamDescriptor>(d);
        // Each case leaves before its first Row call if the object is not of the expected type, so
        // a mismatched object never gets half a set of rows.
        if (!x)
            return false;
        Row(t, p, "Multiple Frame Rate Flag", "1 Bit", Dec(x->MultipleFrameRateFlag));
        Row(t, p, "Frame Rate Code", "4 Bit", Dec(x->FrameRateCode), FrameRateToText(x->FrameRateCode));
        Row(t, p, "MPEG 1 Only Flag", "1 Bit", Dec(x->MPEG1OnlyFlag));
        Row(t, p, "Constrained Parameter Flag", "1 Bit", Dec(x->ConstrainedParameterFlag));
        Row(t, p, "Still Picture Flag", "1 Bit", Dec(x->StillPictureFlag));
        // The second group of fields exists only when MPEG1OnlyFlag is 0. With the flag set, the
        // rows stop after the first 8 bits (1+4+1+1+1). Otherwise 16 more bits follow (8+2+1+5).
        if (x->MPEG1OnlyFlag == 0) {
            Row(t, p, "Profile and Level Indication", "8 Bit", Dec(x->ProfileAndLevelIndication));
            Row(t, p, "Chroma Format", "2 Bit", Dec(x->ChromaFormat), ChromaFormatToText(x->ChromaFormat));
            Row(t, p, "Frame Rate Extension Flag", "1 Bit", Dec(x->FrameRateExtensionFlag));
            Row(t, p, "Reserved", "5 Bit", Dec(x->Reserved));
        }
        return true;
    }
    case 0x03: {
        const auto* x = As<TAudioStreamDescriptor>(d);
        if (!x)
            return false;
        // These five rows make up one byte: 1+1+2+1+3 bits.
        Row(t, p, "Free Format Flag", "1 Bit", Dec(x->FreeFormatFlag));
        Row(t, p, "ID", "1 Bit", Dec(x->Id));
        Row(t, p, "Layer", "2 Bit", Dec(x->Layer));
        Row(t, p, "Variable Rate Audio Indication", "1 Bit", Dec(x->VariableRateAudioIndicator));
        Row(t, p, "Reserved", "3 Bit", Dec(x->Reserved));
        return true;
    }
    case 0x04: {
        const auto* x = As<THierarchyDescriptor>(d);
        if (!x)
            return false;
        // Each of the four bytes is a reserved prefix and a value: 4+4 bits, then 2+6 bits three
        // times. Reserved bits get their own rows so that the Length column accounts for all 32
        // bits.
        Row(t, p, "Reserved", "4 Bit", Dec(x->Reserved1));
        Row(t, p, "Hierarchy Type", "4 Bit", Dec(x->HierarchyType), HierarchyTypeToText(x->HierarchyType));
        Row(t, p, "Reserved", "2 Bit", Dec(x->Reserved2));
        Row(t, p, "Layer Index", "6 Bit", Dec(x->HierarchyLayerIndex));
        Row(t, p, "Reserved", "2 Bit", Dec(x->Reserved3));
        Row(t, p, "Embedded Layer Index", "6 Bit", Dec(x->HierarchyEmbeddedLayerIndex));
        Row(t, p, "Reserved", "2 Bit", Dec(x->Reserved4));
        Row(t, p, "Channel", "6 Bit", Dec(x->HierarchyChannel));
        return true;
    }
    case 0x05: {
        const auto* x = As<TRegistrationDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Format Identifier", "32 Bit", Dec(x->FormatIdentifier));
        // Everything after the 32-bit identifier is shown as one byte run, whatever its length.
        ByteRun(t, p, "Additional Identification Info", x->AdditionalIdentificationInfo);
        return true;
    }
    case 0x06: {
        const auto* x = As<TDataStreamAlignmentDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Alignment Type", "8 Bit", Dec(x->AlignmentType), AlignmentTypeToText(x->AlignmentType, 0));
        return true;
    }
    case 0x07: {
        const auto* x = As<TTargetBackgroundGridDescriptor>(d);
        if (!x)
            return false;
        // Sizes are labelled in pixels. The 4-bit aspect ratio code is shown raw, with its text in
        // the info column.
        Row(t, p, "Horizontal Size", "14 Bit", Dec(x->HorizontalSize), "Pixel");
        Row(t, p, "Vertical Size", "14 Bit", Dec(x->VerticalSize), "Pixel");
        Row(t, p, "Aspect Ratio Info", "4 Bit", Dec(x->AspectRatioInformation),
            AspectRatioToText(x->AspectRatioInformation));
        return true;
    }
    case 0x08: {
        const auto* x = As<TVideoWindowDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Horizontal Offset", "14 Bit", Dec(x->HorizontalOffset), "Pixel");
        Row(t, p, "Vertical Offset", "14 Bit", Dec(x->VerticalOffset), "Pixel");
        // The info column always carries the fixed scale text, not a meaning for the actual value.
        Row(t, p, "Window Priority", "4 Bit", Dec(x->WindowPriority), "0=Lowest 15=Highest(Always Visible)");
        return true;
    }
    case 0x09: {
        const auto* x = As<TCADescriptor>(d);
        if (!x)
            return false;
        // The system ID and the PID are both shown as four hex digits. The PID's info comes from
        // where the descriptor sits, through CAPIDInfo(p).
        Row(t, p, "CA System ID", "16 Bit", Hex4(x->CASystemId), CASystemIdToText(x->CASystemId));
        Row(t, p, "Reserved", "3 Bit", Dec(x->Reserved));
        Row(t, p, "CA PID", "13 Bit", Hex4(x->CAPID), CAPIDInfo(p));
        // The bytes after the 16+3+13 bits of fixed fields are shown as one run.
        ByteRun(t, p, "Private Data", x->PrivateDataBytes);
        return true;
    }
    case 0x0A: {
        const auto* x = As<TISO639LanguageCodeDescriptor>(d);
        if (!x)
            return false;
        // The loop node is created before iterating, so an empty entry list still shows an empty
        // "Language Code Loop". Each entry gets its own group holding its code and audio type.
        TFieldNode* loop = Group(t, p, "Language Code Loop");
        for (const auto& e : x->Entries) {
            TFieldNode* n = Group(t, loop, "Language Code Entry");
            Row(t, n, "ISO 639 Language Code", "24 Bit", Hex6(e.LanguageCode), LanguageCodeToText(e.LanguageCode));
            Row(t, n, "Audio Type", "8 Bit", Dec(e.AudioType), AudioTypeToText(e.AudioType));
        }
        return true;
    }
    case 0x0B: {
        const auto* x = As<TSystemClockDescriptor>(d);
        if (!x)
            return false;
        // The rows total two bytes: 1+1+6 bits, then 3+5 bits.
        Row(t, p, "External Clock Reference Indicator", "1 Bit", Dec(x->ExternalClockReferenceIndicator));
        Row(t, p, "Reserved", "1 Bit", Dec(x->Reserved1));
        Row(t, p, "Clock Accuracy Integer", "6 Bit", Dec(x->ClockAccuracyInteger));
        Row(t, p, "Clock Accuracy Exponent", "3 Bit", Dec(x->ClockAccuracyExponent));
        Row(t, p, "Reserved", "5 Bit", Dec(x->Reserved2));
        return true;
    }
    case 0x0C: {
        const auto* x = As<TMultiplexBufferUtilizationDescriptor>(d);
        if (!x)
            return false;
        // Both bounds are shown raw in decimal, whatever the Bound Valid Flag says.
        Row(t, p, "Bound Valid Flag", "1 Bit", Dec(x->BoundValidFlag));
        Row(t, p, "LTW Offset Lower Bound", "15 Bit", Dec(x->LTWOffsetLowerBound));
        Row(t, p, "Reserved", "1 Bit", Dec(x->Reserved));
        Row(t, p, "LTW Offset Upper Bound", "15 Bit", Dec(x->LTWOffsetUpperBound));
        return true;
    }
    case 0x0D: {
        const auto* x = As<TCopyrightDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Copyright Identifier", "32 Bit", Hex8(x->CopyrightIdentifier));
        ByteRun(t, p, "Additional Copyright Info", x->AdditionalCopyrightInfo);
        return true;
    }
    case 0x0E: {
        const auto* x = As<TMaximumBitrateDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Reserved", "2 Bit", Dec(x->Reserved));
        // The 22-bit field is shown as its raw value, with no scaling to a unit.
        Row(t, p, "Maximum Bitrate", "22 Bit", Dec(static_cast<uint32_t>(x->MaximumBitrate)));
        return true;
    }
    case 0x0F: {
        const auto* x = As<TPrivDataIndDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Indicator", "32 Bit", Hex8(x->PrivateDataIndicator));
        return true;
    }
    case 0x10: {
        const auto* x = As<TSmoothingBufferDescriptor>(d);
        if (!x)
            return false;
        // These are two 3-byte groups, each a 2-bit reserved prefix followed by a 22-bit value
        // shown raw.
        Row(t, p, "Reserved", "2 Bit", Dec(x->Reserved1));
        Row(t, p, "SB Leak Rate", "22 Bit", Dec(static_cast<uint32_t>(x->SbLeakRate)));
        Row(t, p, "Reserved", "2 Bit", Dec(x->Reserved2));
        Row(t, p, "SB Size", "22 Bit", Dec(static_cast<uint32_t>(x->SbSize)));
        return true;
    }
    case 0x11: {
        const auto* x = As<TSystemTargetDecoderDescriptor>(d);
        if (!x)
            return false;
        // The whole descriptor is one byte: 7 reserved bits and the flag.
        Row(t, p, "Reserved", "7 Bit", Dec(x->Reserved));
        Row(t, p, "Leak Valid Flag", "1 Bit", Dec(x->LeakValidFlag));
        return true;
    }
    case 0x12: {
        const auto* x = As<TIBPDescriptor>(d);
        if (!x)
            return false;
        // The three fields fill 16 bits: 1+1+14.
        Row(t, p, "Closed GOP Flag", "1 Bit", Dec(x->ClosedGOPFlag));
        Row(t, p, "Identical GOP Flag", "1 Bit", Dec(x->IdenticalGOPFlag));
        Row(t, p, "Maximum GOP Length", "14 Bit", Dec(x->MaxGOPLength));
        return true;
    }
    case 0x13: {
        const auto* x = As<TCarouselIdentifierDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Carousel ID", "32 Bit", Hex8(x->CarouselId));
        Row(t, p, "Format ID", "8 Bit", Hex2(x->FormatId), FormatIdToText(x->FormatId));
        // Only FormatId 1 adds the "Format Specifier" group; other values go straight to the
        // private data. Inside the group, "Object Key Data" appears only when ObjectKeyLength is
        // non-zero, so a zero length leaves just the length row.
        if (x->FormatId == 1) {
            const TFormatSpecifier& f = x->FormatSpecifier;
            TFieldNode* g = Group(t, p, "Format Specifier");
            Row(t, g, "Module Version", "8 Bit", Dec(f.ModuleVersion));
            Row(t, g, "Module ID", "16 Bit", Hex4(f.ModuleId));
            Row(t, g, "Block Size", "16 Bit", Dec(f.BlockSize));
            Row(t, g, "Module Size", "32 Bit", Dec(f.ModuleSize));
            Row(t, g, "Compression Method", "8 Bit", Dec(f.CompressionMethod));
            Row(t, g, "Original Size", "32 Bit", Dec(f.OriginalSize));
            Row(t, g, "Time Out", "8 Bit", Dec(f.TimeOut), "Seconds");
            Row(t, g, "Object Key Length", "8 Bit", Dec(f.ObjectKeyLength));
            if (f.ObjectKeyLength != 0)
                ByteRun(t, g, "Object Key Data", f.ObjectKeyData);
        }
        // Private data is written at the descriptor level after the optional group, for every
        // format id.
        ByteRun(t, p, "Private Data", x->PrivateDataBytes);
        return true;
    }
    case 0x14: {
        const auto* x = As<TAssociationTagDescriptor>(d);
        if (!x)
            return false;
        const TSelector& s = x->Selector;
        Row(t, p, "Association Tag", "16 Bit", Hex4(x->AssociationTag));
        Row(t, p, "Use", "16 Bit", Hex4(x->Use), AssociationTagUseToText(x->Use));
        // This picks the info for the length row. Use 0 gives "DSI Selector" and Use 1 gives "No
        // Selector Present". Any other Use gives "Selector Data Present" when the length is above
        // 0, or empty text otherwise. For example, Use 2 with length 4 gives the third text, and
        // Use 2 with length 0 gives empty text.
        const char* info = x->Use == 0                 ? "DSI Selector"
                           : x->Use == 1               ? "No Selector Present"
                           : s.SelectorByteLength > 0 ? "Selector Data Present"
                                                       : "";
        Row(t, p, "Selector Length", "8 Bit", Dec(s.SelectorByteLength), info);
        // Use 0 shows the selector as two parsed 32-bit fields whatever the length says. Any other
        // Use except 1 shows raw bytes in a "Selector" group, and only when the length is above 0.
        // So Use 1, or a zero length with any Use other than 0, adds no "Selector" group.
        if (x->Use == 0) {
            TFieldNode* g = Group(t, p, "Selector");
            Row(t, g, "Transaction ID", "32 Bit", Hex8(s.TransactionId));
            Row(t, g, "Time Out", "32 Bit", Hex8(s.Timeout));
        } else if (x->Use != 1 && s.SelectorByteLength > 0) {
            ByteRun(t, Group(t, p, "Selector"), "Selector Data", s.SelectorBytes);
        }
        // Private data follows for every Use value.
        ByteRun(t, p, "Private Data", x->PrivateDataBytes);
        return true;
    }
    // A tag this switch does not know is reported as unhandled, with no rows written.
    default:
        return false;
    }
}

} // namespace fieldrows
