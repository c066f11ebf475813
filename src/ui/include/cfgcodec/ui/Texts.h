// Every text the user sees or hears, written once for both windows: the
// captions of the window and its controls, the names and descriptions a
// screen reader says, the start input's name, the warning of a
// missing input and the result label's first line.
#pragma once

namespace cfgcodec::texts {

inline constexpr char16_t kWindowCaption[] = u"Form1";
inline constexpr char16_t kEncoderPanelCaption[] = u"Encoder File";
inline constexpr char16_t kDecoderPanelCaption[] = u"DEcoder File";
inline constexpr char16_t kEncoderButtonCaption[] = u"Encoder";
inline constexpr char16_t kDecoderButtonCaption[] = u"Decoder";
inline constexpr char16_t kBrowserButtonCaption[] = u"Browser";

// What a screen reader says of the controls: the path fields' names, and
// the longer descriptions of the fields and buttons. The buttons' names are
// their captions.
inline constexpr char16_t kEncoderPathName[] = u"Encoder file path";
inline constexpr char16_t kDecoderPathName[] = u"Decoder file path";
inline constexpr char16_t kEncoderPathDescription[] = u"The file to encode; drop a file here or use Browser";
inline constexpr char16_t kDecoderPathDescription[] = u"The file to decode; drop a file here or use Browser";
inline constexpr char16_t kEncoderBrowserDescription[] = u"Browse for the file to encode";
inline constexpr char16_t kDecoderBrowserDescription[] = u"Browse for the file to decode";
inline constexpr char16_t kEncoderButtonDescription[] = u"Encode the file into ConfigEncoder.ini beside it";
inline constexpr char16_t kDecoderButtonDescription[] = u"Decode the file into ConfigDecoder.ini beside it";

// The encoder's start input, looked for beside the program.
inline constexpr char16_t kDefaultInputName[] = u"MBBIOSConfig.ini";

// The warning of an input that names no file: the path, then this; the box's
// caption. "\n" is a bare line feed, as the box shows it.
inline constexpr char16_t kMissingFileSuffix[] = u" \nfile is not exist!";
inline constexpr char16_t kWarningCaption[] = u"Warning!!!";

// The result label after a successful action: this, then the output path.
inline constexpr char16_t kOutputLabelPrefix[] = u"Output File:\n";

// Only the decoder panel's dialog has a default extension, in this form.
inline constexpr char16_t kDecoderDefaultExtension[] = u"*.ini";

// What a std::bad_alloc in a handler is reported as.
inline constexpr char16_t kOutOfMemory[] = u"Out of memory";
// The message of an EAbort, which is never shown.
inline constexpr char16_t kOperationAborted[] = u"Operation aborted";

}  // namespace cfgcodec::texts
