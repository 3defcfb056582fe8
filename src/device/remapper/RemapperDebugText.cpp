/*
 * Turns the remapper's state into text lines for fixed-pitch debug windows. MultiEPIDLines and
 * EntryLines give one ruled block per share or entry, naming numeric kinds, modes and conflict
 * codes through fixed tables. PIDListLines asks the remapper for one channel's pass, dropped and
 * remap lists. BankLines splits a bank's download data into its two equal blocks and prints the
 * words behind each block's head. DFormat's index specifiers such as %0:d and %1:4.4d reuse an
 * earlier argument, so one value is shown in hex and in decimal.
 */
#include "RemapperDebugText.h"

#include "CodePage.h"
#include "DVB_Utils.h"
#include "DelphiFormat.h"
#include "MultiEPID.h"
#include "RemapperClass.h"

namespace RemapperDebugText {

namespace {

const std::string kEntryRule(52, '=');
const std::string kEntryDash(52, '-');
const std::string kShareRule(42, '=');
const std::string kShareDash(42, '-');
const std::string kListEnd(36, '-');

// Values outside the table, negative or count and above, give the label with "Unknown -> ERROR"
// instead of indexing past its end. Example: Mode 3 with the six filter names gives "ftFiltered";
// Mode 6 gives the error text.
std::string Named(const char* const* names, int count, int value, const char* label)
{
    if (value >= 0 && value < count) return std::string(label) + names[value];
    return std::string(label) + "Unknown -> ERROR";
}

void PIDList(TLines& out, const char* title, const char* underline, const std::vector<uint16_t>& pids)
{
    out.emplace_back(title);
    out.emplace_back(underline);
    // The PID is printed twice from one argument. Example: PID 0x0100 at index 2 gives "002:
    // 0x0100 (0256)".
    for (size_t i = 0; i < pids.size(); ++i) out.push_back(DFormat("%3.3d: 0x%4.4x (%1:4.4d)", i, pids[i]));
    out.push_back(kListEnd);
    out.emplace_back();
}

// Words first..last (1-based) of the data behind a block's head.
void Words(TLines& out, const std::string& block, int first, int last)
{
    // The first 22 bytes of a block are skipped, and each word is two bytes, high byte first: word
    // 1 is bytes 22 and 23, word 255 is bytes 530 and 531. The loop stops at the first word whose
    // second byte lies past the end, so a short block prints fewer lines.
    constexpr size_t head = 22;
    for (int w = first; w <= last; ++w) {
        const size_t at = head + 2 * static_cast<size_t>(w - 1);
        if (at + 1 >= block.size()) break;
        const int v = (static_cast<uint8_t>(block[at]) << 8) | static_cast<uint8_t>(block[at + 1]);
        out.push_back(DFormat("%3.3d: 0x%4.4x (%1:4.4d)", w, v));
    }
}

} // namespace

TLines MultiEPIDLines(const TMultiEPID& list, bool pcr)
{
    TLines out;
    for (int i = 0; i < list.Size(); ++i) {
        const TEPIDInfo* e = list.GetItem(i);
        // A missing item is skipped, but the numbers printed stay the list indices, so they can
        // show gaps.
        if (!e) continue;
        out.push_back(kShareRule);
        out.push_back(DFormat("#%4d   ModNr: %d   Ch: %d", i, e->KeyA, e->KeyB));
        out.push_back(kShareDash);
        out.push_back(DFormat(pcr ? "PCR-PID      : 0x%4.4x" : "ElementaryPID: 0x%4.4x", e->PID));
        out.push_back(DFormat("Total        : %d", e->MaxCount));
        out.push_back(DFormat("Current      : %d", e->Count));
        // Prints the first Count values of the share, one line each; Total above is MaxCount,
        // which Current may stay below.
        for (int j = 0; j < e->Count; ++j) out.push_back(DFormat("   Service %d: 0x%4.4x", j, e->GetPID(j)));
        out.push_back(kShareRule);
        out.emplace_back();
    }
    return out;
}

TLines EntryLines(const TPIDRemapper& remapper)
{
    // Each table is indexed by the raw field value: ten kind names for 0 to 9, six mode names for
    // 0 to 5, five conflict names for 0 to 4. The counts passed to Named below must match these
    // lengths.
    static const char* const types[] = {"ptNone", "ptName",   "ptService",      "ptPMT", "ptPCR",
                                        "ptElementary", "ptEMM", "ptECM", "ptUnreferenced", "ptManu"};
    static const char* const filters[] = {"ftNone",     "ftPassed", "ftRemapped",
                                          "ftFiltered", "ftAuto",   "ftAutoSelect"};
    static const char* const checks[] = {"csErrNone", "csErrPassPass", "csErrPassMap", "csErrMapPass",
                                         "csErrMapMap"};
    TLines out;
    for (int i = 0; i < remapper.Count(); ++i) {
        const TPIDFilterData* e = remapper.Entry(i);
        if (!e) continue;
        out.push_back(kEntryRule);
        out.push_back(DFormat("#%4d   %s   ModNr: %d   Ch: %d", i, e->ModuleName, e->SlotIndex, e->Channel));
        out.push_back(kEntryDash);
        out.push_back(Named(types, 10, e->Kind, "PIDType       : "));
        out.push_back(DFormat("ServiceID     : 0x%4.4x (%0:d)", e->ServiceID));
        out.push_back(DFormat("ProviderName  : %s (%s)", e->ProviderName, Utf16ToUtf8(e->ProviderNameW)));
        out.push_back(DFormat("ServiceName   : %s (%s)", e->ServiceName, Utf16ToUtf8(e->ServiceNameW)));
        out.push_back(DFormat("ServiceType   : %d (%s)", e->ServiceType, ServiceTypeToText(e->ServiceType)));
        out.push_back(DFormat("PMTPID        : 0x%4.4x (%0:d)", e->PMTPID));
        out.push_back(DFormat("PCRPID        : 0x%4.4x (%0:d)", e->PCRPID));
        out.push_back(DFormat("MultiPCRPID   : %d", e->PCRShareCount));
        out.push_back(DFormat("EPID          : 0x%4.4x (%0:d)", e->ESPID));
        out.push_back(DFormat("MultiEPID     : %d", e->ESShareCount));
        // Only stream rows get the stream type's text; for other kinds the field is printed as a
        // number alone.
        out.push_back(e->Kind == PIDKind::Stream
                          ? DFormat("StreamType    : %d (%s)", e->StreamType, StreamTypeToText(e->StreamType))
                          : DFormat("StreamType    : %d", e->StreamType));
        out.push_back(DFormat("CASystemID    : 0x%4.4x (%0:d)", e->CASystemID));
        out.push_back(DFormat("DataRate      : %f kBit/s", e->Rate.ToDouble()));
        out.push_back(DFormat("MappedPID     : 0x%4.4x (%0:d)", e->TargetPID));
        out.push_back(DFormat("MappedProvider: %s", e->NewProviderName));
        out.push_back(DFormat("MappedName    : %s", e->NewServiceName));
        out.push_back(Named(filters, 6, e->Mode, "Filter        : "));
        out.push_back(DFormat("MainIdx       : %d", e->Parent));
        out.push_back(DFormat("SortIdx       : %d", e->Number));
        out.push_back(Named(checks, 5, e->Conflict, "CheckStatus   : "));
        out.push_back(kEntryRule);
        out.emplace_back();
    }
    return out;
}

TLines PIDListLines(TPIDRemapper& r, int slot, int ch)
{
    TLines out;
    // The pass and dropped lists are printed in the order the remapper returns them; only the
    // remap pairs are asked for sorted.
    PIDList(out, "Passed PIDs:", "------------", r.GetPassList(slot, ch, false));
    PIDList(out, "Filtered PIDs:", "--------------", r.GetDroppedList(slot, ch, false));
    out.emplace_back("Remapped PIDs:");
    out.emplace_back("--------------");
    const std::vector<TRemapPair>& pairs = r.GetRemapList(slot, ch, true);
    for (size_t i = 0; i < pairs.size(); ++i)
        out.push_back(
            DFormat("%3.3d: 0x%4.4x (%1:4.4d) -> 0x%4.4x (%2:4.4d)", i, pairs[i].Source, pairs[i].Target));
    out.push_back(kListEnd);
    out.emplace_back();
    return out;
}

TLines BankLines(int bank, const std::string& loadData)
{
    TLines out;
    const size_t size = loadData.size() / 2;
    // An odd length fails the check: 1061 bytes give size 530, and 2 × 530 = 1060 differs from
    // 1061, so nothing is printed. Empty data gives size 0 and also nothing.
    if (size == 0 || loadData.size() != 2 * size) return out;
    for (int k = 0; k < 2; ++k) {
        const std::string block = loadData.substr(static_cast<size_t>(k) * size, size);
        // Bank 1 prints streams 1 and 2, bank 2 streams 3 and 4.
        out.push_back(DFormat("Transportstream #%d:", 2 * bank - 1 + k));
        out.emplace_back(20, '=');
        Words(out, block, 1, 254);
        out.emplace_back(19, '-');
        Words(out, block, 255, 510);
        if (k == 0) out.emplace_back();
    }
    return out;
}

} // namespace RemapperDebugText
