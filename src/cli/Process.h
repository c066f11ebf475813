// What main() settles with the system before the command line runs: how the
// standard streams carry bytes and what a write past a limit does. One source
// per system (ProcessPosix.cpp, ProcessWin.cpp), chosen by CMake.
#pragma once

namespace cfgcodec {

// The C runtime's descriptor of standard output, which the text stream (check's
// verdicts, help, version) writes to on every system.
inline constexpr int kStandardOutputDescriptor = 1;

// Makes the standard streams carry bytes unchanged and failed writes
// reportable. Called once, first thing in main().
void PrepareProcess();

}  // namespace cfgcodec
