// The chunks of the NetCDF files are deflated by ISA-L and libdeflate in zlib's place,
// through a filter that takes and hands back buffers of the HDF5 library's
// own: every stream must be one that stock zlib inflates to the same bytes,
// whatever the data and its length.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "deflatefilter.h"

namespace nuv::testing {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes Inflate(const unsigned char* stream, size_t n, size_t expected) {
  Bytes out(expected + 16);
  uLongf length = out.size();
  EXPECT_EQ(uncompress(out.data(), &length, stream, n), Z_OK);
  out.resize(length);
  return out;
}

// A chunk of doubles as the shuffle filter hands it on: byte k of every value
// in plane k.
Bytes Shuffled(const std::vector<double>& values) {
  const size_t n = values.size();
  Bytes out(8 * n);
  for (size_t i = 0; i < n; ++i) {
    unsigned char b[8];
    std::memcpy(b, &values[i], 8);
    for (size_t k = 0; k < 8; ++k) out[k * n + i] = b[k];
  }
  return out;
}

Bytes Random(size_t n, unsigned seed, unsigned range = 256) {
  std::mt19937 g(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<unsigned char>(g() % range);
  return out;
}

// Runs of one byte between two others.
Bytes Run(size_t length) {
  Bytes out(length + 2, 9);
  out.front() = 1;
  out.back() = 2;
  return out;
}

// Counts growing as the Fibonacci numbers: a Huffman code of them is deeper
// than deflate's 15 bits.
Bytes Fibonacci() {
  Bytes out;
  size_t a = 1, b = 1;
  for (int s = 0; s < 25; ++s) {
    out.insert(out.end(), a, static_cast<unsigned char>(s * 7));
    const size_t c = a + b;
    a = b;
    b = c;
  }
  std::shuffle(out.begin(), out.end(), std::mt19937(3));
  out.resize(out.size() / 8 * 8);
  return out;
}

struct Case {
  std::string name;
  std::function<Bytes()> make;
  bool compresses;  // to less than it was
};

std::vector<Case> Cases() {
  std::vector<double> sine(4096), steps(4096);
  for (size_t i = 0; i < sine.size(); ++i) {
    sine[i] = 100 * std::sin(0.01 * static_cast<double>(i)) + static_cast<double>(i);
    steps[i] = std::floor(static_cast<double>(i) / 300);
  }
  return {
      {"empty", [] { return Bytes{}; }, false},
      {"one byte", [] { return Bytes{7}; }, false},
      {"zeros", [] { return Bytes(32768, 0); }, true},
      {"random bytes", [] { return Random(32768, 1); }, false},
      {"few values", [] { return Random(32768, 2, 5); }, true},
      {"shuffled sine", [sine] { return Shuffled(sine); }, true},
      {"shuffled steps", [steps] { return Shuffled(steps); }, true},
      {"run of 3", [] { return Run(3); }, false},
      {"run of 4", [] { return Run(4); }, false},
      {"run of 258", [] { return Run(258); }, true},
      {"run of 259", [] { return Run(259); }, true},
      {"run of 260", [] { return Run(260); }, true},
      {"run of 261", [] { return Run(261); }, true},
      {"run of 517", [] { return Run(517); }, true},
      {"planes over 64 KB",
       [] {
         Bytes b = Random(8 * 70000, 4);
         std::fill(b.begin(), b.begin() + 70000, 0);
         return b;
       },
       true},
      {"length not a multiple of 8", [] { return Random(1001, 5, 3); }, true},
      {"skewed counts", [] { return Fibonacci(); }, true},
  };
}

// The filter as the HDF5 library calls it: the buffer it is handed is
// replaced by the result, both in the library's own memory.
size_t Filter(unsigned flags, unsigned level, const Bytes& in, Bytes& out) {
  size_t room = in.size();
  void* buf = H5allocate_memory(std::max<size_t>(1, in.size()), false);
  if (!in.empty()) std::memcpy(buf, in.data(), in.size());
  const unsigned values[1] = {level};
  const size_t n = DeflateChunk(flags, 1, values, in.size(), &room, &buf);
  if (n > 0) out.assign(static_cast<unsigned char*>(buf), static_cast<unsigned char*>(buf) + n);
  H5free_memory(buf);
  return n;
}

TEST(DeflateFilterTest, StockZlibInflatesEveryChunkToTheSameBytes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Bytes in = c.make();
    Bytes deflated;
    ASSERT_GT(Filter(0, 1, in, deflated), 0u);
    EXPECT_EQ(Inflate(deflated.data(), deflated.size(), in.size()), in);
    if (c.compresses) {
      EXPECT_LT(deflated.size(), in.size());
    }
  }
}

TEST(DeflateFilterTest, EachLevelDeflatesToZlibAndInflatesBack) {
  const Bytes in = Shuffled(std::vector<double>(4096, 273.15));
  for (unsigned level : {0u, 1u, 6u, 9u}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Bytes deflated, inflated;
    ASSERT_GT(Filter(0, level, in, deflated), 0u);
    EXPECT_EQ(Inflate(deflated.data(), deflated.size(), in.size()), in);
    ASSERT_EQ(Filter(H5Z_FLAG_REVERSE, level, deflated, inflated), in.size());
    EXPECT_EQ(inflated, in);
  }
  // A stream made by zlib itself inflates too, and a damaged one fails.
  Bytes zlibStream(compressBound(in.size()));
  uLongf n = zlibStream.size();
  ASSERT_EQ(compress2(zlibStream.data(), &n, in.data(), in.size(), 6), Z_OK);
  zlibStream.resize(n);
  Bytes inflated;
  EXPECT_EQ(Filter(H5Z_FLAG_REVERSE, 6, zlibStream, inflated), in.size());
  EXPECT_EQ(inflated, in);
  zlibStream.resize(n / 2);
  EXPECT_EQ(Filter(H5Z_FLAG_REVERSE, 6, zlibStream, inflated), 0u);
}

TEST(DeflateFilterTest, TakesThePlaceOfTheLibrarysDeflate) { EXPECT_TRUE(UseFastDeflate()); }

}  // namespace
}  // namespace nuv::testing
