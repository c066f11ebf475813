// The fake editor's pieces that differ between the systems (FakeEditorPosix.cpp,
// FakeEditorWin.cpp), and what they share with FakeEditor.cpp.
#pragma once

#include <ostream>
#include <string>

// Ends the fake editor with status 125 and `what` on standard error.
[[noreturn]] void Fail(const std::string& what);

// Adds to the record what only this system has to say of `file` and the run:
// on POSIX the file's mode (octal) and the dispositions of SIGINT and SIGQUIT.
void RecordSystemDetails(std::ostream& record, const std::string& file);

// The interrupt action: SIGINT to the parent on POSIX, then true. False where
// there is no such action (Windows).
bool InterruptParent();
