// Default suffixes of the file dialogs.
#include "cfgcodec/ui/Text.h"

namespace cfgcodec {

std::u16string DefaultSuffixFor(std::u16string_view defaultExtension) {
  if (defaultExtension.starts_with(u'*')) defaultExtension.remove_prefix(1);
  if (defaultExtension.starts_with(u'.')) defaultExtension.remove_prefix(1);
  return std::u16string(defaultExtension);
}

}  // namespace cfgcodec
