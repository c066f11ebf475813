// File helpers shared by the tests; the scratch folder itself is made and
// removed in TempDirPosix.cpp or TempDirWin.cpp.
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <utility>

#include "TestSystem.h"

std::vector<std::string> TempDir::entries() const { return FolderEntries(path_); }

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string EntriesText(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += "[" + name + "]";
  return text;
}

// One read of the whole file: tests read files of tens of megabytes, and
// hundreds of times, in unoptimised builds too.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path);
  Bytes bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error("cannot read " + path);
  return bytes;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const char* saved = std::getenv(name_.c_str())) {
    wasSet_ = true;
    saved_ = saved;
  }
  SetEnvironment(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  try {
    if (wasSet_)
      SetEnvironment(name_, saved_);
    else
      UnsetEnvironment(name_);
  } catch (const std::exception&) {
    // Nothing better to do in a destructor: the next test sets what it needs.
  }
}
