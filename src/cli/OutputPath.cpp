// Default output names beside the input.
#include "OutputPath.h"

std::string DefaultOutputPath(const std::string& input, Transform transform) {
  if (input == "-") return "-";
  const std::string name = transform == Transform::Encode ? kEncoderOutputName : kDecoderOutputName;
  const auto slash = input.find_last_of('/');
  if (slash == std::string::npos) return name;
  // Cutting one past the slash keeps it: encoding "conf/app.ini" finds index 4, keeps "conf/" and
  // returns "conf/ConfigEncoder.ini".
  return input.substr(0, slash + 1) + name;
}
