// A fast deflate (zlib stream) for chunks of shuffled numbers: HDF5's
// shuffle filter has turned a chunk of 8-byte values into eight planes, one
// per byte of the values. The planes of the low mantissa bytes are close to
// random and the sign and exponent plane is mostly runs, so each plane gets
// a block of its own: stored as it is where coding would not pay, else coded
// with runs (matches at distance 1) and a Huffman code of its own. That keeps
// most of what general deflate at level 1 gains on such data at a fraction of
// its time; the output is an ordinary zlib stream any inflater reads.
#pragma once

#include <cstddef>

namespace nuv {

// Room enough for the stream of `n` bytes.
size_t PlaneDeflateBound(size_t n);

// Writes the zlib stream of `n` bytes at `in` to `out` (at least
// PlaneDeflateBound(n) bytes) and returns its length. The planes are the
// eighths of the chunk where n is a multiple of 8, else the whole chunk is one.
size_t PlaneDeflate(const unsigned char* in, size_t n, unsigned char* out);

}  // namespace nuv
