// Compile-time check that a revision's symbol list walks its table entry by
// entry, in table order, so that loading and storing by list cannot shift.
#pragma once

#include <cstddef>

namespace nuv::nuviv {

// `slots` is a list of entries with an `index` into one table.
template <class Slot, std::size_t N>
constexpr bool InTableOrder(const Slot (&slots)[N], int first, int count) {
  if (static_cast<int>(N) != count) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (slots[i].index != first + static_cast<int>(i)) return false;
  return true;
}

}  // namespace nuv::nuviv
