#pragma once
// The lines of the three remapper debug windows: the shared PIDs of the module channels, every remap
// entry field by field, and the PID lists and filter download data of the output streams. Plain text
// for a fixed-pitch view; no Qt.
#include <string>
#include <vector>

class TMultiEPID;
class TPIDRemapper;

namespace RemapperDebugText {

using TLines = std::vector<std::string>;

// The shared elementary PIDs (pcr false) or the shared PCR PIDs (pcr true) of a share list.
TLines MultiEPIDLines(const TMultiEPID& list, bool pcr);
// Every remap entry, field by field.
TLines EntryLines(const TPIDRemapper& remapper);
// Passed, dropped and remapped PIDs of module channel ch of slot (the channel that feeds the output
// stream the window asks for).
TLines PIDListLines(TPIDRemapper& remapper, int slot, int ch);
// The two filter download blocks of bank as words: loadData is the bank's download data, both blocks
// one after the other (the model's BuildTSLoadData); nothing when it is empty or not two equal blocks.
TLines BankLines(int bank, const std::string& loadData);

} // namespace RemapperDebugText
