// A pause after each file of a batch, for the tests of what a batch shows
// while it runs (the progress line). Only a test build of the program sets
// it, in its own main(); nothing a user passes, the environment included,
// reaches it.
#pragma once

namespace cfgcodec {

using BatchPace = void (*)();

void SetBatchPaceForTests(BatchPace pace);

// Called by the batch's workers after each file; nothing unless set.
void PaceBatch();

}  // namespace cfgcodec
