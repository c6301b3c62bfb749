/*
 * Compresses a buffer into a zlib stream, treating it as eight byte planes, the layout that
 * shuffled 8-byte numbers have. Each plane is coded alone: Tokens splits it into literals and
 * runs, CodeLengths and Codes build a Huffman code from the counts, and Plane writes the block, or
 * hands it to Stored when coding would not be smaller. The only matches are at distance 1, repeats
 * of the byte before, so no search is needed. One BitWriter runs through all the blocks, since a
 * block may start in the middle of a byte. PlaneDeflate adds the header and the checksum.
 */
#include "planedeflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nuv {

namespace {

// The length field of a stored block has 16 bits.
constexpr size_t kMaxStored = 65535;    // bytes in one stored block
constexpr int kMaxMatch = 258;          // longest match
constexpr int kEndOfBlock = 256;
// Symbols 0 to 255 are literal bytes, 256 ends the block and 257 to 285 are match lengths.
constexpr int kLitLenSymbols = 286;
constexpr int kMaxCodeBits = 15;        // literal/length code
constexpr int kMaxLengthCodeBits = 7;   // the code the code lengths are sent in
constexpr int kDistanceSymbols = 2;     // distance codes 0 (distance 1) and 1, one bit each

// The order the code length code's lengths are sent in.
constexpr std::array<int, 19> kLengthCodeOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Match length 3..258: its symbol (257..285), extra bits and their value.
struct LengthCode {
  uint16_t symbol;
  uint8_t extraBits;
  uint16_t extra;
};

// Indexed by match length; entries 0 to 2 stay zero because no match is that short. Length 14
// falls in the code with base 13, so it gets symbol 266 and one extra bit of value 1.
const std::array<LengthCode, kMaxMatch + 1>& LengthCodes() {
  static const std::array<LengthCode, kMaxMatch + 1> table = [] {
    constexpr std::array<int, 29> base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr std::array<int, 29> bits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<LengthCode, kMaxMatch + 1> t{};
    for (int c = 0; c < 29; ++c) {
      // Length 258 has a code of its own without extra bits. The code before it, base 227 with 5
      // extra bits, would reach 258 as well and is therefore cut at 257.
      const int last = c == 28 ? 258 : std::min(base[c] + (1 << bits[c]) - 1, 257);
      for (int len = base[c]; len <= last; ++len)
        t[static_cast<size_t>(len)] = {static_cast<uint16_t>(257 + c), static_cast<uint8_t>(bits[c]),
                                       static_cast<uint16_t>(len - base[c])};
    }
    return t;
  }();
  return table;
}

// f * log2(f) for the counts of a plane of up to kLogTable bytes.
constexpr size_t kLogTable = 4096;
const std::array<float, kLogTable + 1>& CountBits() {
  static const std::array<float, kLogTable + 1> table = [] {
    std::array<float, kLogTable + 1> t{};
    // Entry 0 stays 0, the limit of f * log2(f), where the formula itself would give no number.
    for (size_t f = 1; f <= kLogTable; ++f) t[f] = static_cast<float>(static_cast<double>(f) * std::log2(f));
    return t;
  }();
  return table;
}

float FLogF(uint32_t f) {
  return f <= kLogTable ? CountBits()[f] : static_cast<float>(static_cast<double>(f) * std::log2(f));
}

class BitWriter {
 public:
  explicit BitWriter(unsigned char* out) : p_(out) {}
  // Adds bits from the low end up. Fewer than 32 bits are held between calls, so a count of up to
  // 32 fits the 64-bit buffer; bits above the count must be zero or they would spoil what follows.
  // With 30 bits held, adding 5 writes four bytes and keeps 3.
  void Put(uint32_t bits, int count) {
    buf_ |= static_cast<uint64_t>(bits) << n_;
    n_ += count;
    if (n_ >= 32) {
      const uint32_t word = static_cast<uint32_t>(buf_);
      p_[0] = static_cast<unsigned char>(word);
      p_[1] = static_cast<unsigned char>(word >> 8);
      p_[2] = static_cast<unsigned char>(word >> 16);
      p_[3] = static_cast<unsigned char>(word >> 24);
      p_ += 4;
      buf_ >>= 32;
      n_ -= 32;
    }
  }
  // Pads with zero bits to a whole byte and writes out what is held.
  void Align() {
    for (; n_ > 0; n_ -= 8) {
      *p_++ = static_cast<unsigned char>(buf_);
      buf_ >>= 8;
    }
    n_ = 0;
    buf_ = 0;
  }
  // Hands out n bytes for the caller to fill directly. Bits still held would land after them,
  // hence the need for Align first.
  unsigned char* Bytes(size_t n) {  // after Align
    unsigned char* at = p_;
    p_ += n;
    return at;
  }
  unsigned char* end() const { return p_; }

