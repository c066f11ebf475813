// INI file accessors. IniAccessor holds an INI file open for the system's
// private-profile services; IniAccessorEx makes encoded configuration files
// transparent by decoding them into a temporary copy in the current directory
// (<current directory>/<file name>.IAE) and opening that instead. Close()
// deletes the copy; destruction alone leaves it on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class IniAccessor {
 public:
  IniAccessor();
  ~IniAccessor();
  IniAccessor(const IniAccessor&) = delete;
  IniAccessor& operator=(const IniAccessor&) = delete;

  // Opens on `path` without touching the file; false when memory runs out.
  // The accessor must be closed: opening an open one ends the program.
  bool Open(const char* path);
  // Flushes the profile cache for the held file and closes; harmless when closed.
  void Close();
  bool IsOpen() const;
  const std::string& GetPath() const;

 protected:
  std::string m_path;
  std::unique_ptr<std::uint8_t[]> m_buffer;
  std::int32_t m_bufferSize = 0;
};

// Open and Close hide the base ones on purpose (nothing here is virtual): a
// Close through an IniAccessor reference runs the base Close only.
class IniAccessorEx : public IniAccessor {
 public:
  explicit IniAccessorEx(const char* path);
  ~IniAccessorEx();

  bool Open(const char* path);
  void Close();

 private:
  std::unique_ptr<char[]> m_encodedPath;
};
