#include "documents/utf_codec.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TOLVANE_X86 1
#endif

namespace tolvane::documents::utf {
namespace {

using Byte = unsigned char;

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t load64(const Byte* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Length of the well-formed sequence at p (p < end), or 0 when it is
// ill-formed; then *bad holds the length of its maximal ill-formed subpart.
// The byte ranges are those of the Unicode standard's table of well-formed
// UTF-8 (which leaves out overlongs, surrogates and values above U+10FFFF).
inline std::size_t sequence_length(const Byte* p, const Byte* end, std::size_t* bad) {
  const unsigned c = p[0];
  if (c < 0x80) return 1;
  std::size_t need;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *bad = 1;
    return 0;
  }
  const std::size_t avail = static_cast<std::size_t>(end - p) - 1;
  for (std::size_t k = 1; k <= need; ++k) {
    if (k > avail || p[k] < lo || p[k] > hi) {
      *bad = k;
      return 0;
    }
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

inline std::uint32_t decode_sequence(const Byte* p, std::size_t n) {
  switch (n) {
    case 1: return p[0];
    case 2: return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    case 3: return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    default: return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
  }
}

bool valid_utf8_scalar_range(const Byte* p, const Byte* end) {
  while (p < end) {
    // ASCII runs, eight bytes at a time; stop at the first high byte.
    while (end - p >= 8) {
      const std::uint64_t high = load64(p) & kHighBits;
      if (high != 0) {
        p += std::countr_zero(high) / 8;  // little-endian load: lowest byte first
        break;
      }
      p += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t bad;
    const std::size_t n = sequence_length(p, end, &bad);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

#if TOLVANE_X86
// Vector validation of 32-byte blocks: each byte is classified together with
// the byte before it through three 16-entry tables, so that every two-byte
// fault (a missing or extra continuation, overlong forms, surrogates, values
// above U+10FFFF) sets a bit; third and fourth bytes are checked by position.
// Answers false on a fault; otherwise *done is the offset up to which the
// bytes are known good, and the rest is left to the scalar loop.
namespace avx2 {

constexpr Byte TOO_SHORT = 1 << 0;   // lead or ASCII where a continuation is due
constexpr Byte TOO_LONG = 1 << 1;    // continuation after ASCII
constexpr Byte OVERLONG_3 = 1 << 2;  // E0 80..9F
constexpr Byte TOO_LARGE = 1 << 3;   // F4 90..BF, F5..FF
constexpr Byte SURROGATE = 1 << 4;   // ED A0..BF
constexpr Byte OVERLONG_2 = 1 << 5;  // C0, C1
constexpr Byte TOO_LARGE_1000 = 1 << 6;
constexpr Byte OVERLONG_4 = 1 << 6;  // F0 80..8F
constexpr Byte TWO_CONTS = 1 << 7;   // continuation after continuation
constexpr Byte CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

__attribute__((target("avx2"))) inline __m256i table(Byte t0, Byte t1, Byte t2, Byte t3, Byte t4, Byte t5, Byte t6,
                                                     Byte t7, Byte t8, Byte t9, Byte t10, Byte t11, Byte t12, Byte t13,
                                                     Byte t14, Byte t15) {
  return _mm256_setr_epi8(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15, t0, t1, t2, t3, t4, t5,
                          t6, t7, t8, t9, t10, t11, t12, t13, t14, t15);
}

template <int N>
__attribute__((target("avx2"))) inline __m256i prev(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) inline __m256i high_nibble(__m256i v) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

__attribute__((target("avx2"))) inline __m256i block_errors(__m256i input, __m256i previous) {
  const __m256i prev1 = prev<1>(input, previous);
  const __m256i byte_1_high = _mm256_shuffle_epi8(
      table(TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,  // 0_______
            TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS,                                      // 10______
            TOO_SHORT | OVERLONG_2,                                                          // 1100____
            TOO_SHORT,                                                                       // 1101____
            TOO_SHORT | OVERLONG_3 | SURROGATE,                                              // 1110____
            TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4),                            // 1111____
      high_nibble(prev1));
  const __m256i byte_1_low = _mm256_shuffle_epi8(
      table(CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,  // ____0000
            CARRY | OVERLONG_2,                            // ____0001
            CARRY, CARRY,                                  // ____001_
            CARRY | TOO_LARGE,                             // ____0100
            CARRY | TOO_LARGE | TOO_LARGE_1000,            // ____0101
            CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
            CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
            CARRY | TOO_LARGE | TOO_LARGE_1000,
            CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,  // ____1101
            CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000),
      _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
  const __m256i byte_2_high = _mm256_shuffle_epi8(
      table(TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,  // 0_______
            TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,            // 1000____
            TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,                              // 1001____
            TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                               // 101_____
            TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE, TOO_SHORT, TOO_SHORT, TOO_SHORT,
            TOO_SHORT),  // 11______
      high_nibble(input));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);

  // A byte two after a three- or four-byte lead, or three after a four-byte
  // lead, must be a continuation; the table marked exactly those as TWO_CONTS.
  const __m256i third = _mm256_subs_epu8(prev<2>(input, previous), _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(prev<3>(input, previous), _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i must23 = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(must23, special);
}

// Nonzero when the block ends inside a sequence that needs more bytes.
__attribute__((target("avx2"))) inline __m256i incomplete_tail(__m256i input) {
  const __m256i max = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                       static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  return _mm256_subs_epu8(input, max);
}

__attribute__((target("avx2"))) bool validate(const Byte* p, std::size_t n, std::size_t* done) {
  __m256i previous = _mm256_setzero_si256();
  __m256i pending = _mm256_setzero_si256();
  __m256i error = _mm256_setzero_si256();
  std::size_t i = 0;
  // Two blocks per step: the ASCII shortcut is taken only when both are,
  // which spares text in other scripts a mispredicted branch per block.
  for (; i + 64 <= n; i += 64) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(first, second)) == 0) {
      // All ASCII: fine unless the block before stopped mid-sequence.
      error = _mm256_or_si256(error, pending);
    } else {
      error = _mm256_or_si256(error, block_errors(first, previous));
      error = _mm256_or_si256(error, block_errors(second, first));
      pending = incomplete_tail(second);
    }
    previous = second;
    // Check now and then so that a fault near the start ends the scan early.
    if ((i & 0xFFFF) == 0 && !_mm256_testz_si256(error, error)) return false;
  }
  for (; i + 32 <= n; i += 32) {
    const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    error = _mm256_or_si256(error, block_errors(input, previous));
    pending = incomplete_tail(input);
    previous = input;
  }
  if (!_mm256_testz_si256(error, error)) return false;
  // A sequence cut by the last block boundary is left to the scalar loop,
  // which restarts at its lead byte.
  std::size_t restart = i;
  for (std::size_t k = 1; k <= 3 && k <= i; ++k) {
    const Byte b = p[i - k];
    if (b < 0x80) break;
    if (b >= 0xC0) {
      const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (len > k) restart = i - k;
      break;
    }
  }
  *done = restart;
  return true;
}

}  // namespace avx2

bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

template <bool BigEndian>
inline unsigned unit_at(const Byte* p) {
  return BigEndian ? (unsigned{p[0]} << 8 | p[1]) : (unsigned{p[1]} << 8 | p[0]);
}

// One code unit (or a surrogate pair) at p -> UTF-8 at o; false on an
// unpaired surrogate.
template <bool BigEndian>
inline bool convert_unit(const Byte*& p, const Byte* end, Byte*& o) {
  const unsigned u = unit_at<BigEndian>(p);
  p += 2;
  if (u < 0x80) {
    *o++ = static_cast<Byte>(u);
  } else if (u < 0x800) {
    *o++ = static_cast<Byte>(0xC0 | u >> 6);
    *o++ = static_cast<Byte>(0x80 | (u & 0x3F));
  } else if (u < 0xD800 || u > 0xDFFF) {
    *o++ = static_cast<Byte>(0xE0 | u >> 12);
    *o++ = static_cast<Byte>(0x80 | (u >> 6 & 0x3F));
    *o++ = static_cast<Byte>(0x80 | (u & 0x3F));
  } else {
    if (u > 0xDBFF || end - p < 2) return false;
    const unsigned low = unit_at<BigEndian>(p);
    if (low < 0xDC00 || low > 0xDFFF) return false;
    p += 2;
    const std::uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    *o++ = static_cast<Byte>(0xF0 | cp >> 18);
    *o++ = static_cast<Byte>(0x80 | (cp >> 12 & 0x3F));
    *o++ = static_cast<Byte>(0x80 | (cp >> 6 & 0x3F));
    *o++ = static_cast<Byte>(0x80 | (cp & 0x3F));
  }
  return true;
}

// Where a conversion step stopped: input and output positions, or p ==
// nullptr after an unpaired surrogate.
struct Step {
  const Byte* p;
  Byte* o;
};

// Converts the units from p up to limit (a surrogate pair may run two bytes
// past it; end is where the input really ends) into o.
template <bool BigEndian>
Step utf16_to_utf8_scalar(const Byte* p, const Byte* limit, const Byte* end, Byte* o) {
  while (p < limit) {
#if defined(__SSE2__)
    // Runs of units below 0x80, eight at a time.
    while (limit - p >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (BigEndian) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      p += 16;
      o += 8;
    }
#else
    while (limit - p >= 8) {
      const std::uint64_t w = load64(p);
      const std::uint64_t mask = BigEndian ? 0x80FF80FF80FF80FFULL : 0xFF80FF80FF80FF80ULL;
      if (w & mask) break;
      for (int k = 0; k < 4; ++k) o[k] = BigEndian ? p[2 * k + 1] : p[2 * k];
      p += 8;
      o += 4;
    }
#endif
    if (p >= limit) break;
    if (!convert_unit<BigEndian>(p, end, o)) return Step{nullptr, o};
  }
  return Step{p, o};
}

#if TOLVANE_X86
// Eight units at a time when none of them is a surrogate: each unit is
// spread to 32 bits holding its one to three UTF-8 bytes, and a byte shuffle
// chosen by the units' lengths packs four of them together.
namespace sse {

struct PackTable {
  alignas(16) Byte shuffle[256][16];
  Byte length[256];
};

// Index: bit k set when unit k needs two or more bytes, bit 4 + k when it
// needs three.
const PackTable& pack_table() {
  static const PackTable table = [] {
    PackTable t{};
    for (unsigned index = 0; index < 256; ++index) {
      unsigned pos = 0;
      for (unsigned k = 0; k < 4; ++k) {
        const unsigned len = 1 + (index >> k & 1) + (index >> (4 + k) & 1);
        for (unsigned j = 0; j < len; ++j) t.shuffle[index][pos++] = static_cast<Byte>(4 * k + j);
      }
      for (unsigned j = pos; j < 16; ++j) t.shuffle[index][j] = 0x80;
      t.length[index] = static_cast<Byte>(pos);
    }
    return t;
  }();
  return table;
}

__attribute__((target("ssse3,sse4.1"))) inline Byte* pack_four(__m128i u, const PackTable& table, Byte* o) {
  // u: four units in 32-bit lanes, none a surrogate.
  const __m128i low6 = _mm_set1_epi32(0x3F);
  const __m128i a = _mm_srli_epi32(u, 12);
  const __m128i b = _mm_and_si128(_mm_srli_epi32(u, 6), low6);
  const __m128i c = _mm_and_si128(u, low6);
  const __m128i three = _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(b, 8)),
                                     _mm_or_si128(_mm_slli_epi32(c, 16), _mm_set1_epi32(0x8080E0)));
  const __m128i two = _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(c, 8)), _mm_set1_epi32(0x80C0));
  const __m128i is2 = _mm_cmpgt_epi32(u, _mm_set1_epi32(0x7F));
  const __m128i is3 = _mm_cmpgt_epi32(u, _mm_set1_epi32(0x7FF));
  const __m128i word = _mm_blendv_epi8(_mm_blendv_epi8(u, two, is2), three, is3);
  const unsigned index =
      static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(is2)) | _mm_movemask_ps(_mm_castsi128_ps(is3)) << 4);
  const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(table.shuffle[index]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(word, shuffle));
  return o + table.length[index];
}

// As utf16_to_utf8_scalar; o needs 16 bytes of room past the worst case.
template <bool BigEndian>
__attribute__((target("ssse3,sse4.1"))) Step utf16_to_utf8(const Byte* p, const Byte* limit, const Byte* end, Byte* o) {
  const PackTable& table = pack_table();
  const __m128i zero = _mm_setzero_si128();
  while (limit - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (BigEndian) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    const __m128i surrogate = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))),
                                              _mm_set1_epi16(static_cast<short>(0xD800)));
    if (_mm_movemask_epi8(surrogate) != 0) {
      // Pairs (and faults) one unit at a time, to the end of this block.
      const Byte* const stop = p + 16;
      while (p < stop)
        if (!convert_unit<BigEndian>(p, end, o)) return Step{nullptr, o};
      continue;
    }
    if (_mm_testz_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)))) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      o += 8;
    } else {
      o = pack_four(_mm_unpacklo_epi16(v, zero), table, o);
      o = pack_four(_mm_unpackhi_epi16(v, zero), table, o);
    }
    p += 16;
  }
  return p < limit ? utf16_to_utf8_scalar<BigEndian>(p, limit, end, o) : Step{p, o};
}

