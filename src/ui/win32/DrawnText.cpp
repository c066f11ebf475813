// Text measured by drawing it off screen: the laid-out box from DT_CALCRECT,
// widened to the rightmost pixel DrawTextW actually sets.
#include "DrawnText.h"

#include <cstdint>

namespace cfgcodec::win32 {

namespace {

// A memory device context on a white 32-bit bitmap of its own, with `font`
// selected; everything is given back when it goes.
class Canvas {
 public:
  Canvas(HFONT font, int width, int height) : m_width(width), m_height(height) {
    m_dc = ::CreateCompatibleDC(nullptr);
    if (m_dc == nullptr) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_bitmap == nullptr) return;
    m_pixels = static_cast<const std::uint32_t*>(bits);
    m_previousBitmap = ::SelectObject(m_dc, m_bitmap);
    m_previousFont = ::SelectObject(m_dc, font);
    RECT all{0, 0, width, height};
    ::FillRect(m_dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetTextColor(m_dc, RGB(0, 0, 0));
    ::SetBkMode(m_dc, TRANSPARENT);
  }
  ~Canvas() {
    if (m_previousFont != nullptr) ::SelectObject(m_dc, m_previousFont);
    if (m_previousBitmap != nullptr) ::SelectObject(m_dc, m_previousBitmap);
    if (m_bitmap != nullptr) ::DeleteObject(m_bitmap);
    if (m_dc != nullptr) ::DeleteDC(m_dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool Ready() const { return m_pixels != nullptr; }
  HDC Get() const { return m_dc; }

  // One past the rightmost column with a pixel that is not white; 0 when
  // nothing was drawn.
  int InkRight() const {
    ::GdiFlush();
    int right = 0;
    for (int y = 0; y < m_height; ++y) {
      const std::uint32_t* row = m_pixels + static_cast<std::ptrdiff_t>(y) * m_width;
      for (int x = m_width - 1; x >= right; --x) {
        if ((row[x] & 0xFFFFFFu) != 0xFFFFFFu) {
          right = x + 1;
          break;
        }
      }
    }
    return right;
  }

 private:
  int m_width;
  int m_height;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  const std::uint32_t* m_pixels = nullptr;
  HGDIOBJ m_previousBitmap = nullptr;
  HGDIOBJ m_previousFont = nullptr;
};

}  // namespace

SIZE DrawnTextSize(HFONT font, const std::wstring& text, UINT format) {
  RECT laidOut{0, 0, 0, 0};
  {
    const Canvas probe(font, 1, 1);
    if (probe.Get() == nullptr) return {0, 0};
    ::DrawTextW(probe.Get(), text.c_str(), static_cast<int>(text.size()), &laidOut, format | DT_CALCRECT);
  }
  SIZE size{laidOut.right, laidOut.bottom};
  if (size.cx <= 0 || size.cy <= 0) return size;
  // Room on the right for glyphs drawn past their advances: twice the width
  // and a line's height more is far beyond any font's overhang.
  const int width = 2 * size.cx + size.cy;
  const Canvas canvas(font, width, size.cy);
  if (!canvas.Ready()) return size;
  RECT box{0, 0, width, size.cy};
  ::DrawTextW(canvas.Get(), text.c_str(), static_cast<int>(text.size()), &box, format & ~static_cast<UINT>(DT_CALCRECT));
  const int inkRight = canvas.InkRight();
  if (inkRight > size.cx) size.cx = inkRight;
  return size;
}

}  // namespace cfgcodec::win32
