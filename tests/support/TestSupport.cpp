#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qztest {

std::string TsDataDir()
{
    std::filesystem::path p = std::filesystem::path(QZ_TESTDATA_DIR) / "ts";
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec))
        return p.string();
    return {};
}

std::string MakeTempDir()
{
    char tmpl[] = "/tmp/qztest-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? std::string(d) : std::string("/tmp");
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

} // namespace qztest
