// Owners for the Win32 and COM resources of the native window: windows,
// GDI objects, COM interface pointers, COM-allocated strings and the COM
// apartment of a thread. Each releases what it holds exactly once.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <memory>
#include <string>
#include <utility>

namespace cfgcodec::win32 {

struct WindowDestroyer {
  void operator()(HWND window) const noexcept { ::DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct FontDeleter {
  void operator()(HFONT font) const noexcept { ::DeleteObject(font); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

struct CoTaskMemDeleter {
  void operator()(void* memory) const noexcept { ::CoTaskMemFree(memory); }
};
using CoTaskString = std::unique_ptr<wchar_t, CoTaskMemDeleter>;

// A COM interface pointer that releases its reference.
template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      m_pointer = std::exchange(other.m_pointer, nullptr);
    }
    return *this;
  }

  Interface* operator->() const { return m_pointer; }
  Interface* Get() const { return m_pointer; }
  explicit operator bool() const { return m_pointer != nullptr; }

  // For a call that hands out a new reference: releases the old one first.
  Interface** Put() {
    Reset();
    return &m_pointer;
  }

  void Reset() {
    if (m_pointer != nullptr) std::exchange(m_pointer, nullptr)->Release();
  }

 private:
  Interface* m_pointer = nullptr;
};

// COM for the calling thread in the single-threaded apartment, as long as
// this object lives; nothing to undo when joining failed.
class ComApartment {
 public:
  ComApartment() : m_joined(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (m_joined) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  bool Joined() const { return m_joined; }

 private:
  bool m_joined;
};

// std::u16string and std::wstring hold the same UTF-16 code units on Windows.
inline std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string Utf16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace cfgcodec::win32
