#include "NAVO_FileLib.h"

#include <sys/stat.h>

int64_t FileSizeByName(const std::string& fileName)
{
    if (fileName.empty()) return -1;
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return -1;
    // A directory entry that is no regular file (a folder, a device) has no data size of its own.
    if (!S_ISREG(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}