 private:
  unsigned char* p_;
  uint64_t buf_ = 0;
  int n_ = 0;
};

// Huffman codes go out highest bit first, while Put sends the lowest first: 110 becomes 011.
uint32_t Reverse(uint32_t code, int bits) {
  uint32_t r = 0;
  for (int i = 0; i < bits; ++i, code >>= 1) r = (r << 1) | (code & 1);
  return r;
}

// Huffman code lengths of at most `limit` bits for the symbols with a
// non-zero count (at least two of them).
void CodeLengths(const uint32_t* freq, int symbols, int limit, uint8_t* len) {
  // A copy, because the counts may be flattened below while Plane still needs the true ones to
  // work out the block's size.
  std::array<uint32_t, kLitLenSymbols> scaled{};
  std::copy(freq, freq + symbols, scaled.begin());
  for (;;) {
    // The symbols used, sorted by count (a radix sort by bytes of the
    // count: the blocks are many and their alphabets small).
    std::array<uint16_t, kLitLenSymbols> a{}, b{};
    int n = 0;
    uint32_t most = 0;
    for (int s = 0; s < symbols; ++s)
      if (scaled[static_cast<size_t>(s)]) {
        a[static_cast<size_t>(n++)] = static_cast<uint16_t>(s);
        most = std::max(most, scaled[static_cast<size_t>(s)]);
      }
    // One stable pass for each byte the largest count uses: counts up to 4096 take two passes.
    for (int shift = 0; shift < 32 && (most >> shift) > 0; shift += 8) {
      // Counts are stored one place up, so that the running sums give each byte value's first
      // position.
      std::array<int, 257> start{};
      for (int i = 0; i < n; ++i) ++start[((scaled[a[static_cast<size_t>(i)]] >> shift) & 255) + 1];
      for (int d = 0; d < 256; ++d) start[static_cast<size_t>(d + 1)] += start[static_cast<size_t>(d)];
      for (int i = 0; i < n; ++i)
        b[static_cast<size_t>(start[(scaled[a[static_cast<size_t>(i)]] >> shift) & 255]++)] = a[static_cast<size_t>(i)];
      a = b;
    }
    std::array<uint32_t, kLitLenSymbols> w{};
    for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = scaled[a[static_cast<size_t>(i)]];
    // Minimum-redundancy lengths in place (Moffat and Katajainen): the
    // weights become parent links, then depths.
    uint32_t* A = w.data();
    // The two lightest symbols form the first inner node, which is why at least two are needed.
    // From here the front of A holds inner nodes and the rest holds leaves not yet joined.
    A[0] += A[1];
    int root = 0, leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
      if (leaf >= n || A[root] < A[leaf]) {
        A[next] = A[root];
        A[root++] = static_cast<uint32_t>(next);
      } else {
        A[next] = A[leaf++];
      }
      // The second child may be an inner node only if that node is already complete, hence root <
      // next.
      if (leaf >= n || (root < next && A[root] < A[leaf])) {
        A[next] += A[root];
        A[root++] = static_cast<uint32_t>(next);
      } else {
        A[next] += A[leaf++];
      }
    }
    A[n - 2] = 0;
    // Goes from the top node down, so a parent's depth is known before its children need it.
    for (int next = n - 3; next >= 0; --next) A[next] = A[A[next]] + 1;
    int avail = 1, used = 0, depth = 0;
    root = n - 2;
    int next = n - 1;
    // At each depth, the places not taken by inner nodes are leaves, handed out from the heaviest
    // symbol down. Counts 1, 1, 2, 4 get lengths 3, 3, 2, 1.
    while (avail > 0) {
      while (root >= 0 && static_cast<int>(A[root]) == depth) {
        ++used;
        --root;
      }
      while (avail > used) {
        A[next--] = static_cast<uint32_t>(depth);
        --avail;
      }
      avail = 2 * used;
      ++depth;
      used = 0;
    }
    // The lightest symbol comes first and has the longest code, so it alone is tested. On a retry
    // the counts are halved, rounding up: 1000 becomes 500 but 1 stays 1, so no symbol drops out
    // and the skew shrinks.
    if (static_cast<int>(A[0]) <= limit) {
      std::fill(len, len + symbols, uint8_t{0});
      for (int i = 0; i < n; ++i) len[a[static_cast<size_t>(i)]] = static_cast<uint8_t>(A[i]);
      return;
    }
    // Too deep (a rare, very skewed count): flatten the counts and again.
    for (int s = 0; s < symbols; ++s)
      if (scaled[static_cast<size_t>(s)]) scaled[static_cast<size_t>(s)] = (scaled[static_cast<size_t>(s)] + 1) / 2;
  }
}

