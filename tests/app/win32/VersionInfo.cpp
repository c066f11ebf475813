// Test tool for the Windows tests under Wine: reads a file's version resource
// back with GetFileVersionInfoW, as Explorer's Properties, Details does.
//
//   version_info FILE   prints "fixed<TAB>FILE,VERSION,PRODUCT,VERSION" (the
//                       fixed part's file and product versions) and then
//                       "NAME<TAB>VALUE" for each string of the first
//                       language and code page the resource lists, UTF-8,
//                       one a line
//
// Exit status: 0 done, 1 the file has no readable version resource, 2 usage.
#include <windows.h>

#include <array>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) {
    return {};
  }
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size - 1));
  return out;
}

std::string Version(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) +
         "." + std::to_string(LOWORD(low));
}

int PrintVersion(const wchar_t* path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  std::vector<unsigned char> data(size);
  if (size == 0 || !GetFileVersionInfoW(path, 0, size, data.data())) {
    std::fprintf(stderr, "version_info: %s: no version resource\n", Utf8(path).c_str());
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE) {
    std::fprintf(stderr, "version_info: %s: no fixed version information\n", Utf8(path).c_str());
    return 1;
  }
  std::printf("fixed\t%s,%s\n", Version(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str(),
              Version(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
  // The string table is named by the language and code page of the first
  // translation, as Explorer picks it.
  struct Translation {
    WORD language;
    WORD code_page;
  };
  Translation* translation = nullptr;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                      &length) ||
      length < sizeof(Translation)) {
    std::fprintf(stderr, "version_info: %s: no translation table\n", Utf8(path).c_str());
    return 1;
  }
  wchar_t table[64];
  std::swprintf(table, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->code_page);
  static constexpr std::array kNames = {L"CompanyName",     L"FileDescription",  L"FileVersion",
                                        L"LegalCopyright",  L"OriginalFilename", L"ProductName",
                                        L"ProductVersion"};
  for (const wchar_t* name : kNames) {
    const std::wstring query = std::wstring(table) + name;
    wchar_t* value = nullptr;
    if (VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) && length > 0) {
      std::printf("%s\t%s\n", Utf8(name).c_str(), Utf8(value).c_str());
    }
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) {
    std::fputs("usage: version_info FILE\n", stderr);
    return 2;
  }
  return PrintVersion(argv[1]);
}
