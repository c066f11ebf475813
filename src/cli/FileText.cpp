// Reading a file's text whatever its form, and writing it back in a form.
#include "FileText.h"

namespace cfgcodec {

std::optional<CliFailure> ReadFileText(const std::string& path, Stream dataIn, std::uint32_t key,
                                       FileText& file) {
  std::vector<std::uint8_t> bytes;
  file.seen = {};
  const CodecResult read =
      path == "-" ? ReadWholeStream(dataIn, bytes) : ReadWholeFile(path.c_str(), bytes, &file.seen);
  if (!read.ok()) return CliFailure{InputDisplayName(path), DescribeCodecResult(read)};

  file.text.clear();
  const CodecResult decoded = DecodeBytes(bytes, key, file.text);
  if (decoded.status == CodecStatus::NotEncoded) {
    file.text = std::move(bytes);
    file.form = TextForm::Plain;
    return std::nullopt;
  }
  if (!decoded.ok()) return CliFailure{InputDisplayName(path), DescribeCodecResult(decoded)};
  file.form = TextForm::Encoded;
  return std::nullopt;
}

std::optional<CliFailure> WriteFileText(const std::string& path, const std::vector<std::uint8_t>& text,
                                        TextForm form, std::uint32_t key, Durability durability,
                                        const TargetExpectation* seen, bool* changedMeanwhile) {
  const CodecResult written =
      form == TextForm::Encoded ? WriteWholeFile(path.c_str(), EncodeBytes(text, key), durability, seen)
                                : WriteWholeFile(path.c_str(), text, durability, seen);
  if (changedMeanwhile != nullptr) *changedMeanwhile = written.status == CodecStatus::OutputChanged;
  if (!written.ok()) return CliFailure{OutputDisplayName(path), DescribeCodecResult(written)};
  return std::nullopt;
}

}  // namespace cfgcodec
