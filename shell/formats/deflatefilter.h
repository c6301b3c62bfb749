// The deflate compression of NetCDF-4 chunks done in zlib's place by
// ISA-L's fast deflate (level 1) and libdeflate (the other levels, and
// inflating). The chunks stay standard zlib streams, which any reader
// inflates with zlib as before; writing them takes a fraction of the time
// zlib takes.
#pragma once

#include <cstddef>

namespace nuv {

// Puts the fast deflate in place of the HDF5 library's own for every file
// this process writes or reads from now on. Once per process; later calls do
// nothing. Returns false where it could not (zlib then goes on doing it).
// Call it under the lock that guards the NetCDF library.
bool UseFastDeflate();

// The filter in HDF5's calling convention (H5Z_func_t): deflates the `nbytes`
// bytes at *buf at level values[0] (0..9, 6 when not given) or, with
// H5Z_FLAG_REVERSE in `flags`, inflates them, and puts the result, allocated by HDF5's
// allocator, in place of *buf (*bufSize its room). Returns the result's
// length, 0 on failure (*buf then untouched).
size_t DeflateChunk(unsigned flags, size_t nValues, const unsigned values[], size_t nbytes, size_t* bufSize,
                    void** buf);

}  // namespace nuv