bool available() {
  static const bool yes = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
  return yes;
}

// The same with sixteen units per step: the byte shuffle works within each
// 128-bit half, so each half packs its own four units.
__attribute__((target("avx2"))) inline __m256i spread_bytes(__m256i u, unsigned* low_index, unsigned* high_index) {
  const __m256i low6 = _mm256_set1_epi32(0x3F);
  const __m256i a = _mm256_srli_epi32(u, 12);
  const __m256i b = _mm256_and_si256(_mm256_srli_epi32(u, 6), low6);
  const __m256i c = _mm256_and_si256(u, low6);
  const __m256i three = _mm256_or_si256(_mm256_or_si256(a, _mm256_slli_epi32(b, 8)),
                                        _mm256_or_si256(_mm256_slli_epi32(c, 16), _mm256_set1_epi32(0x8080E0)));
  const __m256i two = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(c, 8)), _mm256_set1_epi32(0x80C0));
  const __m256i is2 = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7F));
  const __m256i is3 = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7FF));
  const unsigned m2 = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(is2)));
  const unsigned m3 = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(is3)));
  *low_index = (m2 & 15) | (m3 & 15) << 4;
  *high_index = (m2 >> 4) | (m3 >> 4) << 4;
  return _mm256_blendv_epi8(_mm256_blendv_epi8(u, two, is2), three, is3);
}

