// What ReplacingFile does the same on every system: its lifetime, how a
// failure is recorded, and the state a new Open starts from.
#include "ReplacingFile.h"

namespace cfgcodec {

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Fail() {
  error_ = LastSystemError();
  Discard();
  return false;
}

bool ReplacingFile::Refuse(int error) {
  error_ = error;
  Discard();
  return false;
}

void ReplacingFile::Reset(const char* target, OutputRole role, Durability durability) {
  Discard();
  target_ = target;
  error_ = 0;
  targetNotRegular_ = false;
  targetChanged_ = false;
  targetIsDevice_ = false;
  newTarget_ = false;
  expected_.reset();
  existingAtOpen_.reset();
  linkRefusal_ = LinkRefusal::None;
  strategy_ = ReplaceStrategy::Rename;
  flush_ = role == OutputRole::NamedOutput && durability == Durability::Durable;
  named_ = role == OutputRole::NamedOutput;
  finished_ = false;
  modeGiven_ = false;
  newFileMode_ = 0600;
  folderToFlush_.clear();
}

}  // namespace cfgcodec
