#include "deflatefilter.h"

#include <dlfcn.h>
#include <hdf5.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace nuv {

namespace {

constexpr int kMaxLevel = 9;  // zlib's levels; libdeflate's above 9 are its own

// One compressor per level and one decompressor per thread: a batch writes
// its files on several writer threads, each under the library lock, but the
// compressors' tables are worth keeping from chunk to chunk. Level 1, the
// level the NetCDF sink writes at, is deflated by ISA-L's fast deflate (three
// times libdeflate's speed on the chunks of a run, for files a few per cent
// larger), the other levels by libdeflate.
class Codecs {
 public:
  ~Codecs() {
    for (libdeflate_compressor* c : compressors_)
      if (c) libdeflate_free_compressor(c);
    if (decompressor_) libdeflate_free_decompressor(decompressor_);
  }
  libdeflate_compressor* Compressor(int level) {
    libdeflate_compressor*& c = compressors_[static_cast<size_t>(level)];
    if (!c) c = libdeflate_alloc_compressor(level);
    return c;
  }
  libdeflate_decompressor* Decompressor() {
    if (!decompressor_) decompressor_ = libdeflate_alloc_decompressor();
    return decompressor_;
  }
  std::vector<uint8_t>& FastLevelRoom() {
    if (fastRoom_.empty()) fastRoom_.resize(ISAL_DEF_LVL1_DEFAULT);
    return fastRoom_;
  }

 private:
  std::vector<uint8_t> fastRoom_;
  std::array<libdeflate_compressor*, kMaxLevel + 1> compressors_{};
  libdeflate_decompressor* decompressor_ = nullptr;
};

Codecs& ThreadCodecs() {
  thread_local Codecs codecs;
  return codecs;
}

// The zlib stream of `nbytes` bytes at level 1 into `room` bytes at `out`:
// its length, or 0 where it does not fit.
size_t FastDeflate(const void* in, size_t nbytes, void* out, size_t room) {
  if (nbytes > std::numeric_limits<uint32_t>::max() || room > std::numeric_limits<uint32_t>::max()) return 0;
  std::vector<uint8_t>& levelRoom = ThreadCodecs().FastLevelRoom();
  isal_zstream z;
  isal_deflate_stateless_init(&z);
  z.level = 1;
  z.level_buf = levelRoom.data();
  z.level_buf_size = static_cast<uint32_t>(levelRoom.size());
  z.gzip_flag = IGZIP_ZLIB;
  z.next_in = static_cast<uint8_t*>(const_cast<void*>(in));
  z.avail_in = static_cast<uint32_t>(nbytes);
  z.next_out = static_cast<uint8_t*>(out);
  z.avail_out = static_cast<uint32_t>(room);
  z.end_of_stream = 1;
  z.flush = NO_FLUSH;
  return isal_deflate_stateless(&z) == COMP_OK ? z.total_out : 0;
}

size_t Deflate(int level, size_t nbytes, size_t* bufSize, void** buf) {
  libdeflate_compressor* c = ThreadCodecs().Compressor(level);
  if (!c) return 0;
  const size_t room = libdeflate_zlib_compress_bound(c, nbytes);
  void* out = H5allocate_memory(room, false);
  if (!out) return 0;
  size_t n = level == 1 ? FastDeflate(*buf, nbytes, out, room) : 0;
  if (n == 0) n = libdeflate_zlib_compress(c, *buf, nbytes, out, room);
  if (n == 0) {
    H5free_memory(out);
    return 0;
  }
  H5free_memory(*buf);
  *buf = out;
  *bufSize = room;
  return n;
}

size_t Inflate(size_t nbytes, size_t* bufSize, void** buf) {
  libdeflate_decompressor* d = ThreadCodecs().Decompressor();
  if (!d) return 0;
  // The inflated length is not stored: room grows until it fits.
  size_t room = std::max<size_t>(4 * nbytes, 4096);
  for (;;) {
    void* out = H5allocate_memory(room, false);
    if (!out) return 0;
    size_t n = 0;
    const libdeflate_result r = libdeflate_zlib_decompress(d, *buf, nbytes, out, room, &n);
    if (r == LIBDEFLATE_SUCCESS) {
      H5free_memory(*buf);
      *buf = out;
      *bufSize = room;
      return n;
    }
    H5free_memory(out);
    if (r != LIBDEFLATE_INSUFFICIENT_SPACE || room > std::numeric_limits<size_t>::max() / 2) return 0;
    room *= 2;
  }
}

}  // namespace

size_t DeflateChunk(unsigned flags, size_t nValues, const unsigned values[], size_t nbytes, size_t* bufSize,
                    void** buf) {
  if (flags & H5Z_FLAG_REVERSE) return Inflate(nbytes, bufSize, buf);
  const int level = nValues > 0 ? static_cast<int>(std::min<unsigned>(values[0], kMaxLevel)) : 6;
  return Deflate(level, nbytes, bufSize, buf);
}

bool UseFastDeflate() {
  static const bool registered = [] {
    // H5Zregister refuses the numbers of the library's own filters, so the
    // filter goes in through the routine the library registers those with
    // (exported by every 1.8 to 1.14 release), which puts a filter in place of
    // one with its number. Where it is not found, zlib stays.
    unsigned major = 0, minor = 0, release = 0;
    if (H5open() < 0 || H5get_libversion(&major, &minor, &release) < 0) return false;
    if (major != 1 || minor < 8) return false;
    using Register = herr_t (*)(const H5Z_class2_t*);
    const auto reg = reinterpret_cast<Register>(dlsym(RTLD_DEFAULT, "H5Z_register"));
    if (!reg) return false;
    static const H5Z_class2_t filter = {
        H5Z_CLASS_T_VERS, H5Z_FILTER_DEFLATE, 1, 1, "deflate", nullptr, nullptr, DeflateChunk,
    };
    return reg(&filter) >= 0;
  }();
  return registered;
}

}  // namespace nuv
