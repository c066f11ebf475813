// Another program holding a file open the way many Windows programs do,
// sharing reads only (SHARE read), or reads and writes (SHARE write), but not
// its deletion: nobody may rename or replace it meanwhile. The file is
// opened, then `GATE\opened` is created, and the file stays open until
// `GATE\release` appears (or two minutes passed).
//
//   hold_open FILE GATE SHARE
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 || (std::wstring(argv[3]) != L"read" && std::wstring(argv[3]) != L"write")) {
    std::fputs("usage: hold_open FILE GATE read|write\n", stderr);
    return 2;
  }
  const DWORD share = std::wstring(argv[3]) == L"read" ? DWORD{FILE_SHARE_READ} : DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE};
  const HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: cannot open the file: error %lu\n", ::GetLastError());
    return 1;
  }
  const std::wstring gate = argv[2];
  const HANDLE opened = ::CreateFileW((gate + L"\\opened").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened != INVALID_HANDLE_VALUE) ::CloseHandle(opened);
  const std::wstring release = gate + L"\\release";
  for (int waited = 0; waited < 12000 && ::GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES; ++waited)
    ::Sleep(10);
  ::CloseHandle(file);
  return 0;
}
