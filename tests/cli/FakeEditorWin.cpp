// The fake editor on Windows: files carry ACLs rather than modes and there
// are no signals to record or send.
#include "FakeEditor.h"

void RecordSystemDetails(std::ostream&, const std::string&) {}

bool InterruptParent() { return false; }
