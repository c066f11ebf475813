// A pause at the last instant of a replacement, once the target was found as
// expected and just before the new file takes its name, for the tests of two
// writers of one file: held open there, the window in which another writer
// could slip in is as wide as the test needs. Only a test build of the program
// sets it, in its own main(); nothing a user passes, the environment
// included, reaches it.
#pragma once

namespace cfgcodec {

using ReplacePause = void (*)();

void SetReplacePauseForTests(ReplacePause pause);

// Called by a commit just before the new file takes the target's name;
// nothing unless set.
void PauseBeforeReplacing();

}  // namespace cfgcodec
