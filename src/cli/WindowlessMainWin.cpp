// cfgcodecw.exe: the command line linked as a Windows GUI-subsystem program,
// for Explorer's context-menu entries, which would otherwise flash a console
// window. Its arguments, files and exit status are cfgcodec.exe's; what it
// prints goes to one message box at the end instead of a console
// (ResultBox.h), unless a script redirected its output.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "DescriptorStream.h"
#include "Process.h"
#include "ResultBox.h"
#include "cfgcodec/cli/RunCli.h"

int main(int argc, char** argv) {
  cfgcodec::PrepareProcess();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (cfgcodec::StandardStreamsRedirected()) {
    cfgcodec::DescriptorStream out(cfgcodec::kStandardOutputDescriptor);
    return cfgcodec::RunCli(args, {cfgcodec::Stream::StandardInput(), cfgcodec::Stream::StandardOutput(),
                                   out, std::cerr, cfgcodec::Stream::StandardError()});
  }
  // Both streams into one text, in the order the lines were written. Output
  // meant for the standard streams themselves (-o -) has nowhere to go and
  // fails as without them.
  std::ostringstream printed;
  const int status = cfgcodec::RunCli(
      args, {cfgcodec::Stream::StandardInput(), cfgcodec::Stream::StandardOutput(), printed, printed, std::nullopt});
  if (const auto text = cfgcodec::ResultBoxText(printed.str(), status)) cfgcodec::ShowResultBox(*text, status != 0);
  return status;
}
