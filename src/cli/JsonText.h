// Bytes from files and names as fields of the JSON lines scripts read
// (check --json, diff --json).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cfgcodec {

// Sets `object[name]` to `text`. JSON holds only Unicode text, and the lines
// are dumped with bytes that are not UTF-8 replaced by U+FFFD, so two texts
// that differ only there would read the same: such a text also gets
// `object[name + "_hex"]`, every one of its bytes in lower-case hex.
void PutText(nlohmann::ordered_json& object, const std::string& name, const std::string& text);

}  // namespace cfgcodec
