// The file-open dialog component over the modal seam.
#include "cfgcodec/ui/win32/FileOpenDialog.h"

#include "cfgcodec/ui/win32/Forms.h"
#include "cfgcodec/ui/win32/Modals.h"

// Asks the current modals for a file, owned by the form's window; without a choice it returns
// false and FileName keeps its earlier value.
bool TFileOpenDialog::Execute() {
  const std::optional<std::wstring> chosen = cfgcodec::win32::CurrentModals().OpenFile(
      cfgcodec::win32::FileOpenRequest{m_owner.Handle(), DefaultFolder, DefaultExtension});
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}