// Canonical codes, bit-reversed as deflate sends them.
void Codes(const uint8_t* len, int symbols, uint16_t* code) {
  std::array<int, kMaxCodeBits + 2> count{}, next{};
  for (int s = 0; s < symbols; ++s) ++count[len[s]];
  // Unused symbols must not take up code space.
  count[0] = 0;
  for (int bits = 1, c = 0; bits <= kMaxCodeBits + 1; ++bits) {
    // The first code of each length follows the last shorter one, with a bit added. Lengths 2, 1,
    // 3, 3 give codes 10, 0, 110, 111 before reversal.
    c = (c + count[static_cast<size_t>(bits - 1)]) << 1;
    next[static_cast<size_t>(bits)] = c;
  }
  for (int s = 0; s < symbols; ++s)
    if (len[s]) code[s] = static_cast<uint16_t>(Reverse(static_cast<uint32_t>(next[len[s]]++), len[s]));
}

// Calls lit(byte) and match(length) for the plane as literals and runs.
template <class Lit, class Match>
void Tokens(const unsigned char* p, size_t n, Lit lit, Match match) {
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    size_t run = 1;
    while (i + run < n && p[i + run] == b) ++run;
    i += run;
    // The first byte of a run goes out as a literal, since a match at distance 1 copies the byte
    // before it. This also keeps a plane from reaching back into the one before.
    lit(b);
    size_t rest = run - 1;
    while (rest >= 3) {
      const size_t m = std::min<size_t>(rest, kMaxMatch);
      // Leave no tail of 1 or 2 when a shorter match would take it in.
      const size_t take = (rest - m > 0 && rest - m < 3 && m > 3) ? m - 3 : m;
      match(static_cast<int>(take));
      rest -= take;
    }
    for (; rest > 0; --rest) lit(b);
  }
}

// Copies the bytes uncoded, in pieces of at most 65535. The loop body runs once even for n = 0,
// which gives a valid empty block, and only the final piece may carry the last-block bit.
void Stored(BitWriter& w, const unsigned char* p, size_t n, bool last) {
  do {
    const size_t k = std::min(n, kMaxStored);
    w.Put((last && k == n) ? 1 : 0, 1);
    w.Put(0, 2);
    w.Align();
    unsigned char* h = w.Bytes(4 + k);
    h[0] = static_cast<unsigned char>(k);
    h[1] = static_cast<unsigned char>(k >> 8);
    // The length is followed by its complement, as the format requires.
    h[2] = static_cast<unsigned char>(~k);
    h[3] = static_cast<unsigned char>(~k >> 8);
    if (k) std::memcpy(h + 4, p, k);
    p += k;
    n -= k;
  } while (n > 0);
}

// An upper estimate: 3 header bits, at most 7 of padding and 32 of lengths for each piece, so 4096
// bytes come to 32810 bits.
size_t StoredBits(size_t n) { return (n / kMaxStored + 1) * (3 + 7 + 32) + 8 * n; }

