// Runs a fuzz harness without libFuzzer: every file named on the command line
// (or in a folder named there), each also cut short and with bytes flipped in
// a fixed pattern. The test suite uses it as a quick check that the harnesses
// and the readers hold on their seeds.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::vector<uint8_t>& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

// Inputs are cut to the length the fuzzing runs use (-max_len).
constexpr size_t kMaxLen = 65536;

void RunWithVariants(std::vector<uint8_t> seed) {
  if (seed.size() > kMaxLen) seed.resize(kMaxLen);
  Run(seed);
  for (size_t cut : {size_t{1}, seed.size() / 3, seed.size() / 2}) {
    if (cut < seed.size()) Run(std::vector<uint8_t>(seed.begin(), seed.begin() + static_cast<long>(cut)));
  }
  const uint8_t bytes[] = {0, '\r', ',', '9', 'e', '-', ' ', 0xFF};
  for (size_t i = 0; i < 32 && !seed.empty(); ++i) {
    std::vector<uint8_t> v = seed;
    v[(i * 7919 + 13) % v.size()] = bytes[i % sizeof bytes];
    Run(v);
  }
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<fs::path> paths;
    if (fs::is_directory(argv[i])) {
      for (const auto& e : fs::recursive_directory_iterator(argv[i]))
        if (e.is_regular_file()) paths.push_back(e.path());
    } else {
      paths.push_back(argv[i]);
    }
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      RunWithVariants(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
      ++files;
    }
  }
  std::printf("%d seed files and their variants: no finding\n", files);
  return 0;
}
