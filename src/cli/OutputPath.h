// Where encode and decode write when no -o is given: beside the input, under
// the same fixed names the window program uses.
#pragma once

#include <string>

inline constexpr char kEncoderOutputName[] = "ConfigEncoder.ini";
inline constexpr char kDecoderOutputName[] = "ConfigDecoder.ini";

enum class Transform { Encode, Decode };

// The input's folder, its trailing separator kept, followed by the fixed name;
// a bare file name gives the bare fixed name. Standard input ("-") gives
// standard output ("-").
std::string DefaultOutputPath(const std::string& input, Transform transform);
