#pragma once
// The tree control's binary layout inside configuration files, written and read without any widget:
// a 6-character UTF-16LE magic (version character 2), a u32 top-level node count, then per node a chunk
// {i32 id 1, i32 size} holding the base chunk {i32 id 2, i32 size} (child count, height, state bits,
// alignment, check state, check type, reserved), an optional user chunk {i32 id 4, i32 n} and the
// children. Unknown chunks are skipped by size; every size is bounded by its enclosing chunk and the
// stream end, depth and node counts are capped. No Qt.
#include <cstdint>
#include <string>
#include <vector>

class TStream;

namespace TreeStream {
struct TNodeIO {
    uint8_t Check = 0;
    std::string User;
    std::vector<TNodeIO> Children;
};
bool Write(TStream* stream, const std::vector<TNodeIO>& roots);
// Reads a whole tree stream; false (and `roots` untouched) on any damage.
bool Read(TStream* stream, std::vector<TNodeIO>& roots);
} // namespace TreeStream