// One plane as a block (or stored blocks where coding would not pay).
void Plane(BitWriter& w, const unsigned char* p, size_t n, bool last) {
  const auto& lengths = LengthCodes();
  std::array<uint32_t, kLitLenSymbols> freq{};
  size_t matches = 0;
  // The plane's tokens: a literal byte, or 256 + the length of a match.
  thread_local std::vector<uint16_t> tokenBuffer;
  // The buffer stays with the thread and only grows. A token covers at least one byte, so n
  // entries are enough.
  if (tokenBuffer.size() < n) tokenBuffer.resize(n);
  uint16_t* tokens = tokenBuffer.data();
  size_t nTokens = 0;
  Tokens(
      p, n,
      [&](unsigned char b) {
        ++freq[b];
        tokens[nTokens++] = b;
      },
      [&](int m) {
        ++freq[lengths[static_cast<size_t>(m)].symbol];
        tokens[nTokens++] = static_cast<uint16_t>(256 + m);
        ++matches;
      });
  freq[kEndOfBlock] = 1;
  // Nothing codes below the counts' entropy: close to random, store.
  if (matches == 0) {
    // n log n less the sum of f log f is the least number of bits the literals can take. If 4096
    // bytes hold each of the 256 values 16 times, that is 32768; with the 64 added it passes the
    // stored size of 32810, and the plane is stored without building a code.
    float e = FLogF(static_cast<uint32_t>(n));
    for (int s = 0; s < 256; ++s)
      if (freq[static_cast<size_t>(s)]) e -= FLogF(freq[static_cast<size_t>(s)]);
    if (e + 64 >= static_cast<float>(StoredBits(n))) return Stored(w, p, n, last);
  }
  int used = 0;
  for (uint32_t f : freq) used += f != 0;
  if (used < 2) freq[0] = 1;

  std::array<uint8_t, kLitLenSymbols> len{};
  CodeLengths(freq.data(), kLitLenSymbols, kMaxCodeBits, len.data());
  // Trailing unused symbols are not sent, but at least 257 must be, as the header holds the count
  // less 257.
  int hlit = kLitLenSymbols;
  while (hlit > 257 && len[static_cast<size_t>(hlit - 1)] == 0) --hlit;

  // The code lengths, literal/length then distance, run-length coded.
  std::array<uint8_t, kLitLenSymbols + kDistanceSymbols> all{};
  std::copy(len.begin(), len.begin() + hlit, all.begin());
  const int total = hlit + kDistanceSymbols;
  // Two distance codes of one bit each make a complete code, though matches use only the first.
  all[static_cast<size_t>(hlit)] = 1;
  all[static_cast<size_t>(hlit + 1)] = 1;
  struct Item {
    uint8_t symbol, extra;
  };
  std::array<Item, kLitLenSymbols + kDistanceSymbols> items{};
  int nItems = 0;
  std::array<uint32_t, 19> clFreq{};
  auto item = [&](int s, int extra) {
    items[static_cast<size_t>(nItems++)] = {static_cast<uint8_t>(s), static_cast<uint8_t>(extra)};
    ++clFreq[static_cast<size_t>(s)];
  };
  // The two sets of lengths are coded as one list, so a run may cross from one into the other.
  for (int i = 0; i < total;) {
    const uint8_t v = all[static_cast<size_t>(i)];
    int run = 1;
    while (i + run < total && all[static_cast<size_t>(i + run)] == v) ++run;
    i += run;
    if (v == 0) {
      // Symbol 18 stands for 11 to 138 zeros and 17 for 3 to 10. A run of 140 becomes one 18 for
      // 138 zeros and two plain zeros.
      for (; run >= 11; run -= std::min(run, 138)) item(18, std::min(run, 138) - 11);
      if (run >= 3) {
        item(17, run - 3);
        run = 0;
      }
    } else {
      // Symbol 16 repeats the previous length 3 to 6 times, so the length itself must go first.
      // Eight equal lengths become the length, a repeat of 6 and the length once more.
      item(v, 0);
      --run;
      for (; run >= 3; run -= std::min(run, 6)) item(16, std::min(run, 6) - 3);
    }
    for (; run > 0; --run) item(v, 0);
  }
  int clUsed = 0;
  for (uint32_t f : clFreq) clUsed += f != 0;
  // CodeLengths needs two symbols, so a lone one gets an unused partner.
  if (clUsed < 2) clFreq[clFreq[0] ? 1 : 0] = 1;
  std::array<uint8_t, 19> clLen{};
  CodeLengths(clFreq.data(), 19, kMaxLengthCodeBits, clLen.data());
  int hclen = 19;
  while (hclen > 4 && clLen[static_cast<size_t>(kLengthCodeOrder[static_cast<size_t>(hclen - 1)])] == 0) --hclen;

  static constexpr std::array<int, 19> clExtra = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
  // Adds up the exact size of the coded block before a bit is written, because BitWriter cannot
  // take bits back.
  size_t bits = 3 + 5 + 5 + 4 + 3 * static_cast<size_t>(hclen);
  for (int k = 0; k < nItems; ++k)
    bits += clLen[items[static_cast<size_t>(k)].symbol] + static_cast<size_t>(clExtra[items[static_cast<size_t>(k)].symbol]);
  for (int s = 0; s < 256; ++s) bits += static_cast<size_t>(freq[static_cast<size_t>(s)]) * len[static_cast<size_t>(s)];
  bits += len[kEndOfBlock];
  for (int s = 257; s < hlit; ++s)
    if (freq[static_cast<size_t>(s)]) {
      static constexpr std::array<int, 29> extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
      bits += static_cast<size_t>(freq[static_cast<size_t>(s)]) *
              (len[static_cast<size_t>(s)] + static_cast<size_t>(extra[static_cast<size_t>(s - 257)]) + 1);
    }
  // On a tie the stored form is taken.
  if (bits >= StoredBits(n)) return Stored(w, p, n, last);

  std::array<uint16_t, kLitLenSymbols> code{};
  Codes(len.data(), kLitLenSymbols, code.data());
  std::array<uint16_t, 19> clCode{};
  Codes(clLen.data(), 19, clCode.data());

  w.Put(last ? 1 : 0, 1);
  w.Put(2, 2);
  w.Put(static_cast<uint32_t>(hlit - 257), 5);
  w.Put(kDistanceSymbols - 1, 5);
  w.Put(static_cast<uint32_t>(hclen - 4), 4);
  for (int k = 0; k < hclen; ++k) w.Put(clLen[static_cast<size_t>(kLengthCodeOrder[static_cast<size_t>(k)])], 3);
  for (int k = 0; k < nItems; ++k) {
    const Item it = items[static_cast<size_t>(k)];
    w.Put(clCode[it.symbol], clLen[it.symbol]);
    if (clExtra[it.symbol]) w.Put(it.extra, clExtra[it.symbol]);
  }
  // Each token's bits as one piece: a literal's code, or a length's code,
  // extra bits and distance code 0 (distance 1).
  struct Piece {
    uint32_t bits;
    uint32_t count;
  };
  std::array<Piece, 256 + kMaxMatch + 1> pieces;
  for (size_t b = 0; b < 256; ++b) pieces[b] = {code[b], len[b]};
  if (matches > 0)
    for (int m = 3; m <= kMaxMatch; ++m) {
      const LengthCode& c = lengths[static_cast<size_t>(m)];
      // A length whose symbol has no code does not occur in this plane, so its piece stays unset
      // and is not read.
      if (!len[c.symbol]) continue;
      // The extra bits sit above the code, and the added 1 in the count sends a zero bit for the
      // distance. At most 15 + 5 + 1 = 21 bits, which fits one Put.
      pieces[static_cast<size_t>(256 + m)] = {code[c.symbol] | (uint32_t{c.extra} << len[c.symbol]),
                                              len[c.symbol] + uint32_t{c.extraBits} + 1};
    }
  for (size_t k = 0; k < nTokens; ++k) {
    const Piece& piece = pieces[tokens[k]];
    w.Put(piece.bits, static_cast<int>(piece.count));
  }
  w.Put(code[kEndOfBlock], len[kEndOfBlock]);
}

}  // namespace

