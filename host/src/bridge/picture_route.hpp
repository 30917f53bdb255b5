#pragma once
// The picture route: the page cannot load file: URLs, so the host hands it
// the pictures a document shows, under one path of the page's own origin.
// Only regular files are served whose name ends in an image extension and
// whose first bytes say they are that kind of image; anything else is
// refused, whatever the file is. This is the route's plain part (which
// path, which kind, whether the bytes match, how much may be held at once);
// the shell opens and streams the file off the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::bridge {

inline constexpr std::string_view kPictureRoute = "/local-image/";

// The largest picture served, and how many bytes of pictures are handed to
// the page at once; a picture that would pass that waits until earlier ones
// are done (one alone is always let through). WebKit reads a stream ahead
// of the web process and queues what it read, so large pictures go one by
// one; small ones still go together.
inline constexpr std::int64_t kLargestPicture = 64 * 1024 * 1024;
inline constexpr std::int64_t kPicturesAtOnce = 64 * 1024 * 1024;

// How many first bytes the content check looks at (an SVG may open with
// comments and a doctype).
inline constexpr std::size_t kPictureHead = 64 * 1024;

enum class PictureKind { Png, Jpeg, Gif, Webp, Bmp, Ico, Svg };

struct PictureFile {
  std::string path;
  PictureKind kind;
  const char* content_type;
};

// The file behind a route path ("/local-image/<percent-encoded absolute
// path>"): nothing for another path, a broken escape, a NUL, a relative
// path or a name without an image extension.
std::optional<PictureFile> picture_file_for(std::string_view route_path);

// Whether a file's first bytes are those of its kind of picture.
bool picture_content_matches(PictureKind kind, std::string_view head);

// The bytes being handed over at once, against kPicturesAtOnce.
class PictureBudget {
 public:
  explicit PictureBudget(std::int64_t limit = kPicturesAtOnce) : limit_(limit) {}
  // Takes `size` bytes when they fit (or nothing else is held); false: wait.
  bool take(std::int64_t size);
  void give_back(std::int64_t size);
  std::int64_t held() const { return held_; }

 private:
  std::int64_t limit_;
  std::int64_t held_ = 0;
};

}  // namespace tolvane::bridge
