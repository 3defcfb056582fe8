// qz-emulator: the device emulator as a program, for running DE-Rozer without the hardware.
//   qz-emulator [--address 127.0.0.2] [--port 56789] [--model N] [--serial N] [--firmware MAJOR.MINOR]
//               [--ts FILE.ts] [--ts-rate BITS_PER_SECOND] [--matrix HEX18] [--inputs T1,T2,T3,T4,T5,T6]
//               [--output TYPE] [--ci-pids PID,PID,...]
// With --ts, a start of the TS output streams FILE.ts (repeated) as capture datagrams. --matrix gives the
// base unit's mux control and switch bytes (register 0x022) as 18 hex digits; all zero routes nothing to
// the output, which the program reports when it connects.
// With --inputs, the six input slots hold these module types ("-" for an empty slot), e.g.
// --inputs DVB-S,DVB-2S,DVB-S2,DVB-T,DVB-C,DVB-IP; the receiver types answer by their register models.
// With --output, the output slot holds this module type (QAM or QAM-2; "-" for none).
// With --ci-pids, the common-interface module of CI slot 1 answers this PID filter list (entries 1..48 in
// order, decimal or 0x-hex, 0 for an empty entry; the entries not given are empty), e.g. --ci-pids 0,0x100.
// Only loopback addresses are accepted. It presents a model 6481 with a few modules in its table. Stops on SIGINT or SIGTERM.
#include "DeviceEmulator.h"
#include "EmulatorModules.h"
#include "EmulatorStreamer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

bool ParseNumber(const char* text, long lo, long hi, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= lo && value <= hi;
}

int Usage()
{
    std::fprintf(stderr, "usage: qz-emulator [--address 127.x.y.z] [--port N] [--model N] [--serial N] "
                         "[--firmware MAJOR.MINOR] [--ts FILE.ts] [--ts-rate BITS_PER_SECOND] [--matrix HEX18] "
                         "[--inputs T1,T2,T3,T4,T5,T6] [--output TYPE] [--ci-pids PID,PID,...]\n");
    return 2;
}

// "DVB-S,-,DVB-T,..." -> six type strings ("" for "-"); false unless there are six of at most 8 characters.
bool ParseInputs(const std::string& text, std::vector<std::string>& types)
{
    types.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        std::string t = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (t.empty() || t.size() > 8) return false;
        types.push_back(t == "-" ? std::string() : t);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return types.size() == 6;
}

// "0,0x100,..." -> the 96 bytes of the CI PID filter registers 0x1900..0x1903 (big-endian PIDs, zero
// padded); false for more than 48 entries or a PID beyond 0x1FFF.
bool ParseCIPids(const std::string& text, std::string& bytes)
{
    bytes.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string t = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(t.c_str(), &end, 0);
        if (t.empty() || errno != 0 || *end != '\0' || pid < 0 || pid > 0x1FFF || bytes.size() >= 96) return false;
        bytes += static_cast<char>(pid >> 8);
        bytes += static_cast<char>(pid & 0xFF);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    bytes.resize(96, '\0');
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string address = "127.0.0.2";
    long port = 56789;
    TEmulatedDevice device;
    device.Model = 6481; // a QZ-2 with a few modules, unless told otherwise
    std::string tsFile;
    long tsRate = 20000000;
    std::optional<std::array<uint8_t, 9>> matrix; // else the demo device's
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    std::string ciPids; // the 96 bytes of the CI PID filter, else the demo CAM's
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        long n = 0;
        if (arg == "--address") {
            address = value;
        } else if (arg == "--port") {
            if (!ParseNumber(value, 0, 65535, port)) return Usage();
        } else if (arg == "--model") {
            if (!ParseNumber(value, 0, 65535, n)) return Usage();
            device.Model = static_cast<uint16_t>(n);
        } else if (arg == "--serial") {
            if (!ParseNumber(value, 0, 65535, n)) return Usage();
            device.Serial = static_cast<uint16_t>(n);
        } else if (arg == "--firmware") {
            unsigned major = 0, minor = 0;
            if (std::sscanf(value, "%u.%u", &major, &minor) != 2 || major > 255 || minor > 255) return Usage();
            device.FirmwareMajor = static_cast<uint8_t>(major);
            device.FirmwareMinor = static_cast<uint8_t>(minor);
        } else if (arg == "--ts") {
            tsFile = value;
        } else if (arg == "--ts-rate") {
            if (!ParseNumber(value, 100000, 1000000000, tsRate)) return Usage();
        } else if (arg == "--matrix") {
            matrix.emplace();
            if (!EmulatorModules::ParseMatrix(value, *matrix)) return Usage();
        } else if (arg == "--inputs") {
            if (!ParseInputs(value, inputs)) return Usage();
        } else if (arg == "--output") {
            output = std::string(value) == "-" ? std::string() : std::string(value);
        } else if (arg == "--ci-pids") {
            if (!ParseCIPids(value, ciPids)) return Usage();
        } else {
            return Usage();
        }
    }
    EmulatorStreamer streamer;
    if (!tsFile.empty() && !streamer.SetSourceFile(EmulatorStreamer::AnySelection, tsFile)) {
        std::fprintf(stderr, "qz-emulator: cannot read %s\n", tsFile.c_str());
        return 1;
    }
    streamer.SetRate(static_cast<double>(tsRate));

    DeviceEmulator emulator;
    emulator.SetState(device);
    EmulatorModules modules;
    EmulatorModules::FillDemoDevice(modules);
    if (matrix) modules.SetMatrix(*matrix);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const int slot = static_cast<int>(i) + 1;
        if (inputs[i].empty()) modules.RemoveModule(1, slot);
        else modules.SetModule(1, slot, EmulatorModules::DemoModule(inputs[i], 10203, 20000, 30000 + slot));
    }
    if (output && output->empty()) modules.RemoveModule(3, 1);
    else if (output) modules.SetModule(3, 1, EmulatorModules::DemoModule(*output, 30002, 30000, 30021));
    for (int i = 0; !ciPids.empty() && i < 4; ++i)
        modules.SetRegister(2, 1, 1, 0x1900 + i, ciPids.substr(static_cast<size_t>(24 * i), 24));
    modules.AttachTo(emulator);
    if (!tsFile.empty()) AttachStreamer(emulator, streamer);
    std::string error;
    if (!emulator.Start(address, static_cast<uint16_t>(port), &error)) {
        std::fprintf(stderr, "qz-emulator: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("qz-emulator: model %u serial %u on %s:%u\n", device.Model, device.Serial, address.c_str(),
                emulator.Port());
    std::fflush(stdout);
    while (!g_stop) ::usleep(100 * 1000);
    emulator.Stop();
    streamer.Stop();
    return 0;
}
