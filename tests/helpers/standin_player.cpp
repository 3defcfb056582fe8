// A stand-in for the external player in tests: writes its arguments (one a line) to <log>.args,
// appends every line it reads on standard input to <log>.stdin, ignores "quit" and SIGTERM, and
// ends only by SIGKILL or after 60 s. It reports a video output of 720x576 at its start. <log> comes from the environment variable QZ_STANDIN_LOG.
// With QZ_STANDIN_OUTPUT set it writes that text instead (in one write) and ends at once with exit code 0,
// as a player does that fails to open its stream.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::signal(SIGTERM, SIG_IGN);
    const char* log = std::getenv("QZ_STANDIN_LOG");
    if (!log) return 3;
    const std::string base = log;
    if (FILE* f = std::fopen((base + ".args").c_str(), "w")) {
        for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
        std::fclose(f);
    }
    if (const char* out = std::getenv("QZ_STANDIN_OUTPUT")) {
        const std::string text = out;
        if (::write(1, text.data(), text.size()) < 0) return 4;
        return 0;
    }
    std::printf("Stand-in player\nVO: [null] 720x576 => 720x576 Planar YV12\n");
    std::fflush(stdout);
    const time_t end = std::time(nullptr) + 60;
    std::string line;
    char c = 0;
    while (std::time(nullptr) < end) {
        const ssize_t n = ::read(0, &c, 1);
        if (n <= 0) {
            ::usleep(50000);
            continue;
        }
        line += c;
        if (c == '\n') {
            if (FILE* f = std::fopen((base + ".stdin").c_str(), "a")) {
                std::fputs(line.c_str(), f);
                std::fclose(f);
            }
            line.clear();
        }
    }
    return 0;
}
