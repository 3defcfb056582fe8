#pragma once
#include <cstdint>
#include <string>

// Size of a file in bytes; -1 when no file matches.
int64_t FileSizeByName(const std::string& fileName);
