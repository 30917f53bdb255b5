#pragma once
// The encodings a document may be read and written in, in one table: the
// protocol's id, the name shown to people, the converter's name, and the
// byte-order mark a form writes. The UTF forms are decoded and encoded by
// utf_codec; the others (single-byte code pages and the East Asian
// multi-byte ones) by legacy_codec.
#include <optional>
#include <span>
#include <string_view>

namespace tolvane::documents {

enum class Encoding {
  Utf8,
  Utf8Bom,
  Utf16Le,
  Utf16Be,
  Windows1252,
  Iso8859_1,
  Iso8859_15,
  Macintosh,
  Windows1250,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_16,
  Windows1257,
  Windows1251,
  Iso8859_5,
  Koi8R,
  Koi8U,
  Ibm866,
  Ibm855,
  MacCyrillic,
  Windows1253,
  Iso8859_7,
  Windows1254,
  Iso8859_9,
  Windows1255,
  Iso8859_8,
  Windows1256,
  Iso8859_6,
  Windows1258,
  Windows874,
  ShiftJis,
  EucJp,
  Gb18030,
  Big5,
  EucKr,
  Johab,
};

struct EncodingInfo {
  Encoding encoding;
  std::string_view id;    // the protocol's id, lower case
  std::string_view name;  // as people write it: "Windows-1252", "Shift_JIS"
  // The system converter's name (iconv); empty for the UTF forms. A few
  // ids use the wider code page their files are written in today, which
  // reads every byte of the narrow one the same way: Shift_JIS as CP932
  // (a backslash stays a backslash), EUC-KR as CP949.
  const char* converter;
};

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
inline constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// Every encoding, the UTF forms first.
std::span<const EncodingInfo> all_encodings();
const EncodingInfo& encoding_info(Encoding e);
std::string_view encoding_id(Encoding e);
// The protocol's ids back to values; exact matches only (case matters).
std::optional<Encoding> parse_encoding(std::string_view id);
// The byte-order mark the form starts a file with; empty for most.
std::string_view byte_order_mark(Encoding e);
bool is_utf16(Encoding e);
bool is_legacy(Encoding e);

}  // namespace tolvane::documents
