// Field rows of the delivery-system, frequency-list and cell descriptors, with the physical
// quantities computed from the coded fields.
#include "DVB_DescDVB2.h"
#include "DVB_DescDVB3.h"
#include "DVB_DescNetwork.h"
#include "DVB_Utils.h"
#include "FieldNodeRows.h"

namespace fieldrows {

namespace {

// The degree sign as UTF-8 bytes, appended after every angle text built in this file.
const char* const Degree = "\xC2\xB0";

// BCD digits of a field: its value text without "0x" as a decimal number.
double Bcd8(uint32_t v) { return BcdNumber(Hex8(v)); }
// Bcd7 prints seven hex digits to match the 28-bit symbol-rate field, while Bcd8 and Bcd4 print
// eight and four. Under the decimal reading stated above, 0x0275000 gives 275000.
double Bcd7(uint32_t v) { return BcdNumber(DFormat("0x%7.7x", v)); }
double Bcd4(uint32_t v) { return BcdNumber(Hex4(v)); }

// Eight BCD digits with five after the decimal point, in GHz. For example, 0x01175000 read as
// 1175000 gives 1175000 / 100000 = "11.75000 GHz".
std::string SatelliteGHz(uint32_t frequency) { return DFormat("%.5f GHz", Bcd8(frequency) / 100000.0); }
// Eight BCD digits with four after the decimal point, in MHz. For example, 0x03120000 read as
// 3120000 gives "312.0000 MHz".
std::string CableMHz(uint32_t frequency) { return DFormat("%.4f MHz", Bcd8(frequency) / 10000.0); }
// A binary frequency in 10 Hz units.
std::string TenHertzMHz(uint32_t frequency) { return DFormat("%.6f MHz", frequency / 100000.0); }
// Seven BCD digits with four decimals, in MSym/s. For example, 0x0275000 gives 275000 / 10000 =
// "27.5000 MSym/s".
std::string SymbolRate(uint32_t rate) { return DFormat("%.4f MSym/s", Bcd7(rate) / 10000.0); }

// The word is read as a signed 16-bit value so that ±32768 maps to ±90°. For example, 0x4000
// (16384) gives "45.00° (North)" and 0xC000 (-16384) gives "-45.00° (South)". Zero counts as
// North.
std::string Latitude(uint16_t word)
{
    const double deg = static_cast<int16_t>(word) * 90.0 / 32768.0;
    return DFormat("%2.2f", deg) + Degree + (deg >= 0 ? " (North)" : " (South)");
}

// Same scaling with ±180°. For example, 0x8000 (-32768) gives "-180.00° (West)" and 0x2000 gives
// "45.00° (East)".
std::string Longitude(uint16_t word)
{
    const double deg = static_cast<int16_t>(word) * 180.0 / 32768.0;
    return DFormat("%2.2f", deg) + Degree + (deg >= 0 ? " (East)" : " (West)");
}

// Unsigned, on the same scale as the position it extends. A 12-bit extent of 4095 with a range of
// 90 gives 4095 * 90 / 32768, about 11.25°.
std::string Extent(uint16_t v, double range) { return DFormat("%2.2f", v * range / 32768.0) + Degree; }

} // namespace

// Each case checks the object's class with As<>. A null result returns false, which makes
// AddDescriptorNodes show the hex dump instead. Tags 0x43, 0x44, 0x5A, 0x79, 0x62, 0x6C and 0x6D
// are handled; default returns false.
bool AddDeliveryDescriptorRows(TFieldTree* t, TFieldNode* p, const TBasicDescriptor* d)
{
    switch (d->Tag) {
    case 0x43: {
        const auto* x = As<TSatDelivSysDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Frequency", "32 Bit", Hex8(x->Frequency), SatelliteGHz(x->Frequency));
        // Four BCD digits in tenths of a degree. For example, 0x0192 read as 192 gives "19.2°";
        // the direction comes from the West/East row that follows.
        Row(t, p, "Orbital Position", "16 Bit", Hex4(x->OrbitalPosition),
            DFormat("%.1f", Bcd4(x->OrbitalPosition) / 10.0) + Degree);
        Row(t, p, "West/East Flag", "1 Bit", Dec(x->WestEastFlag), WestEastFlagToText(x->WestEastFlag));
        Row(t, p, "Polarisation", "2 Bit", Dec(x->Polarization), PolarizationToText(x->Polarization));
        Row(t, p, "Roll-Off", "2 Bit", Dec(x->RollOff), RollOffToText(x->RollOff));
        Row(t, p, "Modulation System", "1 Bit", Dec(x->ModulationSystem), ModulationSystemToText(x->ModulationSystem));
        Row(t, p, "Modulation Type", "2 Bit", Dec(x->ModulationType), S2ModulationTypeToText(x->ModulationType));
        // The 28-bit rate is printed as seven hex digits, the same text that Bcd7 decodes for the
        // info column.
        Row(t, p, "Symbol Rate", "28 Bit", DFormat("0x%7.7x", x->SymbolRate), SymbolRate(x->SymbolRate));
        Row(t, p, "FEC Inner", "4 Bit", Dec(x->FECInner), FECInnerToText(x->FECInner));
        return true;
    }
    case 0x44: {
        const auto* x = As<TCableDelivSysDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Frequency", "32 Bit", Hex8(x->Frequency), CableMHz(x->Frequency));
        Row(t, p, "Reserved For Future Use", "12 Bit", Dec(x->Reserved));
        Row(t, p, "FEC Outer", "4 Bit", Dec(x->FECOuter), FECOuterToText(x->FECOuter));
        Row(t, p, "Modulation", "8 Bit", Dec(x->Modulation), CableModulationToText(x->Modulation));
        Row(t, p, "Symbol Rate", "28 Bit", DFormat("0x%7.7x", x->SymbolRate), SymbolRate(x->SymbolRate));
        Row(t, p, "FEC Inner", "4 Bit", Dec(x->FECInner), FECInnerToText(x->FECInner));
        return true;
    }
    case 0x5A: {
        const auto* x = As<TTerrestDelivSysDescriptor>(d);
        if (!x)
            return false;
        // Binary, not BCD, counted in 10 Hz steps. For example, 47400000 gives 47400000 / 100000 =
        // "474.000000 MHz".
        Row(t, p, "Centre Frequency", "32 Bit", Hex8(x->CentreFrequency), TenHertzMHz(x->CentreFrequency));
        Row(t, p, "Bandwidth", "3 Bit", Dec(x->Bandwidth), BandwidthToText(x->Bandwidth));
        Row(t, p, "Priority", "1 Bit", Dec(x->Priority), PriorityToText(x->Priority));
        Row(t, p, "Time Slicing Indicator", "1 Bit", Dec(x->TimeSlicingIndicator));
        Row(t, p, "MPE-FEC Indicator", "1 Bit", Dec(x->MpeFecIndicator));
        Row(t, p, "Reserved For Future Use", "2 Bit", Dec(x->Reserved1));
        Row(t, p, "Constellation", "2 Bit", Dec(x->Constellation), ConstellationToText(x->Constellation));
        Row(t, p, "Hierarchy Information", "3 Bit", Dec(x->HierarchyInformation),
            HierarchyInfoToText(x->HierarchyInformation));
        Row(t, p, "Code Rate HP Stream", "3 Bit", Dec(x->CodeRateHP), CodeRateToText(x->CodeRateHP));
        Row(t, p, "Code Rate LP Stream", "3 Bit", Dec(x->CodeRateLP), CodeRateToText(x->CodeRateLP));
        Row(t, p, "Guard Interval", "2 Bit", Dec(x->GuardInterval), GuardIntervalToText(x->GuardInterval));
        Row(t, p, "Transmission Mode", "2 Bit", Dec(x->TransmissionMode), TransmissionModeToText(x->TransmissionMode));
        Row(t, p, "Other Frequency Flag", "1 Bit", Dec(x->OtherFrequencyFlag),
            x->OtherFrequencyFlag == 0 ? "No Other Frequency In Use" : "One Or More Other Frequency In Use");
        Row(t, p, "Reserved For Future Use", "32 Bit", Dec(x->Reserved2));
        return true;
    }
    case 0x79: {
        const auto* x = As<TS2SatDelivSysDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Scrambling Sequence Selector", "1 Bit", Dec(x->ScramblingSequenceSelector));
        Row(t, p, "Multiple Input Stream Flag", "1 Bit", Dec(x->MultipleInputStreamFlag));
        Row(t, p, "Backward Compatibility Indicator", "1 Bit", Dec(x->BackwardsCompatibilityIndicator));
        Row(t, p, "Reserved For Future Use", "5 Bit", Dec(x->Reserved1));
        // The reserved bits and the scrambling index are listed only when the selector is 1.
        // Likewise, the input stream identifier appears only when the multiple-input flag is 1, so
        // only the fields the flags announce are shown.
        if (x->ScramblingSequenceSelector == 1) {
            Row(t, p, "Reserved", "6 Bit", Dec(x->Reserved2));
            Row(t, p, "Scrambling Sequence Index", "18 Bit", Hex6(static_cast<uint32_t>(x->ScramblingSequenceIndex)));
        }
        if (x->MultipleInputStreamFlag == 1)
            Row(t, p, "Input Stream Identifier", "8 Bit", Dec(x->InputStreamIdentifier));
        return true;
    }
    case 0x62: {
        const auto* x = As<TFreqListDescriptor>(d);
        if (!x)
            return false;
        Row(t, p, "Reserved For Future Use", "6 Bit", Dec(x->Reserved));
        Row(t, p, "Coding Type", "2 Bit", Dec(x->CodingType), CodingTypeToText(x->CodingType));
        TFieldNode* loop = Group(t, p, "Frequency List Loop");
        for (uint32_t f : x->Frequencies) {
            // Satellite and cable lists carry BCD digits like their delivery descriptors; the
            // terrestrial list (and an undefined coding) counts 10 Hz.
            const std::string info = x->CodingType == 1   ? SatelliteGHz(f)
                                     : x->CodingType == 2 ? CableMHz(f)
                                                          : TenHertzMHz(f);
            // The value column shows the raw word in decimal, while the info column applies the
            // unit chosen by CodingType.
            Row(t, Group(t, loop, "Frequency List Entry"), "Centre Frequency", "32 Bit", Dec(f), info);
        }
        return true;
    }
    case 0x6C: {
        const auto* x = As<TCellListDescriptor>(d);
        if (!x)
            return false;
        // Nested loops: each cell gets a group holding its own subcell loop, and every entry nests
        // one level deeper.
        TFieldNode* loop = Group(t, p, "Cell List Loop");
        for (const auto& c : x->Entries) {
            TFieldNode* e = Group(t, loop, "Cell List Entry");
            Row(t, e, "Cell ID", "16 Bit", Dec(c.CellId));
            Row(t, e, "Cell Latitude", "16 Bit", Dec(c.CellLatitude), Latitude(c.CellLatitude));
            Row(t, e, "Cell Longitude", "16 Bit", Dec(c.CellLongitude), Longitude(c.CellLongitude));
            // Latitude extents scale with 90 and longitude extents with 180, the same ranges that
            // Latitude and Longitude use.
            Row(t, e, "Cell Extend Of Latitude", "12 Bit", Dec(c.CellExtentOfLatitude), Extent(c.CellExtentOfLatitude, 90));
            Row(t, e, "Cell Extend Of Longitude", "12 Bit", Dec(c.CellExtentOfLongitude),
                Extent(c.CellExtentOfLongitude, 180));
            Row(t, e, "Subcell Info Loop Length", "8 Bit", Dec(c.SubcellInfoLoopLength));
            TFieldNode* sub = Group(t, e, "Subcell Info Loop");
            for (const auto& s : c.Subcells) {
                TFieldNode* n = Group(t, sub, "Subcell Info Entry");
                Row(t, n, "Cell ID Extension", "8 Bit", Dec(s.CellIdExtension));
                Row(t, n, "Subcell Latitude", "16 Bit", Dec(s.SubcellLatitude), Latitude(s.SubcellLatitude));
                Row(t, n, "Subcell Longitude", "16 Bit", Dec(s.SubcellLongitude), Longitude(s.SubcellLongitude));
                Row(t, n, "Subcell Extend Of Latitude", "12 Bit", Dec(s.SubcellExtentOfLatitude),
                    Extent(s.SubcellExtentOfLatitude, 90));
                Row(t, n, "Subcell Extend Of Longitude", "12 Bit", Dec(s.SubcellExtentOfLongitude),
                    Extent(s.SubcellExtentOfLongitude, 180));
            }
        }
        return true;
    }
    case 0x6D: {
        const auto* x = As<TCellFreqLinkDescriptor>(d);
        if (!x)
            return false;
        // Each cell lists one binary frequency, and each of its subcells one transposer frequency,
        // both shown through TenHertzMHz.
        TFieldNode* loop = Group(t, p, "Cell Loop");
        for (const auto& c : x->Entries) {
            TFieldNode* e = Group(t, loop, "Cell Entry");
            Row(t, e, "Cell ID", "16 Bit", Dec(c.CellId));
            // Binary, in 10 Hz units (not BCD).
            Row(t, e, "Frequency", "32 Bit", Hex8(c.Frequency), TenHertzMHz(c.Frequency));
            Row(t, e, "Subcell Info Loop Length", "8 Bit", Dec(c.SubcellInfoLoopLength));
            TFieldNode* sub = Group(t, e, "Subcell Info Loop");
            for (const auto& s : c.Subcells) {
                TFieldNode* n = Group(t, sub, "Subcell Info Entry");
                Row(t, n, "Cell ID Extension", "8 Bit", Dec(s.CellIdExtension));
                Row(t, n, "Transposer Frequency", "32 Bit", Hex8(s.TransposerFrequency),
                    TenHertzMHz(s.TransposerFrequency));
            }
        }
        return true;
    }
    // Tags this function does not decode return false, so the caller falls back to the hex dump.
    default:
        return false;
    }
}

} // namespace fieldrows
