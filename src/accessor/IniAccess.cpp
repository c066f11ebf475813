// IniAccessor and IniAccessorEx.
#include "cfgcodec/accessor/IniAccess.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Assert.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/file/Operations.h"
#include "cfgcodec/platform/NarrowFiles.h"
#include "cfgcodec/platform/Paths.h"

namespace {

constexpr std::int32_t kWorkingBufferSize = 128;
constexpr std::uint32_t kPathBufferSize = 256;  // paths of at most 255 characters
constexpr char kDecodedCopySuffix[] = ".IAE";

bool HasEncodedSignature(const char* path, bool& encoded) {
  cfgcodec::InputForm form = cfgcodec::InputForm::Plain;
  if (!cfgcodec::SniffFileForm(path, form).ok()) return false;
  encoded = form == cfgcodec::InputForm::Encoded;
  return true;
}

// "<current directory><separator><name>.IAE" when it fits in 255 characters.
// The separator is always put in, not joined: a current folder at a drive's
// root ("C:\") gives two in a row, and the copy is used as formed. The name
// is the text after the last "\" or "/" on every system.
bool DecodedCopyPath(const char* encodedPath, char (&out)[kPathBufferSize]) {
  char directory[kPathBufferSize];
  const std::uint32_t length = cfgcodec::platform::PlatformCurrentDirectory(directory, kPathBufferSize);
  if (length == 0 || length >= kPathBufferSize) return false;
  // The name is the end of the path, so it ends with the path's own zero.
  const char* name = cfgcodec::platform::NameAfterLastSlash(encodedPath).data();
  const int formed = std::snprintf(out, sizeof out, "%s%c%s%s", directory, cfgcodec::platform::PathSeparator(), name,
                                   kDecodedCopySuffix);
  return formed > 0 && static_cast<std::uint32_t>(formed) < kPathBufferSize;
}

}  // namespace

IniAccessor::IniAccessor() = default;

IniAccessor::~IniAccessor() { Close(); }

bool IniAccessor::Open(const char* path) {
  CFGCODEC_ASSERT(!IsOpen());
  try {
    m_bufferSize = kWorkingBufferSize;
    m_buffer.reset();
    m_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(m_bufferSize));
    m_path = path;
    return true;
  } catch (const std::bad_alloc&) {
    Close();
    return false;
  }
}

void IniAccessor::Close() {
  if (!m_path.empty()) cfgcodec::platform::PlatformFlushProfileCache(m_path.c_str());
  m_path.clear();
  m_buffer.reset();
  m_bufferSize = 0;
}

bool IniAccessor::IsOpen() const { return m_buffer != nullptr; }

const std::string& IniAccessor::GetPath() const { return m_path; }

IniAccessorEx::IniAccessorEx(const char* path) { Open(path); }

IniAccessorEx::~IniAccessorEx() {
  // The decoded copy stays on disk: only Close() removes it.
  m_encodedPath.reset();
}

bool IniAccessorEx::Open(const char* path) {
  bool encoded = false;
  if (!HasEncodedSignature(path, encoded)) return false;
  if (!encoded) return IniAccessor::Open(path);

  char copyPath[kPathBufferSize];
  if (!DecodedCopyPath(path, copyPath)) return false;

  try {
    const std::size_t length = std::strlen(path);
    m_encodedPath = std::make_unique_for_overwrite<char[]>(length + 1);
    std::memcpy(m_encodedPath.get(), path, length + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }

  // The copy holds plain text: owner-only, whatever stood at its name.
  if (!cfgcodec::DecodeConfigFileToPrivateCopy(m_encodedPath.get(), copyPath)) {
    m_encodedPath.reset();
    return false;
  }
  return IniAccessor::Open(copyPath);
}

void IniAccessorEx::Close() {
  if (!m_encodedPath) return;
  // The deletion needs the held path, which the base Close clears.
  if (!m_path.empty()) cfgcodec::platform::PlatformDeleteFile(m_path.c_str());
  IniAccessor::Close();
  m_encodedPath.reset();
}
