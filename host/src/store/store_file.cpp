#include "store/store_file.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/unique_fd.hpp"
#include "documents/document_file.hpp"
#include "documents/file_io.hpp"

namespace tolvane::store {
namespace {

using Json = nlohmann::json;

// Shortest digits that read back to the same double, laid out the way the
// page's own JSON.stringify writes numbers: plain decimals between 1e-7 and
// 1e21, an exponent ("1e-7", "1.5e+300") outside, and no ".0" on whole
// numbers. nlohmann's own dump would write 1.0 and 1e-07.
void append_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";  // JSON has no such numbers
    return;
  }
  if (d == 0) {
    out += std::signbit(d) ? "-0" : "0";
    return;
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  (void)ec;  // 64 bytes always hold a shortest scientific double
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  bool negative = false;
  if (sci.front() == '-') {
    negative = true;
    sci.remove_prefix(1);
  }
  const auto e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at))
    if (c != '.') digits += c;
  int exp10 = 0;
  std::string_view exp_text = sci.substr(e_at + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);

  // value = 0.digits * 10^n
  const int k = static_cast<int>(digits.size());
  const int n = exp10 + 1;
  if (negative) out += '-';
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(digits, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += n - 1 < 0 ? '-' : '+';
    out += std::to_string(std::abs(n - 1));
  }
}

void append_string(std::string& out, const std::string& s) {
  // Standard escaping, UTF-8 kept as is; text that is not UTF-8 (it cannot
  // come from parsed JSON, but a caller may build values by hand) gets U+FFFD.
  out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append_value(std::string& out, const Json& v, std::size_t indent) {
  switch (v.type()) {
    case Json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        if (!first) out += ",\n";
        first = false;
        out.append(indent + 2, ' ');
        append_string(out, key);
        out += ": ";
        append_value(out, item, indent + 2);
      }
      out += '\n';
      out.append(indent, ' ');
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      bool first = true;
      for (const Json& item : v) {
        if (!first) out += ",\n";
        first = false;
        out.append(indent + 2, ' ');
        append_value(out, item, indent + 2);
      }
      out += '\n';
      out.append(indent, ' ');
      out += ']';
      return;
    }
    case Json::value_t::string: append_string(out, v.get_ref<const std::string&>()); return;
    case Json::value_t::number_float: append_double(out, v.get<double>()); return;
    default:  // null, boolean, integers: nlohmann writes them exactly
      out += v.dump();
      return;
  }
}

enum class FileState { Missing, Unreadable, Damaged, Read };

struct FileContent {
  FileState state;
  Json entries;  // an object when state is Read
  std::string reason;
};

FileContent read_store_file(const std::string& path) {
  // O_NONBLOCK and the kind check: a FIFO or a device in the file's place
  // would otherwise block the start for good or be read without end.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return {FileState::Missing, Json::object(), {}};
    return {FileState::Unreadable, Json::object(), std::strerror(err)};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return {FileState::Unreadable, Json::object(), "not a regular file"};
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      return {FileState::Unreadable, Json::object(), std::strerror(err)};
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  Json parsed = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return {FileState::Damaged, Json::object(), "the file is not JSON"};
  if (!parsed.is_object()) return {FileState::Damaged, Json::object(), "the file does not hold a JSON object"};
  return {FileState::Read, std::move(parsed), {}};
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string store_text(const Json& entries) {
  std::string out;
  append_value(out, entries, 0);
  return out;
}

StoreFile::StoreFile(std::string folder) : folder_(std::move(folder)) {}

std::optional<std::string> StoreFile::path() const {
  if (!loaded_) return std::nullopt;
  return loaded_->path;
}

Result<Json> StoreFile::load(const std::string& name) {
  if (!is_plain_file_name(name))
    return fail("store name must be a plain file name inside the application data folder: " + name);
  // Only the first load reads the file: later loads of the same store (a
  // reloaded page) keep what is in memory.
  if (loaded_ && loaded_->name == name) return Json(nullptr);
  std::string path = (std::filesystem::path(folder_) / name).string();
  // A missing, unreadable or damaged file starts an empty store; the next
  // save replaces it.
  FileContent content = read_store_file(path);
  loaded_ = Loaded{name, std::move(path), std::move(content.entries)};
  return Json(nullptr);
}

Result<Json*> StoreFile::loaded(std::string_view op) {
  if (!loaded_) return fail("store." + std::string(op) + ": no store is loaded");
  return &loaded_->entries;
}

Result<Json> StoreFile::get(const std::string& key) {
  auto entries = loaded("get");
  if (!entries) return fail(entries.error());
  auto it = (*entries)->find(key);
  return it == (*entries)->end() ? Json(nullptr) : *it;
}

Result<Json> StoreFile::set(const std::string& key, const Json& value) {
  auto entries = loaded("set");
  if (!entries) return fail(entries.error());
  (**entries)[key] = value;
  return Json(nullptr);
}

Result<Json> StoreFile::has(const std::string& key) {
  auto entries = loaded("has");
  if (!entries) return fail(entries.error());
  return Json((*entries)->contains(key));
}

Result<Json> StoreFile::remove(const std::string& key) {
  auto entries = loaded("delete");
  if (!entries) return fail(entries.error());
  return Json((*entries)->erase(key) > 0);
}

Result<Json> StoreFile::clear() {
  auto entries = loaded("clear");
  if (!entries) return fail(entries.error());
  **entries = Json::object();
  return Json(nullptr);
}

Result<Json> StoreFile::reset() {
  auto entries = loaded("reset");
  if (!entries) return fail(entries.error());
  **entries = Json::object();
  return Json(nullptr);
}

Result<Json> StoreFile::list(std::string_view op, Listing what) {
  auto entries = loaded(op);
  if (!entries) return fail(entries.error());
  Json out = Json::array();
  for (const auto& [key, value] : (*entries)->items()) {
    if (what == Listing::Keys) out.push_back(key);
    else if (what == Listing::Values) out.push_back(value);
    else out.push_back(Json::array({key, value}));
  }
  return out;
}

Result<Json> StoreFile::keys() { return list("keys", Listing::Keys); }
Result<Json> StoreFile::values() { return list("values", Listing::Values); }
Result<Json> StoreFile::entries() { return list("entries", Listing::Entries); }

Result<Json> StoreFile::length() {
  auto entries = loaded("length");
  if (!entries) return fail(entries.error());
  return Json((*entries)->size());
}

Result<Json> StoreFile::reload() {
  if (auto entries = loaded("reload"); !entries) return fail(entries.error());
  FileContent content = read_store_file(loaded_->path);
  switch (content.state) {
    case FileState::Read:
    case FileState::Missing: loaded_->entries = std::move(content.entries); return Json(nullptr);
    case FileState::Unreadable:
    case FileState::Damaged: break;
  }
  // An explicit reread must not silently drop the entries in memory.
  return fail("could not reload the store " + loaded_->name + ": " + content.reason);
}

Result<Json> StoreFile::save() {
  if (auto entries = loaded("save"); !entries) return fail(entries.error());
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(loaded_->path).parent_path(), ec);
  if (ec) return documents::file_io::io_failure(ec.value());
  // Through a temporary file and a rename, so that a crash or a full disk
  // never leaves a truncated store behind: the store holds every preference
  // and every crash-recovery snapshot at once.
  Status written = documents::replace_file(loaded_->path, store_text(loaded_->entries));
  if (!written) return fail(written.error());
  return Json(nullptr);
}

Result<Json> StoreFile::close() {
  if (auto entries = loaded("close"); !entries) return fail(entries.error());
  loaded_.reset();
  return Json(nullptr);
}

}  // namespace tolvane::store
