#pragma once
// The lines of the three remapper debug windows: the shared PIDs of the module channels, every remap
// entry field by field, and the PID lists and filter download data of the output streams. Plain text
// for a fixed-pitch view; no Qt.
#include <string>
#include <vector>

class TMultiEPID;
class TPIDRemapper;
class TQZRemux;

namespace RemapperDebugText {

using TLines = std::vector<std::string>;

// The shared elementary PIDs (pcr false) or the shared PCR PIDs (pcr true) of a share list.
TLines MultiEPIDLines(const TMultiEPID& list, bool pcr);
// Every remap entry, field by field.
TLines EntryLines(const TPIDRemapper& remapper);
// Passed, dropped and remapped PIDs of the module channel that feeds output stream ts (1..8); nothing
// when no module channel feeds it.
TLines PIDListLines(TQZRemux& remux, int ts);
// The two filter download blocks of bank (1..the model's FilterStreams()) as words; nothing when the
// model has no such bank.
TLines BankLines(TQZRemux& remux, int bank);

} // namespace RemapperDebugText
