// Reads each file named on standard input (one path a line) the way the
// editor opens it, writes the text back untouched to a copy in the way the
// editor saves it, and prints one line per file:
//   read <TAB> encoding <TAB> exact|inexact <TAB> mixed|single <TAB> same|differs <TAB> path
//   refused <TAB> reason <TAB> path
// An inexact text is not written (the editor opens it read-only); a mixed
// one is written with one line-ending style, so "differs" is expected there.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "documents/document_file.hpp"

using namespace tolvane::documents;

namespace {

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main() {
  char folder[] = "/tmp/tolvane-survey-XXXXXX";
  if (!::mkdtemp(folder)) return 2;
  const std::string copy = std::string(folder) + "/copy";
  std::string path;
  while (std::getline(std::cin, path)) {
    auto r = read_document(path);
    if (!r) {
      std::cout << "refused\t" << r.error() << '\t' << path << '\n';
      continue;
    }
    std::string verdict = "-";
    if (r->exact) {
      auto w = write_document(copy, r->content, encoding_id(r->encoding), eol_id(r->eol));
      verdict = !w ? "unwritten" : bytes_of(copy) == bytes_of(path) ? "same" : "differs";
    }
    std::cout << "read\t" << encoding_id(r->encoding) << '\t' << (r->exact ? "exact" : "inexact") << '\t'
              << (r->mixed_eol ? "mixed" : "single") << '\t' << verdict << '\t' << path << '\n';
  }
  ::unlink(copy.c_str());
  ::rmdir(folder);
  return 0;
}
