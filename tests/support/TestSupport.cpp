/*
 * Implements the shared test helpers: locating the capture folder, making temporary folders,
 * reading whole files, binding loopback UDP sockets, and running an external program while
 * capturing its standard output.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <arpa/inet.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Passed to posix_spawnp so the child inherits this process's environment, PATH included.
extern char** environ;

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
    // When mkdtemp fails the shared /tmp itself is returned, not a fresh folder.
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
    // Set first so every failure path leaves port at 0.
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Port 0 in the zeroed address lets bind pick a free port, which getsockname then reads back.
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
    // The socket is closed before returning, so the port is only known free at that moment.
    if (fd >= 0) ::close(fd);
    return port;
}

bool RunProgram(const std::vector<std::string>& args, std::string& out)
{
    out.clear();
    if (args.empty()) return false;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace qztest
