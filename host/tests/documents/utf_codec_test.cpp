// The UTF-8 validators: the vector paths and the plain one agree.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "documents/utf_codec.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace tolvane::documents;
using namespace tolvane::documents::test_support;

namespace {

// The fast paths take 8, 16 or 32 bytes at a time: put every kind of sequence
// at every offset of an ASCII run, and at its very end.
TEST(Decode, SequencesAtEveryOffsetOfAnAsciiRun) {
  const std::string good[] = {hex("C3 A9"), hex("E2 82 AC"), hex("F0 9F 98 80"), hex("ED 9F BF"), hex("F4 8F BF BF")};
  const std::string bad[] = {hex("FF"),          hex("80"),          hex("E2 82"),    hex("ED A0 80"), hex("C1 81"),
                             hex("F0 8F BF BF"), hex("F4 90 80 80"), hex("E0 9F BF"), hex("C3"),       hex("F0 9F 98")};
  for (std::size_t len : {40u, 71u, 130u}) {
    for (std::size_t at = 0; at <= len; ++at) {
      const std::string before(at, 'x'), after(len - at, 'y');
      for (const auto& g : good) {
        const std::string s = before + g + after;
        ASSERT_TRUE(utf::valid_utf8(s)) << "at " << at << ": " << show(g);
        ASSERT_TRUE(utf::valid_utf8_scalar(s)) << "at " << at << ": " << show(g);
      }
      for (const auto& b : bad) {
        const std::string s = before + b + after;
        ASSERT_FALSE(utf::valid_utf8(s)) << "at " << at << ": " << show(b);
        ASSERT_FALSE(utf::valid_utf8_scalar(s)) << "at " << at << ": " << show(b);
      }
    }
  }
}

TEST(Decode, VectorAndScalarValidationAgreeOnRandomText) {
  // Pieces that exercise every branch: ASCII runs of many lengths, good
  // sequences, and each kind of fault.
  const std::vector<std::string> pieces = {"a",
                                           "hello world ",
                                           std::string(37, 'z'),
                                           hex("C3 A9"),
                                           hex("E2 82 AC"),
                                           hex("F0 9F 98 80"),
                                           hex("EF BF BF"),
                                           hex("F4 8F BF BF"),
                                           hex("E0 A0 80"),
                                           hex("ED 9F BF"),
                                           hex("80"),
                                           hex("BF"),
                                           hex("C0 AF"),
                                           hex("E0 80 AF"),
                                           hex("ED A0 80"),
                                           hex("F4 90 80 80"),
                                           hex("F8 88 80 80 80"),
                                           hex("FE"),
                                           hex("C3"),
                                           hex("E2 82"),
                                           hex("F0 9F 98")};
  std::mt19937 rng(20240611);
  int valid = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    const int count = static_cast<int>(rng() % 40);
    // Mostly good pieces, so that long valid stretches reach the vector path.
    for (int i = 0; i < count; ++i) {
      const std::size_t pick = rng() % 100 < 97 ? rng() % 10 : rng() % pieces.size();
      s += pieces[pick];
    }
    const bool scalar = utf::valid_utf8_scalar(s);
    valid += scalar;
    ASSERT_EQ(utf::valid_utf8(s), scalar) << show(s);
  }
  EXPECT_GT(valid, 1000);
  EXPECT_LT(valid, 19000);
}

}  // namespace
