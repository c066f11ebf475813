// The size text takes when drawn, ink included: a font's reported advances
// may fall short of where its glyphs are actually put (a face standing in for
// a missing one, say), and a control sized to those advances cuts its text.
#pragma once

#include <windows.h>

#include <string>

namespace cfgcodec::win32 {

// The box DrawTextW with `format` (DT_CALCRECT left out) needs for `text` in
// `font`: as wide as the larger of the laid-out width and the rightmost
// pixel drawn, as high as its lines. Falls back to the laid-out size when the
// text cannot be drawn off screen.
SIZE DrawnTextSize(HFONT font, const std::wstring& text, UINT format);

}  // namespace cfgcodec::win32
