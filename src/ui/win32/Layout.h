// The native window's layout as designed at 96 dots per inch, and its scaling
// to other densities. Pure numbers, so the tests can check the scaling
// without a screen of that density.
//
// Window structure, for programs that find the controls from outside
// (FindWindowW / FindWindowExW / GetDlgItem, then WM_GETTEXT):
//
//   top-level "TForm1", title "Form1"                      the main window
//     "Button" (BS_GROUPBOX) id 100  "Encoder File"        GroupBox1
//       "Static" id 105  hidden, "Encoder file path"       the name of Edit1
//       "Edit"   id 101  read-only path                    Edit1
//       "Button" id 102  "Encoder"                         btnEncoder
//       "Button" id 103  "Browser"                         butBrowerEncode
//       "Static" id 104  result, "Output File:\n<path>"    Label1
//     "Button" (BS_GROUPBOX) id 200  "DEcoder File"        GroupBox2
//       "Static" id 205  hidden, "Decoder file path"       the name of Edit2
//       "Edit"   id 201  read-only path                    Edit2
//       "Button" id 202  "Decoder"                         btnDecoder
//       "Button" id 203  "Browser"                         btnBrowserDecode
//       "Static" id 204  result                            Label2
//   top-level "TApplication", title "cfgcodec-gui"         hidden; owns the boxes
//
// Each control is a child of its panel, and the panels of the main window.
// Siblings are created in tab order, so the z-order is the tab order. An edit
// takes its accessible name from the label just before it, even a hidden one
// (after a group box it would have none): hence the hidden name labels.
#pragma once

#include <array>

namespace cfgcodec::win32 {

enum ControlId : int {
  kGroupBox1 = 100,
  kEdit1 = 101,
  kBtnEncoder = 102,
  kButBrowerEncode = 103,
  kLabel1 = 104,
  kEdit1Name = 105,
  kGroupBox2 = 200,
  kEdit2 = 201,
  kBtnDecoder = 202,
  kBtnBrowserDecode = 203,
  kLabel2 = 204,
  kEdit2Name = 205,
};

inline constexpr wchar_t kFormClassName[] = L"TForm1";
inline constexpr wchar_t kApplicationClassName[] = L"TApplication";

inline constexpr int kDesignDpi = 96;
inline constexpr int kClientWidth = 618;
inline constexpr int kClientHeight = 400;
// Character heights in pixels: the window's font, and the action buttons' own.
inline constexpr int kWindowFontHeight = 10;
inline constexpr int kActionButtonFontHeight = 13;
// An edit is its font's text height plus this much frame and margin.
inline constexpr int kEditFrameHeight = 8;
// A result label is this much wider than its drawn text.
inline constexpr int kLabelTextMargin = 2;

struct Rect {
  int left, top, width, height;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// NameLabel: a hidden label that only names the control after it.
enum class ControlKind { GroupBox, Edit, Button, Label, NameLabel };

struct ControlDesign {
  ControlId id;
  ControlId parent;  // 0: the main window
  ControlKind kind;
  Rect bounds;       // in the parent's client area, at 96 dpi
  bool actionFont;   // the action buttons' larger font
};

// In creation order, which is the tab order; labels take no focus.
inline constexpr std::array<ControlDesign, 12> kControls{{
    {kGroupBox1, ControlId{}, ControlKind::GroupBox, {8, 8, 585, 169}, false},
    {kEdit1Name, kGroupBox1, ControlKind::NameLabel, {11, 44, 0, 0}, false},
    {kEdit1, kGroupBox1, ControlKind::Edit, {11, 44, 450, 33}, false},
    {kBtnEncoder, kGroupBox1, ControlKind::Button, {407, 120, 162, 41}, true},
    {kButBrowerEncode, kGroupBox1, ControlKind::Button, {502, 43, 60, 22}, false},
    {kLabel1, kGroupBox1, ControlKind::Label, {16, 128, 28, 12}, false},
    {kGroupBox2, ControlId{}, ControlKind::GroupBox, {8, 200, 585, 169}, false},
    {kEdit2Name, kGroupBox2, ControlKind::NameLabel, {19, 40, 0, 0}, false},
    {kEdit2, kGroupBox2, ControlKind::Edit, {19, 40, 450, 33}, false},
    {kBtnDecoder, kGroupBox2, ControlKind::Button, {404, 126, 165, 41}, true},
    {kBtnBrowserDecode, kGroupBox2, ControlKind::Button, {498, 40, 62, 25}, false},
    {kLabel2, kGroupBox2, ControlKind::Label, {16, 120, 28, 12}, false},
}};

// A length designed at 96 dpi, at `dpi`, rounded to the nearest pixel.
constexpr int Scale(int value, int dpi) {
  const long long scaled = static_cast<long long>(value) * dpi;
  const long long half = kDesignDpi / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kDesignDpi : -((-scaled + half) / kDesignDpi));
}

constexpr Rect Scale(const Rect& rect, int dpi) {
  return {Scale(rect.left, dpi), Scale(rect.top, dpi), Scale(rect.width, dpi), Scale(rect.height, dpi)};
}

}  // namespace cfgcodec::win32
