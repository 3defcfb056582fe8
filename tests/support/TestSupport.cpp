#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

int BindLoopbackUdp(int& port)
{
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

int FreeUdpPort()
{
    int port = 0;
    const int fd = BindLoopbackUdp(port);
    if (fd >= 0) ::close(fd);
    return port;
}

} // namespace qztest
