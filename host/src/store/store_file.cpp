#include "store/store_file.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "documents/document_file.hpp"
#include "documents/file_io.hpp"
#include "store/store_salvage.hpp"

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
  loaded_ = Loaded{name, std::move(path), Json::object(), {}, Json::object(), std::nullopt, std::nullopt};
  DiskContent content = read_store_disk(loaded_->path);
  switch (content.state) {
    case DiskState::Missing: return Json(nullptr);
    case DiskState::Read:
      loaded_->entries = std::move(content.entries);
      loaded_->synced = content.id;
      return Json(nullptr);
    case DiskState::Failed:
      // Nothing is known of the file: saves stay away from it until it reads.
      loaded_->blocked = content.reason;
      return Json(nullptr);
    case DiskState::Damaged: break;
  }
  // Under the lock, so that two instances starting together move it once.
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  auto lock = StoreLock::take(loaded_->path);
  if (lock) content = read_store_disk(loaded_->path);
  switch (content.state) {
    case DiskState::Missing: return Json(nullptr);
    case DiskState::Read:
      loaded_->entries = std::move(content.entries);
      loaded_->synced = content.id;
      return Json(nullptr);
    case DiskState::Failed: loaded_->blocked = content.reason; return Json(nullptr);
    case DiskState::Damaged: break;
  }
  Damage damage = set_aside(content);
  loaded_->entries = damage.entries;
  // Every salvaged key is this instance's to write: into a fresh file at
  // once, so that a crash before the next save does not leave them only in
  // the damaged copy.
  for (const auto& [key, value] : damage.entries.items()) loaded_->touched.insert(key);
  if (damage.moved_to && lock) (void)write_merged();
  return damage_json(damage);
}

StoreFile::Damage StoreFile::set_aside(const DiskContent& content) {
  Damage damage{loaded_->path, std::nullopt, content.reason, std::nullopt, salvage_entries(content.bytes)};
  auto moved = move_aside(loaded_->path, std::time(nullptr));
  if (moved) {
    damage.moved_to = *moved;
    loaded_->blocked.reset();
  } else {
    damage.not_moved = moved.error();
    loaded_->blocked = "is damaged (" + content.reason + ") and could not be moved aside (" + moved.error() +
                       "), so nothing is written over it";
  }
  return damage;
}

Json StoreFile::damage_json(const Damage& d) {
  Json salvaged = Json::array();
  // An empty snapshot slot holds null: nothing worth naming was kept in it.
  for (const auto& [key, value] : d.entries.items())
    if (!value.is_null()) salvaged.push_back(key);
  Json j = {{"path", d.path},
            {"movedTo", d.moved_to ? Json(*d.moved_to) : Json(nullptr)},
            {"reason", d.reason},
            {"salvaged", std::move(salvaged)}};
  if (d.not_moved) j["notMoved"] = *d.not_moved;
  return Json{{"damaged", std::move(j)}};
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
  loaded_->touched.insert(key);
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
  const bool was = (*entries)->erase(key) > 0;
  if (was) loaded_->touched.insert(key);
  return Json(was);
}

Result<Json> StoreFile::clear() {
  auto entries = loaded("clear");
  if (!entries) return fail(entries.error());
  for (const auto& [key, value] : (*entries)->items()) loaded_->touched.insert(key);
  **entries = Json::object();
  return Json(nullptr);
}

Result<Json> StoreFile::reset() { return clear(); }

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
  DiskContent content = read_store_disk(loaded_->path);
  switch (content.state) {
    case DiskState::Read:
    case DiskState::Missing:
      loaded_->entries = std::move(content.entries);
      loaded_->touched.clear();
      loaded_->blocked.reset();
      loaded_->synced = content.id;
      return Json(nullptr);
    case DiskState::Failed:
    case DiskState::Damaged: break;
  }
  // An explicit reread must not silently drop the entries in memory.
  return fail("could not reload the store " + loaded_->name + ": " + content.reason);
}

Result<Json> StoreFile::save() {
  if (auto entries = loaded("save"); !entries) return fail(entries.error());
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(loaded_->path).parent_path(), ec);
  if (ec) return documents::file_io::io_failure(ec.value());
  // Another instance may share the file: under the lock, the file as it is
  // now takes this instance's own changes and nothing else of its memory.
  auto lock = StoreLock::take(loaded_->path);
  if (!lock) return fail(loaded_->blocked ? loaded_->path + " " + *loaded_->blocked : lock.error());
  // Nobody replaced the file since this instance's last read or write: it
  // needs no reread (a store holding snapshots is megabytes to parse).
  if (loaded_->synced && !loaded_->blocked && file_id(loaded_->path) == loaded_->synced) {
    Status written = write_entries(loaded_->entries);
    if (!written) return fail(written.error());
    loaded_->touched.clear();
    return Json(nullptr);
  }
  DiskContent content = read_store_disk(loaded_->path);
  Json reply(nullptr);
  switch (content.state) {
    case DiskState::Missing:
    case DiskState::Read: loaded_->blocked.reset(); break;
    case DiskState::Failed: return fail("could not read " + loaded_->path + " before writing it: " + content.reason);
    case DiskState::Damaged: {
      // Damaged since it was read: set aside like at the start, never
      // replaced; what another instance had in it and this one has not is kept.
      Damage damage = set_aside(content);
      if (!damage.moved_to) return fail(loaded_->path + " " + *loaded_->blocked);
      for (const auto& [key, value] : damage.entries.items())
        if (!loaded_->entries.contains(key)) loaded_->entries[key] = value;
      content.entries = std::move(damage.entries);
      reply = damage_json(damage);
      break;
    }
  }
  loaded_->disk = std::move(content.entries);
  Status written = write_merged();
  if (!written) return fail(written.error());
  return reply;
}

Status StoreFile::write_merged() {
  // Called under the lock, with disk holding the file as just read.
  Json merged = std::move(loaded_->disk);
  loaded_->disk = Json::object();
  if (!merged.is_object()) merged = Json::object();
  for (const std::string& key : loaded_->touched) {
    auto it = loaded_->entries.find(key);
    if (it == loaded_->entries.end()) merged.erase(key);
    else merged[key] = *it;
  }
  Status written = write_entries(merged);
  if (!written) return written;
  loaded_->entries = std::move(merged);
  loaded_->touched.clear();
  return written;
}

Status StoreFile::write_entries(const Json& entries) {
  // Through a temporary file and a rename, so that a crash or a full disk
  // never leaves a truncated store behind.
  loaded_->synced.reset();
  Status written = documents::replace_file(loaded_->path, store_text(entries));
  if (written) loaded_->synced = file_id(loaded_->path);
  return written;
}

Result<Json> StoreFile::close() {
  if (auto entries = loaded("close"); !entries) return fail(entries.error());
  loaded_.reset();
  return Json(nullptr);
}

}  // namespace tolvane::store
