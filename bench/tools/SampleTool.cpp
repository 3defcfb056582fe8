// qz-sample: makes a sample file for measurements and runs the whole sample process on one, so that it
// can be timed from outside (hyperfine, /usr/bin/time) beside other programs.
//
//   qz-sample make SIZE_MB OUT.tss [OUT.ts] [--source CAPTURE.ts | --fixture]
//       SIZE_MB worth of capture datagrams (and the same transport stream as a plain ".ts"), made from
//       the largest shared capture, the capture given, or our own fixture stream.
//   qz-sample report FILE.tss
//       load + analysis + per-PID statistics + table pages + decode of the five families; prints one
//       line of figures.
#include "BenchSample.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: qz-sample make SIZE_MB OUT.tss [OUT.ts] [--source CAPTURE.ts | --fixture]\n"
                         "       qz-sample report FILE.tss\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "report" && argc == 3) {
        const qzbench::TWholeReport r = qzbench::RunWholeProcess(argv[2]);
        std::printf("%s\n", qzbench::FormatReport(r).c_str());
        return r.Loaded && r.Valid ? 0 : 1;
    }
    if (cmd == "make" && argc >= 4) {
        const int sizeMB = std::atoi(argv[2]);
        std::string ts;
        std::string source = qzbench::LargestCapture();
        for (int i = 4; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--fixture") source.clear();
            else if (a == "--source" && i + 1 < argc) source = argv[++i];
            else if (ts.empty() && a.rfind("--", 0) != 0) ts = a;
            else return Usage();
        }
        if (sizeMB < 1 || sizeMB > 600) return Usage();
        if (!qzbench::MakeSampleFiles(source, sizeMB, argv[3], ts)) {
            std::fprintf(stderr, "cannot write the sample files\n");
            return 1;
        }
        std::printf("made %s from %s\n", argv[3], source.empty() ? "the fixture stream" : source.c_str());
        return 0;
    }
    return Usage();
}
