#pragma once
// Helpers shared by the tests.
#include <string>
#include <vector>

namespace qztest {

// Folder of the shared real broadcast captures ("<...>/testdata/ts"), or "" when it is absent.
std::string TsDataDir();

// A fresh empty temporary folder, removed by the caller (or left in /tmp).
std::string MakeTempDir();

// Whole file as bytes ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);

// A UDP socket bound to 127.0.0.1 on a port the system picks; the port is stored in port. Returns
// the socket (closed by the caller), or -1 with port 0 when it cannot be had.
int BindLoopbackUdp(int& port);

// A UDP port that is free on 127.0.0.1 right now (0 when none can be had).
int FreeUdpPort();

// Runs a program found on PATH with an argument list (no shell); its standard output in out (standard
// error dropped). False when it cannot be started or does not exit with 0.
bool RunProgram(const std::vector<std::string>& args, std::string& out);

} // namespace qztest

// Skips the current test with a reason when the shared captures are not there.
#define QZ_REQUIRE_TS_DATA(dir)                                                                     \
    std::string dir = qztest::TsDataDir();                                                          \
    if (dir.empty()) GTEST_SKIP() << "shared test captures not found (testdata/ts beside the work tree)"
