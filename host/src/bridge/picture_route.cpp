/*
 * Maps a picture URL to a file and a type, and checks the file's bytes against that type.
 * picture_file_for judges by the name alone, so picture_content_matches is needed once the bytes
 * are read. PictureBudget separately counts the bytes held, with a give_back due for each
 * successful take.
 */
#include "bridge/picture_route.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "bridge/percent.hpp"

namespace tolvane::bridge {
namespace {

struct PictureType {
  std::string_view extension;
  PictureKind kind;
  const char* content_type;
};

// Extensions are in lower case because the name is lowered before the comparison. An .apng file
// shares the Png kind, as it begins with the same signature.
constexpr std::array<PictureType, 9> kPictureTypes{{
    {".png", PictureKind::Png, "image/png"},
    {".jpg", PictureKind::Jpeg, "image/jpeg"},
    {".jpeg", PictureKind::Jpeg, "image/jpeg"},
    {".gif", PictureKind::Gif, "image/gif"},
    {".webp", PictureKind::Webp, "image/webp"},
    {".bmp", PictureKind::Bmp, "image/bmp"},
    {".ico", PictureKind::Ico, "image/x-icon"},
    {".svg", PictureKind::Svg, "image/svg+xml"},
    {".apng", PictureKind::Png, "image/apng"},
}};

bool starts_with(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

// SVG is text: after white space, a byte-order mark, an XML declaration,
// comments or a doctype, the first element must be <svg. Loaded as an
// image its scripts never run.
bool looks_like_svg(std::string_view bytes) {
  size_t i = starts_with(bytes, "\xEF\xBB\xBF") ? 3 : 0;
  const auto skip_space = [&] {
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
  };
  // Each pass skips one declaration, comment or doctype; text with 64 of them before its first
  // element is refused.
  for (int guard = 0; guard < 64; ++guard) {
    skip_space();
    const std::string_view rest = bytes.substr(std::min(i, bytes.size()));
    if (starts_with(rest, "<?")) {
      i = bytes.find("?>", i);
      if (i == std::string_view::npos) return false;
      i += 2;
    } else if (starts_with(rest, "<!--")) {
      i = bytes.find("-->", i);
      if (i == std::string_view::npos) return false;
      i += 3;
    } else if (starts_with(rest, "<!")) {
      i = bytes.find('>', i);
      if (i == std::string_view::npos) return false;
      i += 1;
    } else {
      // The byte after the name must end it: "<svg>" passes, "<svgx>" and a bare "<svg" do not.
      return starts_with(rest, "<svg") && rest.size() > 4 &&
             (std::isspace(static_cast<unsigned char>(rest[4])) || rest[4] == '>' || rest[4] == '/');
    }
  }
  return false;
}

}  // namespace

std::optional<PictureFile> picture_file_for(std::string_view route_path) {
  if (!route_path.starts_with(kPictureRoute)) return std::nullopt;
  // The route keeps the file: URL's path, percent-encoded, from its "/".
  auto path = percent_decoded(route_path.substr(kPictureRoute.size() - 1));
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  std::string name = path->substr(path->find_last_of('/') + 1);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // The name must be longer than the extension, so "A.PNG" matches and a file called just ".png"
  // does not.
  for (const auto& type : kPictureTypes)
    if (name.size() > type.extension.size() && name.ends_with(type.extension))
      return PictureFile{std::move(*path), type.kind, type.content_type};
  return std::nullopt;
}

bool picture_content_matches(PictureKind kind, std::string_view bytes) {
  switch (kind) {
    case PictureKind::Png: return starts_with(bytes, "\x89PNG\r\n\x1a\n");
    case PictureKind::Jpeg: return starts_with(bytes, "\xFF\xD8\xFF");
    case PictureKind::Gif: return starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a");
    case PictureKind::Webp: return starts_with(bytes, "RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP";
    case PictureKind::Bmp: return starts_with(bytes, "BM") && bytes.size() >= 26;
    // The explicit length 4 is needed, since the literal begins with a zero byte and would
    // otherwise count as empty.
    case PictureKind::Ico: return bytes.size() >= 6 && starts_with(bytes, std::string_view("\0\0\1\0", 4));
    case PictureKind::Svg: return looks_like_svg(bytes);
  }
  return false;
}

bool PictureBudget::take(std::int64_t size) {
  // With nothing held, any size is let in, so a picture above the limit can still be served alone.
  // With a limit of 100, a first take of 150 succeeds and a following take of 1 fails until the
  // 150 are given back.
  if (held_ > 0 && held_ + size > limit_) return false;
  held_ += size;
  return true;
}

void PictureBudget::give_back(std::int64_t size) { held_ = std::max<std::int64_t>(0, held_ - size); }

}  // namespace tolvane::bridge
