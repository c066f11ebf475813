// INI text in buffers: get, set, unset and the lists of names, over the INI
// rules of the command line (cfgcodec/ini/IniText.h). Text only, no files,
// so that it builds for a target without files.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Boundary.h"
#include "cfgcodec.h"
#include "cfgcodec/ini/IniText.h"

namespace cfgcodec::lib {
namespace {

std::string_view View(const char* text, std::size_t size) { return {text == nullptr ? "" : text, size}; }

// Checks each (pointer, size) pair of a call's text arguments.
cfgcodec_status CheckTexts(std::initializer_list<std::pair<const char*, std::size_t>> texts) {
  for (const auto& [data, size] : texts)
    if (const cfgcodec_status bytes = CheckBytes(data, size); bytes != CFGCODEC_OK) return bytes;
  return CFGCODEC_OK;
}

// `text` copied into a buffer for the caller to free with cfgcodec_free,
// NUL-terminated one byte past its size.
cfgcodec_status HandOut(std::string_view text, char** out, std::size_t* outSize) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return CFGCODEC_OUT_OF_MEMORY;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  *out = copy;
  if (outSize != nullptr) *outSize = text.size();
  return CFGCODEC_OK;
}

cfgcodec_status List(const std::vector<std::string>& names, cfgcodec_name_callback callback, void* context) {
  for (const std::string& name : names)
    if (callback(context, name.data(), name.size()) != 0) return CFGCODEC_STOPPED;
  return CFGCODEC_OK;
}

}  // namespace
}  // namespace cfgcodec::lib

using namespace cfgcodec::lib;

extern "C" {

cfgcodec_status cfgcodec_ini_get(const char* text, size_t text_size, const char* section, size_t section_size,
                                 const char* key, size_t key_size, unsigned flags, char** value,
                                 size_t* value_size) {
  if (value == nullptr || value_size == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status texts = CheckTexts({{text, text_size}, {section, section_size}, {key, key_size}});
      texts != CFGCODEC_OK)
    return texts;
  if (UnknownFlags(flags, 0)) return CFGCODEC_UNKNOWN_FLAGS;
  return Guarded([&] {
    const std::optional<std::string> found =
        cfgcodec::IniGetValue(View(text, text_size), View(section, section_size), View(key, key_size));
    if (!found) return CFGCODEC_NOT_FOUND;
    return HandOut(*found, value, value_size);
  });
}

cfgcodec_status cfgcodec_ini_set(const char* text, size_t text_size, const char* section, size_t section_size,
                                 const char* key, size_t key_size, const char* value, size_t value_size,
                                 unsigned flags, char** out, size_t* out_size, char** reason) {
  if (out == nullptr || out_size == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status texts = CheckTexts(
          {{text, text_size}, {section, section_size}, {key, key_size}, {value, value_size}});
      texts != CFGCODEC_OK)
    return texts;
  if (UnknownFlags(flags, CFGCODEC_INI_CRLF)) return CFGCODEC_UNKNOWN_FLAGS;
  return Guarded([&] {
    const std::string_view sectionName = View(section, section_size), keyName = View(key, key_size),
                           newValue = View(value, value_size);
    const std::string refusal = cfgcodec::IniSetRefusal(sectionName, keyName, newValue);
    if (!refusal.empty()) {
      if (reason != nullptr && HandOut(refusal, reason, nullptr) != CFGCODEC_OK) return CFGCODEC_OUT_OF_MEMORY;
      return CFGCODEC_INI_SET_REFUSED;
    }
    const std::string changed = cfgcodec::IniSetValue(View(text, text_size), sectionName, keyName, newValue,
                                                      (flags & CFGCODEC_INI_CRLF) != 0 ? "\r\n" : "\n");
    return HandOut(changed, out, out_size);
  });
}

cfgcodec_status cfgcodec_ini_unset(const char* text, size_t text_size, const char* section, size_t section_size,
                                   const char* key, size_t key_size, unsigned flags, char** out,
                                   size_t* out_size) {
  if (out == nullptr || out_size == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status texts = CheckTexts({{text, text_size}, {section, section_size}, {key, key_size}});
      texts != CFGCODEC_OK)
    return texts;
  if (UnknownFlags(flags, 0)) return CFGCODEC_UNKNOWN_FLAGS;
  return Guarded([&] {
    std::optional<std::string_view> keyName;
    if (key != nullptr) keyName = View(key, key_size);
    const std::optional<std::string> changed =
        cfgcodec::IniUnset(View(text, text_size), View(section, section_size), keyName);
    if (!changed) return CFGCODEC_NOT_FOUND;
    return HandOut(*changed, out, out_size);
  });
}

cfgcodec_status cfgcodec_ini_sections(const char* text, size_t text_size, unsigned flags,
                                      cfgcodec_name_callback callback, void* context) {
  if (callback == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status bytes = CheckBytes(text, text_size); bytes != CFGCODEC_OK) return bytes;
  if (UnknownFlags(flags, 0)) return CFGCODEC_UNKNOWN_FLAGS;
  return Guarded([&] { return List(cfgcodec::IniSectionNames(View(text, text_size)), callback, context); });
}

cfgcodec_status cfgcodec_ini_keys(const char* text, size_t text_size, const char* section, size_t section_size,
                                  unsigned flags, cfgcodec_name_callback callback, void* context) {
  if (callback == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status texts = CheckTexts({{text, text_size}, {section, section_size}}); texts != CFGCODEC_OK)
    return texts;
  if (UnknownFlags(flags, 0)) return CFGCODEC_UNKNOWN_FLAGS;
  return Guarded([&] {
    const std::optional<std::vector<std::string>> names =
        cfgcodec::IniKeyNames(View(text, text_size), View(section, section_size));
    if (!names) return CFGCODEC_NOT_FOUND;
    return List(*names, callback, context);
  });
}

}  // extern "C"