__attribute__((target("avx2"))) inline __m256i packed(__m256i word, const PackTable& table, unsigned low_index,
                                                      unsigned high_index) {
  const __m256i shuffle = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table.shuffle[low_index]))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(table.shuffle[high_index])), 1);
  return _mm256_shuffle_epi8(word, shuffle);
}

template <bool BigEndian>
__attribute__((target("avx2"))) Step utf16_to_utf8_avx2(const Byte* p, const Byte* limit, const Byte* end, Byte* o) {
  const PackTable& table = pack_table();
  const __m256i zero = _mm256_setzero_si256();
  while (limit - p >= 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if (BigEndian) v = _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8));
    const __m256i surrogate = _mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xF800))),
                                                 _mm256_set1_epi16(static_cast<short>(0xD800)));
    if (!_mm256_testz_si256(surrogate, surrogate)) {
      const Byte* const stop = p + 32;
      while (p < stop)
        if (!convert_unit<BigEndian>(p, end, o)) return Step{nullptr, o};
      continue;
    }
    if (_mm256_testz_si256(v, _mm256_set1_epi16(static_cast<short>(0xFF80)))) {
      // Bytes 0-7 of each half hold that half's eight units.
      const __m256i narrow = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(narrow));
      o += 16;
    } else {
      // lo: units 0-3 and 8-11; hi: units 4-7 and 12-15.
      unsigned lo_a, lo_b, hi_a, hi_b;
      const __m256i lo_word = spread_bytes(_mm256_unpacklo_epi16(v, zero), &lo_a, &lo_b);
      const __m256i hi_word = spread_bytes(_mm256_unpackhi_epi16(v, zero), &hi_a, &hi_b);
      const __m256i lo_bytes = packed(lo_word, table, lo_a, lo_b);
      const __m256i hi_bytes = packed(hi_word, table, hi_a, hi_b);
      // Lengths first: a store through a byte pointer could alias the
      // table, which would hold every later load back behind it.
      Byte* const o1 = o + table.length[lo_a];
      Byte* const o2 = o1 + table.length[hi_a];
      Byte* const o3 = o2 + table.length[lo_b];
      Byte* const o4 = o3 + table.length[hi_b];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(lo_bytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o1), _mm256_castsi256_si128(hi_bytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o2), _mm256_extracti128_si256(lo_bytes, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o3), _mm256_extracti128_si256(hi_bytes, 1));
      o = o4;
    }
    p += 32;
  }
  return p < limit ? utf16_to_utf8<BigEndian>(p, limit, end, o) : Step{p, o};
}

}  // namespace sse
#endif

