// Every program, run headless on its example files, reproduces the output kept
// beside the examples: the two header lines exactly, every number to 1e-12
// relative. The runs and their options are listed in examples/golden.txt,
// which scripts/update-golden.sh also reads to write the expected files anew.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tempfolder.h"

namespace {

const std::string kExamples = NUV_EXAMPLES;

// "name=path,name=path" as configured by the build.
std::map<std::string, std::string> Programs() {
  std::map<std::string, std::string> m;
  std::stringstream list(NUV_PROGRAMS);
  std::string item;
  while (std::getline(list, item, ',')) {
    const auto eq = item.find('=');
    if (eq != std::string::npos) m[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return m;
}

// One line of golden.txt: program, expected file, then the arguments after
// "run" with PAR and DRR relative to examples/ and OUT written as "OUT".
struct GoldenRun {
  std::string program;
  std::string expected;
  std::vector<std::string> args;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of GoldenRun.
void PrintTo(const GoldenRun& r, std::ostream* os) { *os << r.program << " -> " << r.expected; }

std::vector<GoldenRun> GoldenRuns() {
  std::vector<GoldenRun> runs;
  std::ifstream in(kExamples + "/golden.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    GoldenRun r;
    words >> r.program >> r.expected;
    for (std::string w; words >> w;) r.args.push_back(w);
    runs.push_back(r);
  }
  return runs;
}

// Runs a program without a shell, so arguments need no quoting, and waits for it. `argv` must
// start with the program's path. Returns the exit code, or -1 when a signal ended the program.
int Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> cargs;
  for (const auto& a : argv) cargs.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer.
  cargs.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(cargs[0], cargs.data());
    // Reached only when execv failed. _exit skips the exit handlers and stream buffers copied from
    // the test process, which would otherwise run or be written twice.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The tolerance is purely relative: near 1000 it is about 1e-9, but an expected 0 is matched only
// by 0. Equality is tested first so that equal infinities pass, as their difference is NaN. A NaN
// matches nothing, not even another NaN.
bool Close(double a, double b) {
  if (a == b) return true;
  if (std::isnan(a) || std::isnan(b)) return false;
  return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

class GoldenOutput : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenOutput, ReproducesTheStoredRun) {
  const GoldenRun& g = GetParam();
  const auto programs = Programs();
  const auto exe = programs.find(g.program);
  if (exe == programs.end()) GTEST_SKIP() << g.program << " is not part of this build";

  const nuv::testing::TempFolder dir;
  const std::string out = dir.file("run.out");
  std::vector<std::string> argv{exe->second, "run"};
  for (const auto& a : g.args) {
    // OUT becomes a file in the temporary folder, which keeps the run from writing over the
    // examples; words that are neither OUT nor input files pass as they are.
    if (a == "OUT") argv.push_back(out);
    else if (a.ends_with(".par") || a.ends_with(".drr")) argv.push_back(kExamples + "/" + a);
    else argv.push_back(a);
  }
  argv.push_back("--quiet");
  ASSERT_EQ(Spawn(argv), 0);

  const auto want = Lines(kExamples + "/" + g.expected);
  const auto got = Lines(out);
  // Two header lines and at least one line of numbers. With the equal sizes checked next, this
  // keeps the indexing below in range.
  ASSERT_GE(want.size(), 3u) << "expected output missing: " << g.expected;
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(got[0], want[0]);
  EXPECT_EQ(got[1], want[1]);
  int reported = 0;
  for (size_t i = 2; i < want.size(); ++i) {
    std::istringstream a(got[i]), b(want[i]);
    double x, y;
    size_t field = 0;
    // The expected line sets the number of fields: a shorter result fails inside the loop, a
    // longer one at the check after it.
    while (b >> y) {
      ++field;
      ASSERT_TRUE(a >> x) << "line " << i + 1 << " ends at field " << field;
      // The count rises only on a mismatch, and the first ten are printed. Twelve mismatches give
      // ten messages and a final count of 12.
      if (!Close(x, y) && reported++ < 10)
        ADD_FAILURE() << g.expected << " line " << i + 1 << ", field " << field << ": " << x
                      << " instead of " << y;
    }
    EXPECT_FALSE(a >> x) << "line " << i + 1 << " has more fields than expected";
  }
  EXPECT_EQ(reported, 0);
}

INSTANTIATE_TEST_SUITE_P(Examples, GoldenOutput, ::testing::ValuesIn(GoldenRuns()),
                         [](const auto& info) {
                           std::string n = info.param.expected;
                           // Test names may hold only letters, digits and underscores, so
                           // "a/b-1.out" becomes "a_b_1_out". Expected files must still differ
                           // after this, since test names must be unique. The cast is needed
                           // because isalnum is undefined for negative char values.
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
