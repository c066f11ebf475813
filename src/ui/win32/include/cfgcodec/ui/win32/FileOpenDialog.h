// A file-open dialog component of the native window: settings made before
// each use, then Execute. What it shows goes through the modal seam.
#pragma once

#include <string>

class TForm;

class TFileOpenDialog {
 public:
  explicit TFileOpenDialog(const TForm& owner) : m_owner(owner) {}

  // The folder the dialog opens in, whatever it showed last time.
  std::wstring DefaultFolder;
  // As the caller wrote it ("*.ini"); the dialog completes a typed name with it.
  std::wstring DefaultExtension;
  // The full path of the last confirmed file.
  std::wstring FileName;

  // Shows the dialog; true when the user confirmed a file-system file, which
  // is then in FileName. A cancel, or a pick with no file-system path,
  // leaves FileName as it was.
  bool Execute();

 private:
  const TForm& m_owner;
};