// Output is built in small chunks on the stack and appended to a string
// that has reserved room for the worst case: no pass over the output beyond
// the one that writes it, and reserved room that is never used is never
// touched.
constexpr std::size_t kChunk = 4096;  // input bytes per chunk

template <bool BigEndian>
bool utf16_to_utf8_impl(std::string_view bytes, std::string& out) {
  if (bytes.size() % 2 != 0) return false;
  const std::size_t base = out.size();
  out.reserve(base + bytes.size() / 2 * 3);
  // Three bytes per unit, a pair past the chunk's end, the vector overhang.
  alignas(16) Byte buf[kChunk / 2 * 3 + 4 + 16];
  const Byte* p = reinterpret_cast<const Byte*>(bytes.data());
  const Byte* const end = p + bytes.size();
#if TOLVANE_X86
  const bool vector = sse::available(), wide = vector && have_avx2();
#endif
  while (p < end) {
    const Byte* const limit = end - p > static_cast<std::ptrdiff_t>(kChunk) ? p + kChunk : end;
    Step step;
#if TOLVANE_X86
    if (wide) step = sse::utf16_to_utf8_avx2<BigEndian>(p, limit, end, buf);
    else if (vector) step = sse::utf16_to_utf8<BigEndian>(p, limit, end, buf);
    else
#endif
      step = utf16_to_utf8_scalar<BigEndian>(p, limit, end, buf);
    if (!step.p) {
      out.resize(base);
      return false;
    }
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(step.o - buf));
    p = step.p;
  }
  return true;
}

