// The reasons an operation fails, in words.
#include "cfgcodec/format/Format.h"

namespace cfgcodec {

const char* DescribeStatus(CodecStatus status) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point to a
  // status added without a text. Each text is a string literal: it stays valid for the whole run
  // and the caller must not free it.
  switch (status) {
    case CodecStatus::Success: return "success";
    case CodecStatus::InputUnreadable: return "cannot read the input";
    case CodecStatus::NotEncoded: return "not an encoded configuration file";
    case CodecStatus::HeaderTruncated: return "header truncated";
    case CodecStatus::ChecksumMismatch: return "checksum mismatch";
    case CodecStatus::OutputNotWritable: return "cannot create the output";
    case CodecStatus::WriteFailed: return "writing the output failed";
    case CodecStatus::InputChanged: return "the input changed while it was read";
    case CodecStatus::InputNotRegular: return "not a regular file";
    case CodecStatus::KeyInvalid: return "CFGCODEC_KEY is not a valid key";
    case CodecStatus::OutputNotRegular: return "the output exists and is not a regular file";
    case CodecStatus::InputSizeUnknown:
      return "a kernel file whose size is known only once it is read; pipe it in instead";
    case CodecStatus::SpoolFailed: return "cannot keep a temporary copy";
    case CodecStatus::OutputLinkDangling:
      return "the output is another user's symbolic link to a file that does not exist; not followed";
    case CodecStatus::OutputLinkForeign:
      return "the output is another user's symbolic link to a file that user does not own; not followed";
    case CodecStatus::OutputLinkMagic:
      return "the output is a link of /proc that names an open file, not a path; not followed";
    // This text and the ones below lack a subject, so a message has to put the file's name in
    // front of them.
    case CodecStatus::InputThroughLink: return "is a symbolic link, or lies below one; not followed";
    // Both statuses share one text, so only the status itself tells whether the input or the
    // output was meant.
    case CodecStatus::InputDeviceName:
    case CodecStatus::OutputDeviceName: return "names a device (CON, NUL, COM1, LPT1, ...), not a file";
    case CodecStatus::OutputChanged: return "changed on disk while it was being rewritten; left as it is";
  }
  // Reached only by a value outside the enumerators, such as 20 cast to CodecStatus, so the result
  // is never null.
  return "unknown failure";
}

}  // namespace cfgcodec
