/*
 * Answers questions about the encodings from one constexpr table. Lookup by value is an array
 * index, which rests on the rows standing in the enum's order, checked while compiling; lookup by
 * id is a linear scan. The remaining functions classify a form as UTF-16 or legacy, or give its
 * byte-order mark. The table is constant, so there is no state to set up or guard.
 */
#include "documents/encodings.hpp"

#include <array>

namespace tolvane::documents {
namespace {

using E = Encoding;

// A new encoding needs its enumerator and its row at the same position. The last column does
// double duty: it names the converter, and being empty it marks a UTF form for is_legacy.
constexpr std::array kTable{
    EncodingInfo{E::Utf8, "utf-8", "UTF-8", ""},
    EncodingInfo{E::Utf8Bom, "utf-8-bom", "UTF-8 with BOM", ""},
    EncodingInfo{E::Utf16Le, "utf-16le", "UTF-16 LE", ""},
    EncodingInfo{E::Utf16Be, "utf-16be", "UTF-16 BE", ""},
    EncodingInfo{E::Windows1252, "windows-1252", "Windows-1252", "CP1252"},
    EncodingInfo{E::Iso8859_1, "iso-8859-1", "ISO-8859-1", "ISO-8859-1"},
    EncodingInfo{E::Iso8859_15, "iso-8859-15", "ISO-8859-15", "ISO-8859-15"},
    EncodingInfo{E::Macintosh, "macintosh", "Mac Roman", "MACINTOSH"},
    EncodingInfo{E::Windows1250, "windows-1250", "Windows-1250", "CP1250"},
    EncodingInfo{E::Iso8859_2, "iso-8859-2", "ISO-8859-2", "ISO-8859-2"},
    EncodingInfo{E::Iso8859_3, "iso-8859-3", "ISO-8859-3", "ISO-8859-3"},
    EncodingInfo{E::Iso8859_4, "iso-8859-4", "ISO-8859-4", "ISO-8859-4"},
    EncodingInfo{E::Iso8859_10, "iso-8859-10", "ISO-8859-10", "ISO-8859-10"},
    EncodingInfo{E::Iso8859_13, "iso-8859-13", "ISO-8859-13", "ISO-8859-13"},
    EncodingInfo{E::Iso8859_14, "iso-8859-14", "ISO-8859-14", "ISO-8859-14"},
    EncodingInfo{E::Iso8859_16, "iso-8859-16", "ISO-8859-16", "ISO-8859-16"},
    EncodingInfo{E::Windows1257, "windows-1257", "Windows-1257", "CP1257"},
    EncodingInfo{E::Windows1251, "windows-1251", "Windows-1251", "CP1251"},
    EncodingInfo{E::Iso8859_5, "iso-8859-5", "ISO-8859-5", "ISO-8859-5"},
    EncodingInfo{E::Koi8R, "koi8-r", "KOI8-R", "KOI8-R"},
    EncodingInfo{E::Koi8U, "koi8-u", "KOI8-U", "KOI8-U"},
    EncodingInfo{E::Ibm866, "ibm866", "IBM866", "CP866"},
    EncodingInfo{E::Ibm855, "ibm855", "IBM855", "IBM855"},
    EncodingInfo{E::MacCyrillic, "x-mac-cyrillic", "Mac Cyrillic", "MAC-CYRILLIC"},
    EncodingInfo{E::Windows1253, "windows-1253", "Windows-1253", "CP1253"},
    EncodingInfo{E::Iso8859_7, "iso-8859-7", "ISO-8859-7", "ISO-8859-7"},
    EncodingInfo{E::Windows1254, "windows-1254", "Windows-1254", "CP1254"},
    EncodingInfo{E::Iso8859_9, "iso-8859-9", "ISO-8859-9", "ISO-8859-9"},
    EncodingInfo{E::Windows1255, "windows-1255", "Windows-1255", "CP1255"},
    EncodingInfo{E::Iso8859_8, "iso-8859-8", "ISO-8859-8", "ISO-8859-8"},
    EncodingInfo{E::Windows1256, "windows-1256", "Windows-1256", "CP1256"},
    EncodingInfo{E::Iso8859_6, "iso-8859-6", "ISO-8859-6", "ISO-8859-6"},
    EncodingInfo{E::Windows1258, "windows-1258", "Windows-1258", "CP1258"},
    EncodingInfo{E::Windows874, "windows-874", "Windows-874", "CP874"},
    EncodingInfo{E::ShiftJis, "shift_jis", "Shift_JIS", "CP932"},
    EncodingInfo{E::EucJp, "euc-jp", "EUC-JP", "EUC-JP"},
    EncodingInfo{E::Gb18030, "gb18030", "GB18030", "GB18030"},
    EncodingInfo{E::Big5, "big5", "Big5", "BIG5"},
    EncodingInfo{E::EucKr, "euc-kr", "EUC-KR", "CP949"},
    EncodingInfo{E::Johab, "johab", "Johab", "JOHAB"},
};

// The table is in the enum's order, so a value indexes its own row.
constexpr bool in_order() {
  // Row 0 must hold Utf8, whose value is 0, row 4 Windows1252, and so on; two swapped rows fail at
  // the first of them.
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<std::size_t>(kTable[i].encoding) != i) return false;
  return true;
}
static_assert(in_order(), "the encodings table follows the enum's order");

}  // namespace

std::span<const EncodingInfo> all_encodings() { return kTable; }

// There is no bounds check, so e must be a declared enumerator and not a number cast from
// elsewhere. The reference points into the static table and stays valid.
const EncodingInfo& encoding_info(Encoding e) { return kTable[static_cast<std::size_t>(e)]; }

std::string_view encoding_id(Encoding e) { return encoding_info(e).id; }

std::optional<Encoding> parse_encoding(std::string_view id) {
  // Ids are compared byte for byte: "utf-8" is found, "UTF-8" gives nullopt.
  for (const EncodingInfo& info : kTable)
    if (info.id == id) return info.encoding;
  return std::nullopt;
}

std::string_view byte_order_mark(Encoding e) {
  switch (e) {
    case Encoding::Utf8Bom: return kUtf8Bom;
    case Encoding::Utf16Le: return kUtf16LeBom;
    case Encoding::Utf16Be: return kUtf16BeBom;
    // Plain Utf8 lands here too; the mark is what sets Utf8Bom apart from it.
    default: return {};
  }
}

bool is_utf16(Encoding e) { return e == Encoding::Utf16Le || e == Encoding::Utf16Be; }

// Windows1252 has "CP1252" and counts as legacy; Utf16Le has an empty name, whose first character
// is the terminator, and does not. A row's converter must therefore never be null.
bool is_legacy(Encoding e) { return encoding_info(e).converter[0] != '\0'; }

}  // namespace tolvane::documents