template <bool BigEndian>
inline Byte* put_unit(Byte* o, unsigned u) {
  o[BigEndian ? 0 : 1] = static_cast<Byte>(u >> 8);
  o[BigEndian ? 1 : 0] = static_cast<Byte>(u);
  return o + 2;
}

template <bool BigEndian>
inline Byte* put_code_point(Byte* o, std::uint32_t cp) {
  if (cp < 0x10000) return put_unit<BigEndian>(o, cp);
  o = put_unit<BigEndian>(o, 0xD800 + ((cp - 0x10000) >> 10));
  return put_unit<BigEndian>(o, 0xDC00 + ((cp - 0x10000) & 0x3FF));
}

// Copies runs of ASCII bytes as units, sixteen at a time; answers the new
// input position.
template <bool BigEndian>
inline const Byte* ascii_run_to_utf16(const Byte* p, const Byte* limit, Byte*& o) {
#if defined(__SSE2__)
  while (limit - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(v) != 0) break;
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = BigEndian ? _mm_unpacklo_epi8(zero, v) : _mm_unpacklo_epi8(v, zero);
    const __m128i hi = BigEndian ? _mm_unpackhi_epi8(zero, v) : _mm_unpackhi_epi8(v, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), hi);
    p += 16;
    o += 32;
  }
