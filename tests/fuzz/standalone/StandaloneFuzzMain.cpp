// Driver for fuzz targets when no libFuzzer is at hand: replays the files named on the command line,
// or with "--smoke N" feeds N pseudo-random inputs (fixed seed, so a failure repeats).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--smoke") == 0) {
        const long runs = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 1000;
        std::mt19937 rng(1);
        std::vector<uint8_t> buf;
        for (long i = 0; i < runs; ++i) {
            const size_t len = rng() % (i % 10 == 0 ? 8192 : 600);
            buf.resize(len);
            for (auto& b : buf) b = static_cast<uint8_t>(rng());
            // Every few inputs start like a transport-stream packet so the parsers get past the sync.
            if (len > 0 && i % 3 == 0) buf[0] = 0x47;
            LLVMFuzzerTestOneInput(buf.data(), buf.size());
        }
        std::printf("smoke: %ld inputs\n", runs);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream f(argv[i], std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    return 0;
}
