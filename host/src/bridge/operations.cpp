// Every operation the page may call, one row each: its name, its arguments,
// the thread it runs on, and its handler. Anything not listed here (closing,
// retitling, moving or resizing the window, creating windows, ...) is
// refused by the dispatcher.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/base64.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/expected_file.hpp"
#include "bridge/folder_search.hpp"
#include "documents/document_file.hpp"
#include "documents/editorconfig_files.hpp"
#include "documents/encoding_fit.hpp"
#include "documents/legacy_guess.hpp"
#include "documents/picture_file.hpp"
#include "folders/background.hpp"
#include "folders/entry_ops.hpp"
#include "folders/listing.hpp"
#include "store/store_file.hpp"

namespace tolvane::bridge {
namespace {

using documents::encoding_id;
using documents::eol_id;

// Builds the answer to read_document. The keys size, mtimeMs, dev and ino are spelled as in
// stat_json and written_json, so the page can compare a file's state after a read, a stat or a
// write key by key. Renaming one here means renaming it there too.
Json read_json(const documents::ReadResult& r) {
  Json j = Json::object();
  j["content"] = r.content;
  j["encoding"] = encoding_id(r.encoding);
  j["eol"] = eol_id(r.eol);
  j["size"] = r.size;
  j["mtimeMs"] = r.mtime_ms;
  j["dev"] = r.dev;
  j["ino"] = r.ino;
  j["writable"] = r.writable;
  // Said only when they hold: most files are read exactly, in one style.
  if (!r.exact) j["exact"] = false;
  // Absent means the usual case for both optional keys, with opposite senses: no "exact" means the
  // read was exact, no "mixedEol" means one line-ending style. An exact read of a mixed file
  // therefore carries "mixedEol": true and no "exact" key at all. The page must not take a missing
  // "exact" for false.
  if (r.mixed_eol) j["mixedEol"] = true;
  return j;
}

// Builds the answer to stat_document. The five keys are present in every answer; a value the stat
// does not have becomes null instead of being left out. The tests ask whether a value is present,
// not whether it is nonzero, so an empty file answers size 0 and not null.
Json stat_json(const documents::StatResult& r) {
  Json j = Json::object();
  j["exists"] = r.exists;
  j["mtimeMs"] = r.mtime_ms ? Json(*r.mtime_ms) : Json(nullptr);
  j["size"] = r.size ? Json(*r.size) : Json(nullptr);
  j["dev"] = r.dev ? Json(*r.dev) : Json(nullptr);
  j["ino"] = r.ino ? Json(*r.ino) : Json(nullptr);
  return j;
}

// Builds the answer to write_document: the state of the file as just written. The page can take
// these four values as the file's known state without sending a stat after the save. Each inner
// pair starts with a text, which is what makes the JSON library build an object here and not an
// array of arrays.
Json written_json(const documents::FileIdentity& id) {
  return Json{{"mtimeMs", id.mtime_ms}, {"dev", id.dev}, {"ino", id.ino}, {"size", id.size}};
}

// Turns the result of an action that yields no data into an answer: success becomes JSON null, and
// a failure keeps its error text. Both branches name Result<Json> because the conditional needs
// one common type.
Result<Json> done(const Status& s) { return s ? Result<Json>(Json(nullptr)) : Result<Json>(fail(s.error())); }

// The texts of a list, in order; anything else in it is skipped.
std::vector<std::string> texts(const Json* list) {
  // A null pointer, which is how an optional list that was not sent arrives, gives an empty
  // vector, so callers need no test of their own. The result can be shorter than the list: ["a",
  // 3, "b"] gives "a", "b", and "b" moves from index 2 to 1. Code that takes an index has to count
  // in the result.
  std::vector<std::string> out;
  if (list)
    for (const Json& item : *list)
      if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

// [{name, extensions: [text...]}...]; entries of another shape are skipped.
std::vector<FileChooser::Filter> filters(const Json* list) {
  // Reads the file type choices for the two file dialogs. It is lenient by design of its checks: a
  // wrong part is replaced or dropped, and the dialog still opens.
  std::vector<FileChooser::Filter> out;
  if (!list) return out;
  for (const Json& f : *list) {
    // Must come before the lookups below, which are meant for objects: a stray text or number in
    // the list is passed over here.
    if (!f.is_object()) continue;
    const auto name = f.find("name");
    const auto extensions = f.find("extensions");
    // Each iterator is compared with end() before it is followed, since either member may be
    // missing. A nameless filter is called "Files", and missing or non-list extensions become an
    // empty list. For example {"extensions": ["md", 1]} gives the name "Files" with the one
    // extension "md".
    out.push_back({name != f.end() && name->is_string() ? name->get<std::string>() : "Files",
                   extensions != f.end() && extensions->is_array() ? texts(&*extensions) : std::vector<std::string>{}});
  }
  return out;
}

// A folder's entries as the tree reads them.
Json entries_json(const std::vector<folders::Entry>& entries) {
  // Starting from an explicit array makes an empty folder answer [] and not null, so the page can
  // loop over the answer without a special case.
  Json list = Json::array();
  for (const auto& e : entries) {
    Json j{{"name", e.name}, {"folder", e.folder}};
    // The two flags are sent just when true, which keeps the answer for a big folder small; a
    // missing flag reads as false. "folder" is different and is sent for plain files too, as
    // false.
    if (e.ignored) j["ignored"] = true;
    if (e.hidden) j["hidden"] = true;
    list.push_back(std::move(j));
  }
  return list;
}

// Quick open keeps to this many files; a larger tree is cut off and says so.
constexpr size_t kFileListLimit = 200000;

// A change of the tree, made off the main loop (a trash of a big folder takes a while).
template <class Change>
void change_in_background(Change change, Reply reply) {
  // The status is shared by the two functions below: the first writes it, the second reads it, and
  // the shared pointer keeps it alive until the later of them is gone. The initial Done is only a
  // starting value that the change's own result replaces.
  auto status = std::make_shared<Status>(Done{});
  // The second function relies on running after the first, since it reads what the first stored.
  // The reply moves into it, so the page hears nothing until the change has succeeded or failed.
  // The change is called through a const capture and so must be callable as const, as an ordinary
  // lambda is.
  folders::run_in_background([status, change] { *status = change(); },
                             [status, reply = std::move(reply)] { reply(done(*status)); });
}

// A row: the arguments are the handler's Args type, so the checks and what
// the handler may read come from one declaration.
template <class... A, class Handler>
constexpr Operation row(std::string_view name, Runs runs, Handler) {
  // The handler parameter has no name because just its type is used: Handler{} makes a new one for
  // each call. That works for lambdas without captures, and one with captures would not compile
  // here. What a handler needs must come from the context, its arguments or a template parameter.
  // The rules go into the table, and the same Args type then wraps the raw JSON for the handler.
  return {name, Args<A...>::rules, runs,
          [](Context& c, const Json& args, Reply reply) { Handler{}(c, Args<A...>(args), std::move(reply)); }};
}
// The short form for rows that name no thread: they run on the main thread. A handler written this
// way must return quickly, because the window waits meanwhile; the folder rows with slow work pass
// it to run_in_background, and file work names Runs::FileWorker.
template <class... A, class Handler>
constexpr Operation row(std::string_view name, Handler handler) {
  return row<A...>(name, Runs::MainThread, handler);
}

// A window query: no arguments, answered by the window shell.
template <WindowQuery Q>
constexpr Operation window_query(std::string_view name) {
  // The query is a template parameter and not a function argument, so the lambda can use it
  // without capturing it, which row requires. The host's answer is passed on as it is.
  return row<>(name, [](Context& c, const auto&, Reply reply) { reply(c.host.window_query(Q)); });
}

// The store's operations all answer JSON; every one but load needs a loaded store.
template <auto Method>
constexpr Operation store_op(std::string_view name) {
  // The method is a template parameter for the same reason as in window_query: the lambda may not
  // capture. It suits store methods that take no arguments and whose result a reply accepts
  // directly; load, get, set, has and delete take arguments and have rows of their own.
  return row<>(name, [](Context& c, const auto&, Reply reply) { reply((c.store.*Method)()); });
}

// Each handler owns its reply and uses it once on each path: it calls it, or moves it on to
// whatever finishes the work. After such a move the handler must not touch it again. A new
// operation needs a row here and nothing else in this table, as to_array counts the rows itself.
const auto kOperations = std::to_array<Operation>({
    // ---- the nine host commands ----
    // With an encoding, the file is read in it instead of the one detected.
    row<Text<"path">, MaybeText<"encoding">>("read_document", Runs::FileWorker,
                                             [](Context&, const auto& a, Reply reply) {
                                               // The encoding is optional, and its presence alone
                                               // picks the function. An encoding that was sent is
                                               // passed on as text; a bad one is for
                                               // read_document_as to report, and the error comes
                                               // back through the same reply as a failed read.
                                               const auto& as = arg<"encoding">(a);
                                               auto r = as ? documents::read_document_as(arg<"path">(a), *as)
                                                           : documents::read_document(arg<"path">(a));
                                               r ? reply(read_json(*r)) : reply(fail(r.error()));
                                             }),
    // With `expected`, nothing is written over a file the page has not seen.
    row<Text<"path">, Text<"content">, Text<"encoding">, Text<"eol">, MaybeValue<"expected">>(
        "write_document", Runs::FileWorker,
        [](Context&, const auto& a, Reply reply) {
          // Parsed before anything is written: when the page sends an `expected` that cannot be
          // understood, the call fails here and the file stays as it was. A missing one is handed
          // over as well, so expected_from_json decides what its absence means.
          auto expected = expected_from_json(arg<"expected">(a));
          if (!expected) return reply(fail(expected.error()));
          auto r = documents::write_document(arg<"path">(a), arg<"content">(a), arg<"encoding">(a), arg<"eol">(a),
                                             *expected);
          // The page should keep this identity as the new known state of the file. The one it had
          // from its last read describes the file before this write.
          r ? reply(written_json(*r)) : reply(fail(r.error()));
        }),
    // Whether the encoding holds the text, asked before a save that would
    // fail; when it does not, why, and the legacy encodings that do.
    row<Text<"content">, Text<"encoding">>(
        "check_encoding", Runs::FileWorker,
        [](Context&, const auto& a, Reply reply) {
          // An unknown encoding name is a failed call, while a known encoding that cannot hold the
          // text is a successful one that answers "holds": false. The page has to tell these
          // apart: the first is a mistake in the request, the second a question for the user.
          const auto encoding = documents::parse_encoding(arg<"encoding">(a));
          if (!encoding) return reply(fail("unsupported encoding: " + std::string(arg<"encoding">(a))));
          const auto fit = documents::check_fit(arg<"content">(a), *encoding, documents::legacy::desktop_languages());
          // The presence of a problem is the verdict. Without one the answer is just {"holds":
          // true}, with no "reason" and no "fitting", so the page must look at "holds" before
          // reading the other two.
          if (!fit.problem) return reply(Json{{"holds", true}});
          // An explicit array, so that the answer has "fitting": [] and not null when no legacy
          // encoding holds the text either.
          Json fitting = Json::array();
          for (auto e : fit.fitting) fitting.push_back(encoding_id(e));
          reply(Json{{"holds", false}, {"reason", *fit.problem}, {"fitting", std::move(fitting)}});
        }),
    // A stat goes the same way as reads and writes, so that it can never
    // overtake a write sent before it (it would see the new file before the
    // page knows it saved it).
    row<Text<"path">>("stat_document", Runs::FileWorker,
                      [](Context&, const auto& a, Reply reply) {
                        // "exists": false is part of a successful answer, with null for the values
                        // the stat lacks. Just an error from stat_document itself makes the call
                        // fail.
                        auto r = documents::stat_document(arg<"path">(a));
                        r ? reply(stat_json(*r)) : reply(fail(r.error()));
                      }),
    // The indentation settings around a document, read while it opens.
    row<Text<"path">>("editorconfig_files", Runs::FileWorker,
                      [](Context&, const auto& a, Reply reply) {
                        // The loop keeps the returned list alive until it ends, which is why the
                        // texts can be moved out of its elements instead of copied. A document
                        // without such files gets an empty array. The order of the files is kept
                        // as editorconfig_files gives it.
                        Json list = Json::array();
                        for (auto& f : documents::editorconfig_files(arg<"path">(a)))
                          list.push_back(Json{{"dir", std::move(f.dir)}, {"text", std::move(f.text)}});
                        reply(std::move(list));
                      }),
    // Desktop paths have no separate display name.
    row<Text<"uri">>("picked_name",
                     [](Context&, const auto&, Reply reply) {
                       // The uri has to be sent, as the row declares it, but it has no influence
                       // on the answer: both members are null for any uri.
                       reply(Json{{"name", nullptr}, {"mimeType", nullptr}});
                     }),
    row<>("take_open_paths",
          [](Context& c, const auto&, Reply reply) {
            Json paths = c.host.take_open_paths();
            // Has to come before the reply, for two reasons: the reply moves the list away, and
            // the page may use one of these paths in its very next call, by when the dispatcher
            // must know it.
            c.dispatcher.hand_over(paths);
            reply(std::move(paths));
          }),
    row<>("show_main_window", [](Context& c, const auto&, Reply reply) { reply(c.host.show_main_window()); }),
    row<>("quit_app",
          [](Context& c, const auto&, Reply reply) {
            // Answered first, while the page is still there to receive it; quitting first could
            // leave the call without an answer.
            reply(Json(nullptr));
            c.host.quit_app();
          }),
    row<>("print_webview", [](Context& c, const auto&, Reply reply) { c.host.print_webview(std::move(reply)); }),
    row<Text<"path">>("export_pdf", [](Context& c, const auto& a,
                                       Reply reply) { c.host.export_pdf(arg<"path">(a), std::move(reply)); }),
    // Answers when the file is written, or with pandoc's own error text.
    row<Text<"path">, Text<"format">, Text<"text">, MaybeText<"folder">>("export.pandoc",
                                                                         [](Context& c, const auto& a, Reply reply) {
                                                                           // A missing folder reaches the host as an empty
                                                                           // text, so the host sees no difference between the
                                                                           // two. The reply goes along with the call and is
                                                                           // kept by the host until pandoc is done, which is
                                                                           // why export.cancel can be called in between.
                                                                           c.host.export_with_pandoc(
                                                                               arg<"path">(a), arg<"format">(a),
                                                                               arg<"text">(a),
                                                                               arg<"folder">(a).value_or(std::string()),
                                                                               std::move(reply));
                                                                         }),
    row<>("export.cancel",
          [](Context& c, const auto&, Reply reply) {
            // This answers the cancel call alone. The export has its own reply, which went to the
            // host with export_with_pandoc and is not touched here.
            c.host.cancel_export();
            reply(Json(nullptr));
          }),

    // ---- dialogs ----
    // `items`: a list shown under the message; `defaultButton`: the index of
    // the button Return chooses (the first by default).
    row<Text<"message">, MaybeText<"title">, MaybeText<"kind">, MaybeList<"buttons">, MaybeList<"items">,
        MaybeValue<"defaultButton">>("dialog.message",
                                     [](Context& c, const auto& a, Reply reply) {
                                       std::vector<std::string> buttons = texts(arg<"buttons">(a));
                                       // Guarantees at least one button, so that index 0 below is
                                       // a valid default. It also covers a list that held no texts
                                       // at all.
                                       if (buttons.empty()) buttons.push_back("OK");
                                       const Json* chosen = arg<"defaultButton">(a);
                                       int default_index = 0;
                                       // The argument may be any JSON value, so its type and range
                                       // are tested here. With three buttons, 2 is taken, while 3,
                                       // -1, 1.0 and "1" all fall back to 0. The comparison is
                                       // made in long long before the cast to int, so a huge
                                       // number cannot wrap round into the valid range. The range
                                       // is that of the filtered list, after texts has dropped
                                       // what is not text.
                                       if (chosen && chosen->is_number_integer() && chosen->get<long long>() >= 0 &&
                                           chosen->get<long long>() < static_cast<long long>(buttons.size()))
                                         default_index = static_cast<int>(chosen->get<long long>());
                                       // The fields are given by position. The two empty ones
                                       // after the buttons are the OK and Cancel labels that
                                       // dialog.ask fills; here the list carries the labels. The
                                       // default index had to be worked out before this point,
                                       // because it needs the number of buttons and the list is
                                       // moved away here.
                                       c.host.message_box({MessageBox::Answer::ButtonIndex,
                                                           arg<"title">(a).value_or("Tolvane"),
                                                           arg<"message">(a),
                                                           arg<"kind">(a).value_or("info"),
                                                           std::move(buttons),
                                                           {},
                                                           {},
                                                           texts(arg<"items">(a)),
                                                           default_index},
                                                          std::move(reply));
                                     }),
    row<Text<"message">, MaybeText<"title">, MaybeText<"kind">, MaybeText<"okLabel">,
        MaybeText<"cancelLabel">>("dialog.ask",
                                  [](Context& c, const auto& a, Reply reply) {
                                    // The counterpart of dialog.message: the button list stays
                                    // empty and the two labels are filled, with "Yes" and "No"
                                    // when the page sends none. OkOrCancel also changes the kind
                                    // of answer, which is then not a button index.
                                    c.host.message_box({MessageBox::Answer::OkOrCancel,
                                                        arg<"title">(a).value_or("Tolvane"),
                                                        arg<"message">(a),
                                                        arg<"kind">(a).value_or("info"),
                                                        {},
                                                        arg<"okLabel">(a).value_or("Yes"),
                                                        arg<"cancelLabel">(a).value_or("No"),
                                                        {},
                                                        0},
                                                       std::move(reply));
                                  }),
    row<Text<"message">, MaybeText<"title">>("dialog.confirm",
                                             [](Context& c, const auto& a, Reply reply) {
                                               // Like dialog.ask, but with kind and labels fixed:
                                               // the row declares neither, so the page cannot set
                                               // them through this call.
                                               c.host.message_box({MessageBox::Answer::OkOrCancel,
                                                                   arg<"title">(a).value_or("Tolvane"),
                                                                   arg<"message">(a),
                                                                   "info",
                                                                   {},
                                                                   "OK",
                                                                   "Cancel",
                                                                   {},
                                                                   0},
                                                                  std::move(reply));
                                             }),
    row<MaybeText<"title">, MaybeList<"filters">, MaybeFlag<"multiple">, MaybeFlag<"directory">,
        MaybeText<"defaultPath">>("dialog.open",
                                  [](Context& c, const auto& a, Reply reply) {
                                    // What the user picks may be copied into the documents folder.
                                    Dispatcher& dispatcher = c.dispatcher;
                                    // The leading false asks for an open dialog; dialog.save
                                    // passes true in the same place. The answer comes later, after
                                    // this handler has returned, so the callback holds a reference
                                    // to the dispatcher itself and not to the context. The
                                    // dispatcher must therefore outlive an open dialog.
                                    c.host.file_chooser({false, arg<"title">(a).value_or("Open"),
                                                         filters(arg<"filters">(a)), arg<"multiple">(a).value_or(false),
                                                         arg<"directory">(a).value_or(false), arg<"defaultPath">(a)},
                                                        [&dispatcher, reply = std::move(reply)](Result<Json> r) {
                                                          // Only a successful result has a value to hand over;
                                                          // a failure goes straight to the page. This comes
                                                          // before the reply because the result is moved away
                                                          // there, and because the page may act on the paths
                                                          // as soon as it has them.
                                                          if (r) dispatcher.hand_over(*r);
                                                          reply(std::move(r));
                                                        });
                                  }),
    row<MaybeText<"title">, MaybeList<"filters">, MaybeText<"defaultPath">>("dialog.save",
                                                                            [](Context& c, const auto& a, Reply reply) {
                                                                              // Several files and folders are fixed to false,
                                                                              // since a save has one target file. Unlike in
                                                                              // dialog.open, the chosen path is not handed to the
                                                                              // dispatcher, so the reply can go to the host
                                                                              // without a wrapper.
                                                                              c.host.file_chooser(
                                                                                  {true,
                                                                                   arg<"title">(a).value_or("Save"),
                                                                                   filters(arg<"filters">(a)), false,
                                                                                   false, arg<"defaultPath">(a)},
                                                                                  std::move(reply));
                                                                            }),

    // ---- opener and clipboard ----
    row<Text<"url">>("opener.openUrl",
                     [](Context& c, const auto& a, Reply reply) { c.host.open_url(arg<"url">(a), std::move(reply)); }),
    row<Text<"path">>(
        "opener.revealItemInDir",
        [](Context& c, const auto& a, Reply reply) { c.host.reveal_item(arg<"path">(a), std::move(reply)); }),
    // A long text comes in pieces (see ClipboardPieces); the clipboard
    // changes once, when the last one has come.
    // With html, the whole text is offered as text/html too.
    row<Text<"text">, MaybeFlag<"more">, MaybeFlag<"continued">,
        MaybeFlag<"html">>("clipboard.writeText",
                           [](Context& c, const auto& a, Reply reply) {
                             // Both flags default to false, so a plain call is a whole text. In
                             // pieces, "a" comes with more, "b" with more and continued, "c" with
                             // continued alone; the first two calls answer null at once, and the
                             // third yields "abc". The order of the two flags is the reverse of
                             // the one snapshots.write takes, and as both are plain booleans, the
                             // compiler would not notice a swap.
                             auto whole = c.clipboard.add(arg<"text">(a), arg<"more">(a).value_or(false),
                                                          arg<"continued">(a).value_or(false));
                             if (!whole) return reply(Json(nullptr));
                             // The html flag is read from the call that completes the text; one
                             // sent with an earlier piece has no effect. Just this last call can
                             // report that the clipboard could not be written.
                             reply(done(c.host.write_clipboard(*whole, arg<"html">(a).value_or(false))));
                           }),

    // A picture on the clipboard (image/png as its owner gives it): {data}
    // in base64, or null when there is none.
    row<>("clipboard.readPicture",
          [](Context& c, const auto&, Reply reply) { c.host.read_clipboard_picture(std::move(reply)); }),

    // ---- pictures put into a document ----
    // A new file in folder from data (base64) or a copy of source; never over
    // a file there: a taken name gets a number. Answers {name} as written.
    row<Text<"folder">, Text<"name">, MaybeText<"data">,
        MaybeText<"source">>("picture.save", Runs::FileWorker,
                             [](Context&, const auto& a, Reply reply) {
                               const auto& data = arg<"data">(a);
                               const auto& source = arg<"source">(a);
                               // True when both or neither were sent, so exactly one source
                               // remains after this. The else branch below relies on it when it
                               // follows source without a test.
                               if (data.has_value() == source.has_value())
                                 return reply(fail("a picture needs either data or a source"));
                               // Holds the place until one of the branches below assigns the real
                               // result. Either branch assigns it or has already replied and
                               // returned, so this starting value does not reach the page.
                               Result<std::string> saved = fail("");
                               if (data) {
                                 // Decoding comes before any file is made, so data that is not
                                 // base64 leaves the folder unchanged. It happens on the file
                                 // worker, and a large picture does not hold up the window.
                                 auto bytes = base64_decode(*data);
                                 if (!bytes) return reply(fail("the picture's data is not base64"));
                                 saved = documents::save_new_picture(arg<"folder">(a), arg<"name">(a), *bytes);
                               } else {
                                 saved = documents::copy_new_picture(arg<"folder">(a), arg<"name">(a), *source);
                               }
                               saved ? reply(Json{{"name", *saved}}) : reply(fail(saved.error()));
                             }),

    // ---- window and web view ----
    row<Text<"color">>(
        "window.setBackgroundColor",
        [](Context& c, const auto& a, Reply reply) { reply(done(c.host.set_window_background(arg<"color">(a)))); }),
    row<Text<"color">>(
        "webview.setBackgroundColor",
        [](Context& c, const auto& a, Reply reply) { reply(done(c.host.set_view_background(arg<"color">(a)))); }),
    row<>("window.toggleMaximize", [](Context& c, const auto&, Reply reply) { reply(done(c.host.toggle_maximize())); }),
    window_query<WindowQuery::InnerSize>("window.innerSize"),
    window_query<WindowQuery::Title>("window.title"),
    window_query<WindowQuery::IsMaximized>("window.isMaximized"),
    window_query<WindowQuery::IsFullscreen>("window.isFullscreen"),
    window_query<WindowQuery::IsFocused>("window.isFocused"),
    window_query<WindowQuery::ScaleFactor>("window.scaleFactor"),
    window_query<WindowQuery::Theme>("window.theme"),
    // Asked once at start, before the page lays out its first frame.
    row<List<"families">>(
        "fonts.available",
        [](Context& c, const auto& a, Reply reply) { reply(Json(c.host.font_families(texts(&arg<"families">(a))))); }),

    // ---- application and events ----
    row<>("app.getName", [](Context& c, const auto&, Reply reply) { reply(Json(c.host.identity().name)); }),
    row<>("app.getVersion", [](Context& c, const auto&, Reply reply) { reply(Json(c.host.identity().version)); }),
    row<>("app.getIdentifier", [](Context& c, const auto&, Reply reply) { reply(Json(c.host.identity().identifier)); }),
    // Whether any open document has unsaved changes; the host holds off the
    // end of the desktop session meanwhile.
    row<Flag<"unsaved">>("app.setUnsavedWork",
                         [](Context& c, const auto& a, Reply reply) {
                           // The flag is required, unlike the optional ones elsewhere that fall
                           // back to false: leaving it out must not be read as "nothing unsaved".
                           c.host.set_unsaved_work(arg<"unsaved">(a));
                           reply(Json(nullptr));
                         }),
    // The settings' states for the menu's check items ({"view.wrap": true, ...}).
    row<Value<"checks">>("menu.setChecks",
                         [](Context& c, const auto& a, Reply reply) {
                           // The row accepts any JSON value. The shape is dealt with where an
                           // item's state is looked up: checked_state gives none for an item the
                           // report says nothing about.
                           c.host.set_menu_checks(arg<"checks">(a));
                           reply(Json(nullptr));
                         }),
    row<List<"paths">>("watch_documents",
                       [](Context& c, const auto& a, Reply reply) {
                         // A required list arrives as a reference, an optional one as a pointer
                         // that may be null. texts takes the pointer form, hence the address here
                         // and none at the optional lists above.
                         c.host.watch_documents(texts(&arg<"paths">(a)));
                         reply(Json(nullptr));
                       }),
    row<Text<"event">, MaybeValue<"payload">>("event.emit",
                                              [](Context& c, const auto& a, Reply reply) {
                                                const Json* payload = arg<"payload">(a);
                                                // A payload that was left out and an explicit null
                                                // both arrive as null, so a receiver of the event
                                                // cannot tell them apart.
                                                c.host.send_event(arg<"event">(a), payload ? *payload : Json(nullptr));
                                                reply(Json(nullptr));
                                              }),
    // Only answered when the program runs under automation (benchmarks).
    row<>("automation.servedPaths", [](Context& c, const auto&, Reply reply) { reply(c.host.served_paths()); }),
    // Only answered under automation (tests): what the menu's check items show.
    row<>("automation.menuChecks", [](Context& c, const auto&, Reply reply) { reply(c.host.menu_checks()); }),
    // Only answered under automation (tests): the menus' labels, in the user's language.
    row<>("automation.menuLabels", [](Context& c, const auto&, Reply reply) { reply(c.host.menu_labels()); }),

    // ---- the key-value store (store.* of the preferences file) ----
    row<Text<"name">>("store.load",
                      [](Context& c, const auto& a, Reply reply) { reply(c.store.load(arg<"name">(a))); }),
    row<Text<"key">>("store.get", [](Context& c, const auto& a, Reply reply) { reply(c.store.get(arg<"key">(a))); }),
    // An explicit null is a value (an empty snapshot slot); a missing member
    // is a mistake of the caller.
    row<Text<"key">, Value<"value">>(
        "store.set",
        [](Context& c, const auto& a, Reply reply) { reply(c.store.set(arg<"key">(a), arg<"value">(a))); }),
    row<Text<"key">>("store.has", [](Context& c, const auto& a, Reply reply) { reply(c.store.has(arg<"key">(a))); }),
    row<Text<"key">>("store.delete",
                     [](Context& c, const auto& a, Reply reply) { reply(c.store.remove(arg<"key">(a))); }),
    store_op<&store::StoreFile::clear>("store.clear"),
    store_op<&store::StoreFile::reset>("store.reset"),
    store_op<&store::StoreFile::keys>("store.keys"),
    store_op<&store::StoreFile::values>("store.values"),
    store_op<&store::StoreFile::entries>("store.entries"),
    store_op<&store::StoreFile::length>("store.length"),
    store_op<&store::StoreFile::reload>("store.reload"),
    store_op<&store::StoreFile::save>("store.save"),
    store_op<&store::StoreFile::close>("store.close"),

    // ---- snapshots of unsaved text (see store/snapshot_files.hpp) ----
    // On the file worker: a large text is written without holding up the
    // window, and after the saves sent before it.
    row<Text<"doc">, Value<"meta">, Text<"text">, MaybeFlag<"more">,
        MaybeFlag<"continued">>("snapshot.write", Runs::FileWorker,
                                [](Context& c, const auto& a, Reply reply) {
                                  // Mind the order: continued comes before more, the other way
                                  // round from c.clipboard.add, and both are plain booleans. The
                                  // snapshot rows all run on the file worker, so in this table
                                  // c.snapshots is used from there alone; moving one of them to
                                  // the main thread would let two threads reach it at once.
                                  reply(done(c.snapshots.write(arg<"doc">(a), arg<"meta">(a), arg<"text">(a),
                                                               arg<"continued">(a).value_or(false),
                                                               arg<"more">(a).value_or(false))));
                                }),
    row<Text<"doc">, Value<"entry">>("snapshot.append", Runs::FileWorker,
                                     [](Context& c, const auto& a, Reply reply) {
                                       // The entry may be any JSON value, null included, but it
                                       // must be sent. It shares the worker with snapshot.write,
                                       // so it takes its turn among the snapshot calls instead of
                                       // running beside them.
                                       reply(done(c.snapshots.append(arg<"doc">(a), arg<"entry">(a))));
                                     }),
    row<Text<"doc">>("snapshot.remove", Runs::FileWorker,
                     [](Context& c, const auto& a, Reply reply) { reply(done(c.snapshots.remove(arg<"doc">(a)))); }),
    row<>("snapshot.beginLife", Runs::FileWorker,
          [](Context& c, const auto&, Reply reply) {
            // begin_life reports no status, so the answer is a plain null that tells the page just
            // that the call has been carried out.
            c.snapshots.begin_life();
            reply(Json(nullptr));
          }),
    row<>("snapshot.stale", Runs::FileWorker, [](Context& c, const auto&, Reply reply) { reply(c.snapshots.stale()); }),
    row<Text<"key">>("snapshot.discard", Runs::FileWorker,
                     [](Context& c, const auto& a, Reply reply) { reply(done(c.snapshots.discard(arg<"key">(a)))); }),

    // ---- folders: the side panel's tree and quick open ----
    row<Text<"path">>("folder.stat",
                      [](Context&, const auto& a, Reply reply) {
                        // Answers one yes or no about the path being a folder, not the size and
                        // times stat_document gives. It runs directly on the main thread, without
                        // a trip to the background.
                        reply(Json{{"folder", folders::is_folder_path(arg<"path">(a))}});
                      }),
    row<Text<"root">, Text<"dir">>("folder.list",
                                   [](Context&, const auto& a, Reply reply) {
                                     // Shared by the worker function, which fills it, and the
                                     // finishing function, which reads it after this handler has
                                     // returned. A Result needs a value or an error from the
                                     // start, so it begins as an empty list.
                                     auto result = std::make_shared<Result<std::vector<folders::Entry>>>(
                                         std::vector<folders::Entry>{});
                                     folders::run_in_background(
                                         [result, root = arg<"root">(a), dir = arg<"dir">(a)] {
                                           *result = folders::list_folder(root, dir);
                                         },
                                         [result, reply = std::move(reply)] {
                                           *result ? reply(entries_json(**result)) : reply(fail(result->error()));
                                         });
                                   }),
    row<Text<"root">>("folder.files",
                      [](Context&, const auto& a, Reply reply) {
                        // The same arrangement as in folder.list, but with a plain FileList: the
                        // walk has no error to report here, so this operation answers with a list
                        // in any case, possibly an empty or a shortened one.
                        auto list = std::make_shared<folders::FileList>();
                        folders::run_in_background(
                            [list, root = arg<"root">(a)] { *list = folders::walk_files(root, kFileListLimit); },
                            [list, reply = std::move(reply)] {
                              // The finishing function is the last to use the list, so the names
                              // can be moved out instead of copied, which matters with up to
                              // 200000 of them. The page should look at "truncated" before telling
                              // the user that a file does not exist.
                              reply(Json{{"files", std::move(list->files)}, {"truncated", list->truncated}});
                            });
                      }),
    row<Text<"id">, Text<"root">, Text<"pattern">, MaybeFlag<"regex">, MaybeFlag<"matchCase">, MaybeFlag<"wholeWord">,
        MaybeList<"include">, MaybeList<"exclude">, MaybeList<"skip">>("folder.search",
                                                                       [](Context& c, const auto& a, Reply reply) {
                                                                         // Collects the request into one query. Flags that
                                                                         // were not sent count as false, which means a plain
                                                                         // text pattern, no regard to case and matches inside
                                                                         // words.
                                                                         folders::SearchQuery q;
                                                                         q.pattern = arg<"pattern">(a);
                                                                         q.regex = arg<"regex">(a).value_or(false);
                                                                         q.match_case =
                                                                             arg<"matchCase">(a).value_or(false);
                                                                         q.whole_word =
                                                                             arg<"wholeWord">(a).value_or(false);
                                                                         // These three lists are optional; a missing one and
                                                                         // an empty one both give an empty vector, so the
                                                                         // search sees no difference.
                                                                         q.include = texts(arg<"include">(a));
                                                                         q.exclude = texts(arg<"exclude">(a));
                                                                         q.skip = texts(arg<"skip">(a));
                                                                         // The query and the reply are moved into the search,
                                                                         // which answers by itself. The id comes from the
                                                                         // page, and the same id has to be given to
                                                                         // folder.searchStop to end this search.
                                                                         start_folder_search(
                                                                             c.host, arg<"id">(a), arg<"root">(a),
                                                                             std::move(q), std::move(reply));
                                                                       }),
    row<Text<"id">>("folder.searchStop",
                    [](Context&, const auto& a, Reply reply) {
                      // The answer is null in any case, so it does not tell the page whether a
                      // search with this id was still running.
                      stop_folder_search(arg<"id">(a));
                      reply(Json(nullptr));
                    }),
    row<Text<"path">>("folder.watch",
                      [](Context& c, const auto& a, Reply reply) { reply(Json(c.watches.watch(arg<"path">(a)))); }),
    row<Text<"path">>("folder.unwatch",
                      [](Context& c, const auto& a, Reply reply) {
                        // Answers null without saying whether the path was being watched;
                        // folder.watch, by contrast, passes on what the watch call returned.
                        c.watches.unwatch(arg<"path">(a));
                        reply(Json(nullptr));
                      }),
    row<>("folder.unwatchAll",
          [](Context& c, const auto&, Reply reply) {
            c.watches.unwatch_all();
            reply(Json(nullptr));
          }),
    row<Text<"path">>("folder.createFile",
                      [](Context&, const auto& a, Reply reply) {
                        // The answer comes after the file has been made, not when the work is
                        // queued, so the page can list the folder again as soon as it has it. A
                        // failure brings the error text from create_file.
                        change_in_background([p = arg<"path">(a)] { return folders::create_file(p); },
                                             std::move(reply));
                      }),
    row<Text<"path">>("folder.createFolder",
                      [](Context&, const auto& a, Reply reply) {
                        change_in_background([p = arg<"path">(a)] { return folders::create_folder(p); },
                                             std::move(reply));
                      }),
    row<Text<"from">, Text<"to">>("folder.rename",
                                  [](Context&, const auto& a, Reply reply) {
                                    // Old path first, new path second. Both have the same type, so
                                    // swapping them would compile and rename in the wrong
                                    // direction.
                                    change_in_background(
                                        [f = arg<"from">(a), t = arg<"to">(a)] { return folders::rename_entry(f, t); },
                                        std::move(reply));
                                  }),
    row<Text<"path">>("folder.trash",
                      [](Context&, const auto& a, Reply reply) {
                        change_in_background([p = arg<"path">(a)] { return folders::trash_entry(p); },
                                             std::move(reply));
                      }),

    // ---- the documents folder of phone-sized pages (fs.* and path.*) ----
    row<>("path.appDataDir", [](Context& c, const auto&, Reply reply) { reply(Json(c.documents.data_folder())); }),
    row<>("path.documentDir", [](Context& c, const auto&, Reply reply) { reply(Json(c.documents.folder())); }),
    row<List<"paths">>("path.join",
                       [](Context& c, const auto& a, Reply reply) { reply(c.documents.join(arg<"paths">(a))); }),
    row<Text<"path">, MaybeFlag<"recursive">>(
        "fs.mkdir", [](Context& c, const auto& a,
                       Reply reply) { reply(c.documents.mkdir(arg<"path">(a), arg<"recursive">(a).value_or(false))); }),
    row<Text<"path">>("fs.readDir",
                      [](Context& c, const auto& a, Reply reply) { reply(c.documents.read_dir(arg<"path">(a))); }),
    row<Text<"path">>("fs.exists",
                      [](Context& c, const auto& a, Reply reply) { reply(c.documents.exists(arg<"path">(a))); }),
    row<Text<"fromPath">, Text<"toPath">>("fs.copyFile",
                                          [](Context& c, const auto& a, Reply reply) {
                                            // dialog.open and take_open_paths hand their paths to
                                            // the dispatcher so that such files may be copied into
                                            // the documents folder; this is the row that does the
                                            // copying. The source comes first, then the target.
                                            reply(c.documents.copy_file(arg<"fromPath">(a), arg<"toPath">(a)));
                                          }),
    row<Text<"path">>("fs.readFile",
                      [](Context& c, const auto& a, Reply reply) { reply(c.documents.read_file(arg<"path">(a))); }),
    row<Text<"path">, List<"data">>(
        "fs.writeFile",
        [](Context& c, const auto& a, Reply reply) { reply(c.documents.write_file(arg<"path">(a), arg<"data">(a))); }),
});

}  // namespace

// Hands out a view of the table, not a copy. The table lives as long as the program, so the
// dispatcher may keep the span and pointers to its rows.
std::span<const Operation> operations() { return kOperations; }

}  // namespace tolvane::bridge
