// What the command-line tests share on every system: the library's encoding
// as the reference, the system's own wording of a failure, and line splitting.
// Starting the program is per system (ProgramRunnerPosix.cpp, ProgramRunnerWin.cpp).
#include "ProgramRunner.h"

#include <sstream>
#include <stdexcept>

#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"
#include "cfgcodec/platform/SystemError.h"

using namespace cfgcodec;

Bytes LibraryEncode(const Bytes& plain, std::uint32_t key) {
  TempDir dir;
  WriteBytes(dir.file("plain"), plain);
  const CodecResult r = TransformFile(Direction::Encode, dir.file("plain").c_str(), dir.file("enc").c_str(), key);
  if (!r.ok()) throw std::runtime_error(std::string("library encode failed: ") + DescribeStatus(r.status));
  return ReadBytes(dir.file("enc"));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string OpenFailureText(const std::string& path) {
  InputFile file;
  if (OpenInputFile(path.c_str(), file) != OpenInputResult::Unreadable)
    throw std::runtime_error(path + " can be opened or is not a file");
  return platform::SystemErrorText(platform::LastSystemError());
}
