// Detection of floating-point failures through the status flags: the code under
// test runs with every exception masked, and the flags it raised are turned into
// the shell's exceptions afterwards.
#pragma once

#include <cfenv>

#include "stypes.h"

namespace nuv {

inline constexpr const char* kZeroDivideMessage = "Floating point division by zero";
inline constexpr const char* kInvalidOpMessage = "Invalid floating point operation";
inline constexpr const char* kOverflowMessage = "Floating point overflow";

#if defined(__x86_64__)
// Both units that can compute a double (SSE and, in some library routines, the
// x87) keep the flags in the same bit positions; clearing them directly is far
// cheaper than feclearexcept, which saves and reloads the whole x87 environment.
// The memory clobbers keep the compiler from moving stored results across.
inline void ClearFpFlags() {
  unsigned int csr;
  __asm__ volatile("fnclex\n\tstmxcsr %0" : "=m"(csr) : : "memory");
  csr &= ~0x3Fu;
  __asm__ volatile("ldmxcsr %0" : : "m"(csr) : "memory");
}
inline int TestFpFlags() {
  unsigned short sw;
  unsigned int csr;
  __asm__ volatile("fnstsw %0\n\tstmxcsr %1" : "=am"(sw), "=m"(csr) : : "memory");
  return static_cast<int>((sw | csr) & (FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
}
#else
inline void ClearFpFlags() { std::feclearexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW); }
inline int TestFpFlags() { return std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW); }
#endif

// Throws for the flags raised since ClearFpFlags. An invalid operation is reported
// first: it is the failure that produced a NaN, whatever else followed.
inline void RaiseFpFlags() {
  const int f = TestFpFlags();
  if (f == 0) return;
  ClearFpFlags();
  if (f & FE_INVALID) throw EInvalidOp(kInvalidOpMessage);
  if (f & FE_DIVBYZERO) throw EZeroDivide(kZeroDivideMessage);
  throw EOverflow(kOverflowMessage);
}

// Makes sure v has been computed (and has raised its flags) before the next
// flag test: a value kept in a register could otherwise be computed later.
inline double FpSettle(double v) {
#if defined(__GNUC__)
  __asm__ volatile("" : "+x"(v));
#endif
  return v;
}

// a / b as the run controller's period formulas do it: a zero divisor is the
// platform's division-by-zero failure (0/0 an invalid operation).
inline double CheckedDivide(double a, double b) {
  if (b == 0) {
    if (a == 0) throw EInvalidOp(kInvalidOpMessage);
    throw EZeroDivide(kZeroDivideMessage);
  }
  return a / b;
}

}  // namespace nuv