// Room for the header, block overhead, the bytes themselves, the checksum and 8 spare: 32768 bytes
// need at most 32830. The caller's buffer must be this large, as nothing checks it while writing.
size_t PlaneDeflateBound(size_t n) { return 2 + 8 * (5 + n / kMaxStored + 1) + n + 4 + 8; }

size_t PlaneDeflate(const unsigned char* in, size_t n, unsigned char* out) {
  out[0] = 0x78;  // deflate, 32 KB window
  out[1] = 0x01;  // fastest, header check
  BitWriter w(out + 2);
  // Eight planes only when the length divides evenly and each gets at least 8 bytes; otherwise the
  // input is one plane.
  const size_t planes = (n % 8 == 0 && n >= 64) ? 8 : 1;
  const size_t plane = n / planes;
  if (n == 0) Stored(w, in, 0, true);
  for (size_t k = 0; k < planes && n > 0; ++k) Plane(w, in + k * plane, plane, k + 1 == planes);
  w.Align();
  const uint32_t adler = libdeflate_adler32(1, in, n);
  unsigned char* t = w.Bytes(4);
  // The checksum covers the uncompressed input and goes highest byte first, unlike the lengths in
  // Stored.
  t[0] = static_cast<unsigned char>(adler >> 24);
  t[1] = static_cast<unsigned char>(adler >> 16);
  t[2] = static_cast<unsigned char>(adler >> 8);
  t[3] = static_cast<unsigned char>(adler);
  return static_cast<size_t>(t + 4 - out);
}

}  // namespace nuv
