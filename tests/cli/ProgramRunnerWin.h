#pragma once

// What the Windows test sources share with ProgramRunnerWin.cpp.

#include <string>

// UTF-8 as the wide text of Windows' own calls; throws on bytes that are not UTF-8.
std::wstring Wide(const std::string& utf8);
