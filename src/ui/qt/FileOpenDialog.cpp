// The file-open dialog component over the modal seam.
#include "cfgcodec/ui/qt/FileOpenDialog.h"

#include "cfgcodec/ui/qt/Modals.h"

bool TFileOpenDialog::Execute() {
  const std::optional<QString> chosen =
      cfgcodec::CurrentModals().OpenFile(cfgcodec::FileOpenRequest{m_owner, DefaultFolder, DefaultExtension});
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}