#endif
  return p;
}

// Input already known to be well-formed: the lead byte alone gives the
// length. The vector run is tried only after an ASCII byte, so that text
// made mostly of other scripts does not pay for it on every character. A
// sequence that starts before limit is finished past it.
template <bool BigEndian>
Step valid_utf8_to_utf16(const Byte* p, const Byte* limit, Byte* o) {
  p = ascii_run_to_utf16<BigEndian>(p, limit, o);
  while (p < limit) {
    const unsigned c = *p;
    if (c < 0x80) {
      o = put_unit<BigEndian>(o, c);
      p = ascii_run_to_utf16<BigEndian>(p + 1, limit, o);
    } else if (c < 0xE0) {
      o = put_unit<BigEndian>(o, (c & 0x1Fu) << 6 | (p[1] & 0x3Fu));
      p += 2;
    } else if (c < 0xF0) {
      o = put_unit<BigEndian>(o, (c & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu));
      p += 3;
    } else {
      o = put_code_point<BigEndian>(o, decode_sequence(p, 4));
      p += 4;
    }
  }
  return Step{p, o};
}

// Any input: ill-formed sequences become U+FFFD.
template <bool BigEndian>
Step lossy_utf8_to_utf16(const Byte* p, const Byte* limit, const Byte* end, Byte* o) {
  while (p < limit) {
    p = ascii_run_to_utf16<BigEndian>(p, limit, o);
    if (p >= limit) break;
    std::size_t bad;
    const std::size_t n = sequence_length(p, end, &bad);
    if (n == 0) {
      o = put_unit<BigEndian>(o, 0xFFFD);
      p += bad;
    } else {
      o = put_code_point<BigEndian>(o, decode_sequence(p, n));
      p += n;
    }
  }
  return Step{p, o};
}

template <bool BigEndian>
void utf8_to_utf16_impl(std::string_view text, std::string& out) {
  const std::size_t base = out.size();
  // Every input byte needs at most two output bytes.
  out.reserve(base + text.size() * 2);
  // Two bytes per input byte, and a sequence finished past the chunk's end.
  alignas(16) Byte buf[kChunk * 2 + 8];
  const Byte* p = reinterpret_cast<const Byte*>(text.data());
  const Byte* const end = p + text.size();
  const bool valid = valid_utf8(text);
  while (p < end) {
    const Byte* const limit = end - p > static_cast<std::ptrdiff_t>(kChunk) ? p + kChunk : end;
    const Step step =
        valid ? valid_utf8_to_utf16<BigEndian>(p, limit, buf) : lossy_utf8_to_utf16<BigEndian>(p, limit, end, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(step.o - buf));
    p = step.p;
  }
}

}  // namespace

bool valid_utf8_scalar(std::string_view bytes) {
  const auto* p = reinterpret_cast<const Byte*>(bytes.data());
  return valid_utf8_scalar_range(p, p + bytes.size());
}

bool valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const Byte*>(bytes.data());
  std::size_t start = 0;
#if TOLVANE_X86
  if (bytes.size() >= 64 && have_avx2()) {
    if (!avx2::validate(p, bytes.size(), &start)) return false;
  }
#endif
  return valid_utf8_scalar_range(p + start, p + bytes.size());
}

bool utf16_to_utf8(std::string_view bytes, bool big_endian, std::string& out) {
  return big_endian ? utf16_to_utf8_impl<true>(bytes, out) : utf16_to_utf8_impl<false>(bytes, out);
}

void utf8_to_utf16(std::string_view text, bool big_endian, std::string& out) {
  big_endian ? utf8_to_utf16_impl<true>(text, out) : utf8_to_utf16_impl<false>(text, out);
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const Byte*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    std::size_t bad;
    const std::size_t n = sequence_length(p, end, &bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      p += bad;
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
  return out;
}

}  // namespace tolvane::documents::utf
