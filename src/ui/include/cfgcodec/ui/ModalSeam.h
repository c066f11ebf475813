// The seam both windows reach their modal parts through (the message box and
// the file-open dialog): the system's own, unless a test has installed
// answers of its own for a scope so that nothing waits for a person. Each
// window declares its Modals interface in its toolkit's strings and handles;
// the request of a file-open dialog and the switch are the same for both.
#pragma once

namespace cfgcodec {

// What a file-open dialog is asked for, in the window's string and owner types.
template <class Owner, class String>
struct BasicFileOpenRequest {
  Owner owner = nullptr;    // the window the dialog belongs to
  String defaultFolder;     // the folder the dialog opens in, every time
  String defaultExtension;  // as the caller wrote it, e.g. "*.ini"; empty for none
};

template <class Modals>
class ScopedModalsOf;

// The modal parts in use for the interface Modals.
template <class Modals>
class ModalSeam {
 public:
  // `systemModals` unless a ScopedModalsOf<Modals> has put others in use.
  static Modals& Current(Modals& systemModals) {
    return s_installed != nullptr ? *s_installed : systemModals;
  }

 private:
  friend class ScopedModalsOf<Modals>;
  static inline Modals* s_installed = nullptr;
};

// Puts `replacement` in use for the lifetime of this object; scopes nest.
template <class Modals>
class ScopedModalsOf {
 public:
  explicit ScopedModalsOf(Modals& replacement) : m_previous(ModalSeam<Modals>::s_installed) {
    ModalSeam<Modals>::s_installed = &replacement;
  }
  ~ScopedModalsOf() { ModalSeam<Modals>::s_installed = m_previous; }
  ScopedModalsOf(const ScopedModalsOf&) = delete;
  ScopedModalsOf& operator=(const ScopedModalsOf&) = delete;

 private:
  Modals* m_previous;
};

}  // namespace cfgcodec
