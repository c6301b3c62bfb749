// Designs, batches, slices and their gathering, and the sensitivity indices.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "cli.h"
#include "enginefixture.h"
#include "filesizelimit.h"
#include "outputfile.h"
#include "experiments/analyse.h"
#include "experiments/batch.h"
#include "experiments/csv.h"
#include "experiments/design.h"
#include "experiments/gather.h"
#include "experiments/slurm.h"

namespace nuv {
namespace {

using namespace exp;

// One linear and one log range, so that a design made from them is tested on both scales. The
// numbers 1 and 2 are the positions of r and K in the test model's parameter table.
std::vector<Range> TwoRanges() {
  Range a{"r", 1, 0.1, 0.5, false};
  Range b{"K", 2, 10, 1000, true};
  return {a, b};
}

TEST(Ranges, ParametersAreFoundBySymbolOrNameAndBadLinesNamed) {
  testing::TempFolder dir;
  Session s(testing::TestProgram());
  s.Define();
  // The symbol and the full name lead to the same parameter, and neither the blanks around the
  // name nor its case matter. Parameters are counted from 1, which leaves 0 free to mean that
  // nothing was found.
  EXPECT_EQ(FindParameter(s.md, "K"), FindParameter(s.md, " carrying capacity "));
  EXPECT_EQ(FindParameter(s.md, "nothing"), 0);

  // The first row leaves out the scale, which is optional. The header is optional too: the bad
  // tables below start straight with a data row, and their line numbers count from that row.
  testing::WriteText(dir.file("ok.csv"), "parameter,low,high,scale\nr,0.1,0.5\nCarrying capacity,10,1000,log\n");
  const auto ranges = ReadRanges(dir.file("ok.csv"), s.md);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_TRUE(ranges[1].log);
  // The ends are compared exactly, so At must give back low and high without rounding. Halfway on
  // the log scale is 10 * (1000 / 10)^0.5 = 100, where a linear range would give 505.
  EXPECT_EQ(ranges[1].At(0), 10);
  EXPECT_EQ(ranges[1].At(1), 1000);
  EXPECT_NEAR(ranges[1].At(0.5), 100, 1e-9);

  // Pairs of a table and the message it must cause. Growth rate is the name of r, so the check for
  // duplicates must compare the parameters found and not their spelling. The range from -1e308 to
  // 1e308 has finite ends, but its width of 2e308 overflows a double.
  const std::pair<const char*, const char*> bad[] = {
      {"r,0.1,0.5\nbogus,1,2\n", "line 2: the model TestModel has no parameter 'bogus'"},
      {"r,0.5,0.1\n", "line 1: low must be less than high"},
      {"r,0.5,0.5\n", "line 1: low must be less than high"},
      {"K,0,10,log\n", "line 1: a log range must lie above 0"},
      {"K,-1,10,log\n", "line 1: a log range must lie above 0"},
      {"r,0.1,nan\n", "line 1: high 'nan' is not a finite number"},
      {"r,0.1\n", "line 1: expected parameter,low,high[,scale]"},
      {"r,0.1,1,cubic\n", "line 1: scale 'cubic' is neither linear nor log"},
      {"r,0.1,1\nr,0.1,1\n", "line 2: parameter 'r' is named twice"},
      {"r,0.1,1\nGrowth rate,0.1,1\n", "line 2: parameter 'Growth rate' is named twice"},
      {"r,-1e308,1e308\n", "line 1: low and high lie too far apart"},
      {"r,-inf,1\n", "line 1: low '-inf' is not a finite number"},
  };
  for (const auto& [text, message] : bad) {
    SCOPED_TRACE(text);
    testing::WriteText(dir.file("bad.csv"), text);
    try {
      ReadRanges(dir.file("bad.csv"), s.md);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      // The file name, a comma and the line must stand together in the message, so that a user
      // with several tables knows where to look.
      EXPECT_NE(std::string(e.what()).find(dir.file("bad.csv") + ", " + message), std::string::npos) << e.what();
    }
  }
}

// Position of a value on its range's unit scale.
double Unit(const Range& r, double v) {
  // The inverse of Range::At. On the log range from 10 to 1000 the value 100 gives ln 10 / ln 100
  // = 0.5; on the linear range from 0.1 to 0.5 the value 0.3 gives 0.2 / 0.4 = 0.5.
  return r.log ? std::log(v / r.low) / std::log(r.high / r.low) : (v - r.low) / (r.high - r.low);
}

TEST(Designs, HaveTheShapeOfTheirMethodAndRepeatFromTheirSeed) {
  const auto r = TwoRanges();
  // For a grid, n is the number of levels per parameter, so two parameters at 3 levels make 3 * 3
  // = 9 rows. The last parameter changes fastest: row 1 still has the lowest r but already the
  // middle K, 100.
  const Design grid = MakeDesign(Method::Grid, r, 3, 1);
  ASSERT_EQ(grid.values.size(), 9u);
  EXPECT_EQ(grid.values[0], (std::vector<double>{0.1, 10}));
  EXPECT_NEAR(grid.values[1][1], 100, 1e-9);
  EXPECT_EQ(grid.values[8], (std::vector<double>{0.5, 1000}));

  // Latin hypercube: every parameter has one sample in each of the n strata.
  const Design lhs = MakeDesign(Method::Lhs, r, 10, 7);
  ASSERT_EQ(lhs.values.size(), 10u);
  for (size_t i = 0; i < r.size(); ++i) {
    std::set<int> strata;
    // Multiplying the unit position by 10 and cutting off the fraction gives a stratum from 0 to
    // 9. Ten rows that fall in ten different strata must have exactly one in each.
    for (const auto& row : lhs.values) strata.insert(static_cast<int>(Unit(r[i], row[i]) * 10));
    EXPECT_EQ(strata.size(), 10u);
  }
  // The seed alone decides the draw: the same seed gives equal numbers to the last bit, and
  // another seed gives another design.
  EXPECT_EQ(MakeDesign(Method::Lhs, r, 10, 7).values, lhs.values);
  EXPECT_NE(MakeDesign(Method::Lhs, r, 10, 8).values, lhs.values);

  // Saltelli: blocks A, B, A with one column from B.
  const Design sobol = MakeDesign(Method::Sobol, r, 8, 3);
  // A block has k + 2 rows, here 4 for two parameters, so 8 base samples make 32 rows.
  ASSERT_EQ(sobol.values.size(), 8u * 4);
  for (size_t b = 0; b < 8; ++b) {
    const auto& A = sobol.values[4 * b];
    const auto& B = sobol.values[4 * b + 1];
    // The order inside a block is a contract with the analysis, which has to find A, B and the
    // mixed rows by position. Row 2 + i is A with parameter i taken from B.
    EXPECT_EQ(sobol.values[4 * b + 2], (std::vector<double>{B[0], A[1]}));
    EXPECT_EQ(sobol.values[4 * b + 3], (std::vector<double>{A[0], B[1]}));
  }
  EXPECT_EQ(MakeDesign(Method::Sobol, r, 8, 3).values, sobol.values);

  // Morris: each step moves one parameter by 2/3 of its unit range.
  const Design morris = MakeDesign(Method::Morris, r, 5, 11);
  // A trajectory over k parameters has k + 1 points, so 5 trajectories of 3 rows make 15.
  ASSERT_EQ(morris.values.size(), 5u * 3);
  for (size_t t = 0; t < 5; ++t)
    for (size_t step = 0; step < 2; ++step) {
      // Steps are compared inside one trajectory only. The last row of a trajectory and the first
      // of the next are unrelated points and may differ in both parameters.
      const auto& a = morris.values[3 * t + step];
      const auto& b = morris.values[3 * t + step + 1];
      int moved = 0;
      // The comparison is exact on purpose: a parameter that does not move in a step must keep the
      // same bits, or it would count as moved.
      for (size_t i = 0; i < 2; ++i)
        if (a[i] != b[i]) {
          ++moved;
          EXPECT_NEAR(std::fabs(Unit(r[i], b[i]) - Unit(r[i], a[i])), kMorrisDelta, 1e-12);
        }
      EXPECT_EQ(moved, 1);
    }
  // A grid of 100000 levels in two parameters would have 10^10 rows; it must be refused and not
  // built.
  EXPECT_THROW(MakeDesign(Method::Grid, r, 100000, 1), Exception);
}

// The cell of a unit value among n equal intervals.
size_t Cell(double u, size_t n) { return static_cast<size_t>(u * static_cast<double>(n)); }

TEST(Designs, ScrambledSobolKeepsTheNetBalanceAndSeedsAreIndependent) {
  const size_t dims = 6;
  // A power of two, 2^8, because the balance checked below holds for Sobol' points in blocks of
  // that size.
  const long n = 256;
  const auto a = ScrambledSobol(dims, n, 1);
  const auto b = ScrambledSobol(dims, n, 2);
  ASSERT_EQ(a.size(), static_cast<size_t>(n));
  for (const auto* points : {&a, &b})
    for (size_t i = 0; i < dims; ++i) {
      // One point in each 1/n interval of every coordinate.
      std::set<size_t> cells;
      for (const auto& p : *points) {
        // The bounds are asserted first, since a coordinate of 1.0 would land in cell 256, outside
        // the cells 0 to 255, and would still count as a distinct one.
        ASSERT_GE(p[i], 0.0);
        ASSERT_LT(p[i], 1.0);
        cells.insert(Cell(p[i], n));
      }
      EXPECT_EQ(cells.size(), static_cast<size_t>(n)) << "dimension " << i;
    }
  // The first two coordinates of the Sobol' sequence form a (0,8,2)-net: one
  // point in each of the 16 x 16 squares, and in each 4 x 64 box. Only a
  // nested scramble keeps this.
  for (const auto& [rows, cols] : {std::pair<size_t, size_t>{16, 16}, {4, 64}, {64, 4}}) {
    // Each of the three shapes has 256 boxes, as many as there are points. The set therefore
    // reaches 256 entries only if no box is empty and none holds two points.
    std::set<std::pair<size_t, size_t>> boxes;
    for (const auto& p : a) boxes.insert({Cell(p[0], rows), Cell(p[1], cols)});
    EXPECT_EQ(boxes.size(), static_cast<size_t>(n)) << rows << " x " << cols;
  }
  // Whole points are compared, not single coordinates, so this finds a point that both seeds
  // produce.
  std::set<std::vector<double>> rows(a.begin(), a.end());
  for (const auto& p : b) EXPECT_EQ(rows.count(p), 0u);

  // Whole designs: seeds and replicates share no row, each replicate is balanced.
  const auto r = TwoRanges();
  const Design one = MakeDesign(Method::Sobol, r, 64, 1);
  const Design two = MakeDesign(Method::Sobol, r, 64, 2);
  // Three replicates of 64 base samples, with 4 rows a block: 256 rows per replicate and 768 in
  // all.
  const Design reps = MakeDesign(Method::Sobol, r, 64, 1, 3);
  ASSERT_EQ(reps.values.size(), 3u * 64 * 4);
  // The first replicate equals the design made with one replicate from the same seed, so asking
  // for more replicates adds rows and leaves the first 256 as they were.
  EXPECT_EQ(std::vector<std::vector<double>>(reps.values.begin(), reps.values.begin() + 256), one.values);
  std::set<std::vector<double>> seen(one.values.begin(), one.values.end());
  for (const auto& row : two.values) EXPECT_EQ(seen.count(row), 0u);
  for (size_t rep = 0; rep < 3; ++rep)
    for (size_t i = 0; i < 2; ++i)
      for (size_t which = 0; which < 2; ++which) {  // the A and the B rows
        std::set<size_t> cells;
        // Blocks run on through the replicates, so the row is (rep * 64 + blk) * 4 + which.
        // Replicate 1, block 2, B row gives (64 + 2) * 4 + 1 = 265. The 64 base samples of a
        // replicate must fill 64 different cells, for A and for B separately.
        for (size_t blk = 0; blk < 64; ++blk) cells.insert(Cell(Unit(r[i], reps.values[(rep * 64 + blk) * 4 + which][i]), 64));
        EXPECT_EQ(cells.size(), 64u) << "replicate " << rep << " parameter " << i << (which ? " B" : " A");
      }
  std::set<std::vector<double>> first(reps.values.begin(), reps.values.begin() + 256);
  for (size_t j = 256; j < reps.values.size(); ++j) EXPECT_EQ(first.count(reps.values[j]), 0u) << j;
  // Replicates belong to the Sobol' method; two of them for a Latin hypercube are an error and are
  // not silently ignored.
  EXPECT_THROW(MakeDesign(Method::Lhs, r, 10, 1, 2), Exception);
}

TEST(Designs, ReadBackNumberForNumberAndRefuseBadRows) {
  testing::TempFolder dir;
  const Design d = MakeDesign(Method::Lhs, TwoRanges(), 20, 5);
  WriteDesign(dir.file("d.csv"), d);
  const Design back = ReadDesign(dir.file("d.csv"));
  EXPECT_EQ(back.parameters, d.parameters);
  // The doubles are compared exactly, so the file must hold enough digits to restore each one. An
  // analysis compares a summary with its design and relies on this.
  EXPECT_EQ(back.values, d.values);
  // The first bad table uses run number 1 twice, and the second has a row that is one field short.
  // Run numbers must be unique because results are looked up by them.
  testing::WriteText(dir.file("bad.csv"), "run,r,K\n1,0.2,20\n1,0.3,30\n");
  EXPECT_THROW(ReadDesign(dir.file("bad.csv")), Exception);
  testing::WriteText(dir.file("bad.csv"), "run,r,K\n1,0.2\n");
  EXPECT_THROW(ReadDesign(dir.file("bad.csv")), Exception);
}

TEST(Designs, TheRecordBesideTheTableSaysHowItWasMade) {
  testing::TempFolder dir;
  const Design d = MakeDesign(Method::Sobol, TwoRanges(), 8, 42, 2);
  WriteDesign(dir.file("d.csv"), d);
  // The table is a plain CSV file, its header first; the record is a CSV of its own.
  EXPECT_EQ(testing::ReadText(dir.file("d.csv")).substr(0, 12), "run,r,K\n1,0.");
  // The 53 characters end just after "runs,", so the order of the keys and their values are fixed
  // here while the run count itself is left out of the comparison.
  EXPECT_EQ(testing::ReadText(dir.file("d.csv.meta")).substr(0, 53), "key,value\nmethod,sobol\nn,8\nseed,42\nreplicates,2\nruns,");
  const Design back = ReadDesign(dir.file("d.csv"));
  EXPECT_TRUE(back.record.known);
  EXPECT_EQ(back.record.method, Method::Sobol);
  EXPECT_EQ(back.record.n, 8);
  EXPECT_EQ(back.record.seed, 42u);
  EXPECT_EQ(back.record.replicates, 2);
  EXPECT_EQ(back.warning, "");

  // A grid records no seed; a table without a record reads as before, silently.
  WriteDesign(dir.file("g.csv"), MakeDesign(Method::Grid, TwoRanges(), 3, 9));
  EXPECT_EQ(testing::ReadText(dir.file("g.csv.meta")).find("seed"), std::string::npos);
  testing::WriteText(dir.file("old.csv"), "run,r,K\n1,0.2,20\n");
  EXPECT_FALSE(ReadDesign(dir.file("old.csv")).record.known);
  EXPECT_EQ(ReadDesign(dir.file("old.csv")).warning, "");

  // A table changed after it was made loses its record, with a warning.
  testing::WriteText(dir.file("d.csv"), testing::ReadText(dir.file("d.csv")) + "1000,0.3,30\n");
  const Design changed = ReadDesign(dir.file("d.csv"));
  EXPECT_FALSE(changed.record.known);
  EXPECT_NE(changed.warning.find("its record is ignored"), std::string::npos);

  // A record that is absent is accepted, but one that is present and malformed is an error. The
  // last case has no line number in its message, since a key that is not there has no line.
  const std::pair<const char*, const char*> bad[] = {
      {"method,sobol\n", "line 1: expected the header key,value"},
      {"key,value\nmethod,halton\n", "line 2: method 'halton' is none of"},
      {"key,value\nmethod,sobol\nseed,-3\n", "line 3: seed '-3' is not a whole number"},
      {"key,value\nmethod,sobol\nreplicates,0\n", "line 3: replicates must be at least 1"},
      {"key,value\nn,4\n", "no method"},
  };
  testing::WriteText(dir.file("old.csv"), "run,r,K\n1,0.2,20\n");
  for (const auto& [text, message] : bad) {
    SCOPED_TRACE(text);
    testing::WriteText(dir.file("old.csv.meta"), text);
    try {
      ReadDesign(dir.file("old.csv"));
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      // The message must name the .meta file, not the table the caller asked for, because that is
      // the file to mend.
      EXPECT_NE(std::string(e.what()).find(dir.file("old.csv.meta")), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// A summary as a batch writes it, of y = f(x) for every design row.
void WriteSummary(const std::string& file, const Design& d, const std::function<double(const std::vector<double>&)>& f) {
  // The columns follow a batch summary: run number, parameters, status, message, outputs. The
  // parameter values have to be repeated here, since ReadOutputs compares them with the design row
  // of the same run.
  std::string text = "run";
  for (const std::string& p : d.parameters) text += "," + p;
  text += ",status,message,y\n";
  for (size_t i = 0; i < d.values.size(); ++i) {
    text += std::to_string(d.runs[i]);
    for (double v : d.values[i]) text += "," + NumberText(v);
    // The two commas after ok enclose an empty message, which keeps y in its own column.
    text += ",ok,," + NumberText(f(d.values[i])) + "\n";
  }
  testing::WriteText(file, text);
}

TEST(Indices, AnalysisRefusesADesignOfAnotherMethodOrASummaryOfAnotherDesign) {
  testing::TempFolder dir;
  const auto r = TwoRanges();
  auto f = [](const std::vector<double>& x) { return x[0] * std::log(x[1]); };
  const Design sobol = MakeDesign(Method::Sobol, r, 16, 1);
  // Divided into blocks of 4, the 64 rows would pass for 16 base samples, just like the Sobol'
  // design above. The row count alone therefore cannot tell the two apart.
  const Design lhs = MakeDesign(Method::Lhs, r, 64, 1);  // 64 runs: a multiple of k+2
  WriteDesign(dir.file("sobol.csv"), sobol);
  WriteDesign(dir.file("lhs.csv"), lhs);
  WriteSummary(dir.file("sobol-summary.csv"), sobol, f);
  WriteSummary(dir.file("lhs-summary.csv"), lhs, f);
  // Same method and shape as the first design but another seed, so only the parameter values in
  // the rows show that a summary belongs to the other one.
  WriteDesign(dir.file("sobol2.csv"), MakeDesign(Method::Sobol, r, 16, 2));

  enum class Analysis { Sobol, Morris };
  struct Case {
    const char* design;
    const char* summary;
    bool dropRecord;
    Analysis analysis;
    const char* refusal;  // empty: accepted
  };
  const Case cases[] = {
      {"sobol.csv", "sobol-summary.csv", false, Analysis::Sobol, ""},
      // A table without its record (an older version's) passes on its layout.
      {"sobol.csv", "sobol-summary.csv", true, Analysis::Sobol, ""},
      {"lhs.csv", "lhs-summary.csv", false, Analysis::Sobol, "was made with --method lhs: a Sobol' analysis needs"},
      {"lhs.csv", "lhs-summary.csv", true, Analysis::Sobol, "has no record of how it was made"},
      {"sobol.csv", "sobol-summary.csv", false, Analysis::Morris, "was made with --method sobol: a Morris analysis"},
      {"sobol2.csv", "sobol-summary.csv", false, Analysis::Sobol, "line 2: run 1: r is "},
      {"lhs.csv", "sobol-summary.csv", false, Analysis::Sobol, "line 2: run 1: r is "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.design) + " " + c.summary + (c.dropRecord ? " without record" : ""));
    std::string design = dir.file(c.design);
    if (c.dropRecord) {
      // Copying just the table under a new name leaves it with no .meta file beside it, so
      // ReadDesign finds no record. The original stays complete for the other cases.
      design = dir.file(std::string("bare-") + c.design);
      testing::WriteText(design, testing::ReadText(dir.file(c.design)));
    }
    try {
      const Design d = ReadDesign(design);
      // The match between summary and design is checked while reading. The last two cases must
      // therefore fail here, before an analysis starts.
      const Outputs o = ReadOutputs(dir.file(c.summary), d);
      if (c.analysis == Analysis::Sobol) SobolIndices(d, o, 20);
      else MorrisIndices(d, o);
      // Reached only when nothing was thrown, which is right just for the cases with an empty
      // refusal.
      EXPECT_STREQ(c.refusal, "");
    } catch (const Exception& e) {
      // An empty refusal is found in every text, so this check alone would let an accepted case
      // throw unnoticed. The EXPECT_STRNE after it closes that gap.
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      EXPECT_STRNE(c.refusal, "") << e.what();
    }
  }
  // The message of a summary of another design names the design file too.
  try {
    ReadOutputs(dir.file("sobol-summary.csv"), ReadDesign(dir.file("sobol2.csv")));
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("in the design " + dir.file("sobol2.csv")), std::string::npos) << e.what();
  }
}

// A batch over the test model; a negative growth rate makes the run fail.
struct BatchTest : testing::SessionFixture {
  ProgramInfo program = testing::TestProgram();
  Design design;
  void SetUp() override {
    Make();
    // Thirty days of drivers cover the runs, which Settings stops at day 20, and also the longer
    // run to day 25 used in the resume test.
    WriteDailyDrivers(30);
    s->WriteParams(s->parFileName);
    // The factory sets the hook on the model it makes, so models made for different workers do not
    // share one. Parameter 1 is the growth rate r.
    program.makeModel = [] {
      auto m = std::make_unique<testing::TestModel>();
      m->hook = [](DerivCall& c) {
        if (c.par[1].value < 0) throw Exception("the growth rate is negative");
      };
      return m;
    };
    // One parameter is given by symbol and one by full name, so both ways of naming a column are
    // used in the batch tests.
    design.parameters = {"r", "Carrying capacity"};
    for (int i = 0; i < 9; ++i) {
      design.runs.push_back(i + 1);
      // Run 5, at i = 4, gets r = -1 and fails in the hook. The others get r from 0.05 to 0.45 and
      // capacities from 100 to 180, so no two rows are alike.
      design.values.push_back({i == 4 ? -1.0 : 0.05 * (i + 1), 100.0 + 10 * i});
    }
  }
  // The common settings of the tests: two workers, a fixed seed, and output of P and S at times 10
  // and 20, both within the run. A test changes the copy it gets back, so it states just what
  // differs.
  BatchSettings Settings(const std::string& outdir) {
    BatchSettings b;
    b.program = program;
    b.par = s->parFileName;
    b.drr = s->drvFileName;
    b.outdir = dir.file(outdir);
    b.configure = [](Session& session) { session.times.StopTime = 20; };
    b.columns = {"P", "S"};
    b.at = {10, 20};
    b.jobs = 2;
    b.seed = 5;
    return b;
  }
};

TEST_F(BatchTest, EveryRowIsOneRunAndAFailureIsOnlyARow) {
  const BatchResult r = RunBatch(design, Settings("out"));
  EXPECT_EQ(r.total, 9);
  EXPECT_EQ(r.ok, 8);
  EXPECT_EQ(r.failed, 1);
  CsvReader in(r.summary);
  std::vector<std::string> f;
  ASSERT_TRUE(in.Next(f));
  // The output columns are grouped by time and, within a time, follow the order of the columns
  // asked for.
  EXPECT_EQ(f, (std::vector<std::string>{"run", "r", "Carrying capacity", "status", "message", "P@10", "S@10",
                                         "P@20", "S@20"}));
  for (int i = 1; i <= 9; ++i) {
    ASSERT_TRUE(in.Next(f));
    EXPECT_EQ(f[0], std::to_string(i));  // in design order, whatever order the runs ended in
    EXPECT_EQ(f[3], i == 5 ? "failed" : "ok");
    // A failed run keeps its place and gives its reason in the message field. A good run must have
    // a value in field 5, the first output column.
    if (i == 5) EXPECT_NE(f[4].find("the growth rate is negative"), std::string::npos);
    else EXPECT_FALSE(f[5].empty());
  }
  EXPECT_FALSE(in.Next(f));

  // The same batch on one worker records the same numbers.
  BatchSettings one = Settings("one");
  one.jobs = 1;
  RunBatch(design, one);
  // The files are compared as whole texts, so neither the number of workers nor the order in which
  // they finish may show in the summary. SummaryPath with task -1 of 1 names the summary of an
  // undivided batch.
  EXPECT_EQ(testing::ReadText(SummaryPath(one.outdir, -1, 1)), testing::ReadText(r.summary));
  // A summary is never overwritten without --resume.
  EXPECT_THROW(RunBatch(design, Settings("out")), Exception);
}

TEST_F(BatchTest, RunsWriteNoFileOfTheirOwnUnlessTheirOutputsAreKept) {
  // Lists what a folder holds, at any depth, by relative path. The iterator visits folders as well
  // as files, so an empty work or runs folder left behind would also appear in the set.
  auto names = [](const std::string& folder) {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      found.insert(std::filesystem::relative(e.path(), folder).string());
    return found;
  };
  const BatchResult r = RunBatch(design, Settings("out"));
  ASSERT_EQ(r.ok, 8);
  // The full set is compared, so an extra file fails the test just as an absent one does.
  EXPECT_EQ(names(dir.file("out")), (std::set<std::string>{"batch.def", "design.csv", "summary.csv"}));

  BatchSettings kept = Settings("kept");
  kept.keepOutputs = true;
  RunBatch(design, kept);
  // The kept outputs are those the runs write; the summary is the same.
  EXPECT_EQ(names(dir.file("kept")).count("runs/run-000003.out"), 1u);
  EXPECT_EQ(testing::ReadText(SummaryPath(kept.outdir, -1, 1)), testing::ReadText(r.summary));

  // Kept in another format: the files carry its extension (CSV its units
  // beside), nothing is left under a temporary name, and the summary is the same.
  const std::pair<OutputFormat, std::vector<std::string>> formats[] = {
      {OutputFormat::Csv, {"runs/run-000003.csv", "runs/run-000003.units.csv"}},
      {OutputFormat::NetCdf, {"runs/run-000003.nc"}},
  };
  for (const auto& [format, files] : formats) {
    // The format name serves as the folder name, which keeps the batches of the two formats apart.
    BatchSettings b = Settings(OutputFormatName(format));
    b.keepOutputs = true;
    b.outputFormat = format;
    RunBatch(design, b);
    const std::set<std::string> found = names(b.outdir);
    for (const std::string& f : files) EXPECT_EQ(found.count(f), 1u) << f;
    // Outputs are written under a temporary name first; one still present at the end would mean a
    // file was not moved to its final name.
    for (const std::string& f : found) EXPECT_EQ(f.find(".partial-"), std::string::npos) << f;
    EXPECT_EQ(testing::ReadText(SummaryPath(b.outdir, -1, 1)), testing::ReadText(r.summary));
  }
}

TEST_F(BatchTest, AStoppedBatchKeepsItsRowsAndResumesWhereItStopped) {
  BatchSettings b = Settings("out");
  // With one worker no other run is under way when the stop is asked for, so exactly three runs
  // are recorded. With two, the count would depend on timing.
  b.jobs = 1;
  int runs = 0;
  b.progress = [&](long, long, double) { ++runs; };
  // The batch asks this between runs, and progress raises the count once a run, so it turns true
  // after the third.
  b.stopRequested = [&] { return runs >= 3; };
  const BatchResult first = RunBatch(design, b);
  EXPECT_TRUE(first.stopped);
  EXPECT_EQ(first.ok + first.failed, 3);

  // Without this the counter, already at 3, would stop the second batch at once.
  b.stopRequested = nullptr;
  b.resume = true;
  const BatchResult second = RunBatch(design, b);
  EXPECT_FALSE(second.stopped);
  // The three recorded runs are skipped and the other six made, 3 + 6 = 9. Run 5 is among the six,
  // so its failure is recorded after the resume.
  EXPECT_EQ(second.skipped, 3);
  EXPECT_EQ(second.ok + second.failed, 6);

  BatchSettings whole = Settings("whole");
  RunBatch(design, whole);
  EXPECT_EQ(testing::ReadText(second.summary), testing::ReadText(SummaryPath(whole.outdir, -1, 1)));
}

TEST_F(BatchTest, AResumeWithOtherSettingsIsRefusedNamingWhatDiffers) {
  BatchSettings b = Settings("out");
  b.jobs = 1;
  int runs = 0;
  b.progress = [&](long, long, double) { ++runs; };
  b.stopRequested = [&] { return runs >= 3; };
  RunBatch(design, b);
  const std::string summary = SummaryPath(b.outdir, -1, 1);
  // Both files are kept as text, so that each refused resume below can be shown to have changed
  // nothing.
  const std::string before = testing::ReadText(summary), designBefore = testing::ReadText(dir.file("out/design.csv"));
  b.stopRequested = nullptr;
  b.resume = true;

  Design otherValues = design;
  // Run 8 gets a capacity of 555 where it had 170. It was not among the three runs made before the
  // stop, so the recorded rows still agree; the refusal has to come from comparing whole designs.
  otherValues.values[7][1] = 555;
  s->md.par[3].value *= 2;  // another litter rate
  s->WriteParams(dir.file("other.par"));
  // differs is the start of the line that must appear in the refusal, and change makes that one
  // difference in copies of the settings and the design.
  struct Case {
    const char* differs;
    std::function<void(BatchSettings&, Design&)> change;
  };
  const Case cases[] = {
      {"run settings: recorded start ", [](BatchSettings& c, Design&) {
         c.configure = [](Session& session) { session.times.StopTime = 25; };
       }},
      {"design: ", [&](BatchSettings&, Design& d) { d = otherValues; }},
      {"parameter file: recorded digest", [&](BatchSettings& c, Design&) { c.par = dir.file("other.par"); }},
      {"columns: ", [](BatchSettings& c, Design&) { c.columns = {"P"}; }},
      {"times: recorded 10,20; now 20", [](BatchSettings& c, Design&) { c.at = {20}; }},
      {"seed: recorded 5; now 6", [](BatchSettings& c, Design&) { c.seed = 6; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.differs);
    // Fresh copies for each case, so the differences do not add up and the message can be traced
    // to one of them.
    BatchSettings changed = b;
    Design d = design;
    c.change(changed, d);
    try {
      RunBatch(d, changed);
      ADD_FAILURE() << "resumed";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.differs), std::string::npos) << e.what();
      // rfind with position 0 succeeds only at the beginning, so this tests that the message
      // starts with the folder.
      EXPECT_EQ(std::string(e.what()).rfind(b.outdir + " holds runs of another batch", 0), 0u) << e.what();
    }
    EXPECT_EQ(testing::ReadText(summary), before);
    EXPECT_EQ(testing::ReadText(dir.file("out/design.csv")), designBefore);
  }
  // A resume with no seed of its own takes the recorded one.
  b.seed = 99;
  // With seedChosen false the 99 counts as a default, not as a wish, and the recorded 5 is used.
  // The refusals above left the batch resumable, so three runs are skipped here and the finished
  // summary equals that of a whole batch with seed 5.
  b.seedChosen = false;
  EXPECT_EQ(RunBatch(design, b).skipped, 3);
  BatchSettings whole = Settings("whole");
  RunBatch(design, whole);
  EXPECT_EQ(testing::ReadText(summary), testing::ReadText(SummaryPath(whole.outdir, -1, 1)));
}

TEST_F(BatchTest, OneBatchAtATimeInAFolderAndOneOfEachSlice) {
  // The locks below are taken before a batch has run here, so the test has to make the folders
  // they lie in.
  std::filesystem::create_directories(dir.file("out/parts"));
  // Gives the message of a refused batch, or an empty string if it ran, so that both outcomes can
  // be compared in one expression.
  auto refusal = [&](const BatchSettings& b) {
    try {
      RunBatch(design, b);
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // One of three slices of the same batch. Resume is on because a slice may be tried again in a
  // folder where it has already left files.
  auto task = [&](int t) {
    BatchSettings b = Settings("out");
    b.task = t;
    b.tasks = 3;
    b.resume = true;
    return b;
  };
  {
    // The lock lasts until the end of this block. An Alone lock shuts out a whole batch, a slice
    // and a gather alike.
    FolderLock running(dir.file("out"), FolderLock::Kind::Alone);  // a batch or gather at work
    EXPECT_NE(refusal(Settings("out")).find("Another batch, or a gather, is at work in " + dir.file("out")),
              std::string::npos);
    EXPECT_NE(refusal(task(0)).find("is at work in"), std::string::npos);
    EXPECT_THROW(Gather(dir.file("out")), Exception);
  }
  {
    // Slices hold the folder with a Shared lock, so they can work side by side, while a whole
    // batch or a gather needs it alone and is refused.
    FolderLock running(dir.file("out"), FolderLock::Kind::Shared);  // task 1 of a job array at work
    // The second lock is on the summary of slice 1. It is what keeps the same slice from running
    // twice, since the shared folder lock would let it.
    running.AlsoAlone(SummaryPath(dir.file("out"), 1, 3));
    EXPECT_NE(refusal(Settings("out")).find("is at work in"), std::string::npos);
    EXPECT_NE(refusal(task(1)).find("Another batch is making"), std::string::npos);
    EXPECT_EQ(refusal(task(0)), "");  // another slice goes on beside it
    EXPECT_THROW(Gather(dir.file("out")), Exception);
  }
  // Both locks ended with the block above, so the slice that was just refused can now run.
  EXPECT_EQ(refusal(task(1)), "");
}

TEST_F(BatchTest, WhatWouldFailEveryRunIsRefusedBeforeTheFirst) {
  // The cases are faults that would hit all nine runs alike. A batch that went ahead would fill
  // its summary with the same failure nine times.
  testing::WriteText(dir.file("not.par"), "this is no parameter file\n");
  Design unknown = design;
  unknown.parameters[1] = "nothing";
  struct Case {
    const char* message;
    std::function<void(BatchSettings&, Design&)> change;
  };
  const Case cases[] = {
      {"not.par", [&](BatchSettings& b, Design&) { b.par = dir.file("not.par"); }},
      {"the model TestModel has no parameter 'nothing'", [&](BatchSettings&, Design& d) { d = unknown; }},
      {"--at 21: the runs write no row at that time", [](BatchSettings& b, Design&) { b.at = {10, 21}; }},
      {"--columns: the output has no column 'Q'", [](BatchSettings& b, Design&) { b.columns = {"Q"}; }},
      {"runs is a file, not a folder", [&](BatchSettings& b, Design&) {
         std::filesystem::create_directories(b.outdir);
         // A plain file takes the name that the kept outputs need for their folder. It matters
         // only with keepOutputs on, which is why the case sets it.
         testing::WriteText(b.outdir + "/runs", "");
         b.keepOutputs = true;
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A folder of its own for each case, so that files from one refusal cannot cause or hide the
    // next.
    BatchSettings b = Settings("out" + std::to_string(++n));
    Design d = design;
    c.change(b, d);
    try {
      RunBatch(d, b);
      ADD_FAILURE() << "ran";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // No summary may be left behind, because its presence would make the corrected batch ask for a
    // resume.
    EXPECT_FALSE(std::filesystem::exists(SummaryPath(b.outdir, -1, 1)));
  }
}

// A full disk, made here by a file-size limit: the runs under way are not
// recorded as failures of the model; the batch stops, and a resume with room
// again makes them, to the same summary as one batch.
TEST_F(BatchTest, AFullDiskStopsTheBatchAndLeavesItsRunsToTheResume) {
  IgnoreFileSizeSignal();  // as the programs do at their start
  BatchSettings whole = Settings("whole");
  RunBatch(design, whole);
  const std::string expected = testing::ReadText(SummaryPath(whole.outdir, -1, 1));
  // The two passes make different writes fail: the summary row itself, or the output file of a run
  // that is to be kept.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept outputs" : "summary");
    BatchSettings b = Settings(keep ? "kept" : "summary");
    b.keepOutputs = keep;
    b.jobs = 1;
    // The batch starts with room and stops after its first run.
    int runs = 0;
    b.progress = [&](long, long, double) { ++runs; };
    b.stopRequested = [&] { return runs >= 1; };
    // This first batch has no size limit and leaves a summary with its header and one row, the
    // starting point for the resume.
    RunBatch(design, b);
    b.stopRequested = nullptr;
    b.resume = true;
    // Then room for one more summary row; a kept output is larger than that.
    const size_t room = expected.find('\n', expected.find('\n', expected.find('\n') + 1) + 1) + 1;
    std::string message;
    {
      // The limit applies within this block only. The reads after it and the last resume need to
      // work without it.
      testing::FileSizeLimit limit(room + 20);
      ASSERT_TRUE(limit.ok);
      try {
        RunBatch(design, b);
      } catch (const Exception& e) {
        message = e.what();
      }
    }
    EXPECT_NE(message.find(keep ? "Cannot keep the output of run" : "Cannot write " + SummaryPath(b.outdir, -1, 1)),
              std::string::npos)
        << message;
    // The message must also tell the user what to do, since the runs that were not recorded can
    // still be made.
    EXPECT_NE(message.find("--resume makes the runs it did not record"), std::string::npos) << message;
    const std::string text = testing::ReadText(SummaryPath(b.outdir, -1, 1));
    // A row that was partly written when the space ran out must be removed again; otherwise a
    // resume would append to half a line.
    EXPECT_EQ(text.back(), '\n');
    // A failure to write is a matter of the disk, so it must not appear as the message of a failed
    // run, which a resume would skip as done.
    EXPECT_EQ(text.find("Error writing"), std::string::npos) << text;
    EXPECT_EQ(expected.rfind(text, 0), 0u) << text;  // whole rows, in order
    RunBatch(design, b);
    EXPECT_EQ(testing::ReadText(SummaryPath(b.outdir, -1, 1)), expected);
  }
}

// The command under a real file-size limit, with SIGXFSZ as the system leaves
// it (in a child process): the command ignores the signal itself, so the
// batch stops with its message and exit status 1 instead of being killed.
TEST_F(BatchTest, AFileSizeLimitStopsTheBatchCommandWithAMessage) {
  testing::WriteText(dir.file("ranges.csv"), "r,0.1,0.5\nK,50,500,log\n");
  std::ostringstream out, err;
  // The design is made here in the parent process, without a limit, so only the batch can run into
  // it.
  ASSERT_EQ(RunCommandLine({"design", "--method", "lhs", "--ranges", dir.file("ranges.csv"), "--n", "60", "--seed", "3",
                            "--out", dir.file("d.csv")},
                           program, out, err),
            0);
  // The statement runs in a child process, which keeps the signal setting and the limit away from
  // the other tests. The child checks its own message, as its streams are lost to the parent, and
  // reports by exit status: 7 if status and message are right, 8 if not.
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);
        testing::FileSizeLimit limit(3000);
        const int status = RunCommandLine({"batch", dir.file("d.csv"), s->parFileName, s->drvFileName,
                                           dir.file("b"), "--stop", "5", "--quiet", "--jobs", "1"},
                                          program, out, err);
        std::_Exit(status == 1 && err.str().find("Cannot write " + dir.file("b/summary.csv")) != std::string::npos
                       ? 7
                       : 8);
      },
      ::testing::ExitedWithCode(7), "");
  // The file does outlive the child, so the parent can check that the summary holds something and
  // ends with a complete line.
  const std::string text = testing::ReadText(dir.file("b/summary.csv"));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(BatchTest, TheScratchOfKilledBatchesIsClearedByTheNextAndByGather) {
  // The folder out is for a whole batch and parts is for slices. Both get the remains of a killed
  // batch, a work file and a temporary design, and a hidden file that is not a batch's, which
  // tells a clearing by name from one that removes whatever starts with a dot.
  for (const char* folder : {"out", "parts"}) {
    std::filesystem::create_directories(dir.file(std::string(folder) + "/.work"));
    testing::WriteText(dir.file(std::string(folder) + "/.work/host-123-w0.out"), "half a run");
    testing::WriteText(dir.file(std::string(folder) + "/.design.csv.Ab12Cd"), "half a design");
    testing::WriteText(dir.file(std::string(folder) + "/.keep-me"), "the user's");
  }
  RunBatch(design, Settings("out"));
  BatchSettings part = Settings("parts");
  part.task = 0;
  part.tasks = 1;
  RunBatch(design, part);
  EXPECT_TRUE(std::filesystem::exists(dir.file("parts/.work")));  // a task leaves it to the others and gather
  // Gather holds the folder alone, so no slice can still be using the scratch it removes.
  Gather(dir.file("parts"));
  for (const char* folder : {"out", "parts"}) {
    EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(folder) + "/.work")));
    EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(folder) + "/.design.csv.Ab12Cd")));
    EXPECT_TRUE(std::filesystem::exists(dir.file(std::string(folder) + "/.keep-me")));
  }
  // gather of slices made for another design is refused.
  testing::WriteText(dir.file("parts/design.csv"), "run,r,Carrying capacity\n1,0.5,100\n");
  try {
    Gather(dir.file("parts"));
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("is not the design of the batch"), std::string::npos) << e.what();
  }
}

TEST_F(BatchTest, SlicesGatherIntoTheSummaryOfTheWholeBatch) {
  BatchSettings whole = Settings("whole");
  RunBatch(design, whole);
  // Tasks 0, 1 and 3 of 4: task 2 is missing.
  for (int t : {0, 1, 3}) {
    BatchSettings part = Settings("parts");
    part.task = t;
    part.tasks = 4;
    RunBatch(design, part);
  }
  // Gathering with a slice absent is not an error. The summary is made from what is there, and the
  // result names the absent task and its runs: of nine runs over four tasks, task 2 has runs 5 and
  // 6.
  GatherResult g = Gather(dir.file("parts"));
  EXPECT_EQ(g.missingTasks, std::vector<long>{2});
  EXPECT_EQ(g.missingRuns, (std::vector<long>{5, 6}));
  BatchSettings last = Settings("parts");
  last.task = 2;
  last.tasks = 4;
  RunBatch(design, last);
  g = Gather(dir.file("parts"));
  EXPECT_TRUE(g.missingRuns.empty());
  // Run 5 failed but was recorded, so it moves from the missing runs to the failed ones. A missing
  // run needs to be made, while a failed one has had its turn.
  EXPECT_EQ(g.failedRuns, std::vector<long>{5});
  EXPECT_EQ(testing::ReadText(g.summary), testing::ReadText(SummaryPath(whole.outdir, -1, 1)));
}

TEST_F(BatchTest, GatherNamesTheJobArrayOnlyWhenThereIsOne) {
  // Task 2 is left out again, so gather has something to advise on.
  for (int t : {0, 1, 3}) {
    BatchSettings part = Settings("parts");
    part.task = t;
    part.tasks = 4;
    RunBatch(design, part);
  }
  const ProgramInfo p = testing::TestProgram();
  // shown is the advice that must be printed and absent the one that must not: a command for one
  // slice without a job array, a new submission of array element 2 with one.
  struct Case {
    bool script;
    const char* shown;
    const char* absent;
  };
  const Case cases[] = {
      {false, "--task 2 --tasks 4 --resume\n", "sbatch"},
      {true, "sbatch --array=2 ", "--task 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // The presence of batch.sbatch in the folder tells gather that a job array was used. The file
    // stays once written, so the case without it has to come first.
    if (c.script) testing::WriteText(dir.file("parts/batch.sbatch"), "#!/bin/sh\n");
    std::ostringstream out, err;
    // Gather still reports status 1, because the summary it made is incomplete.
    EXPECT_EQ(RunCommandLine({"gather", dir.file("parts")}, p, out, err), 1);
    EXPECT_NE(out.str().find(c.shown), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find(c.absent), std::string::npos) << out.str();
  }
}

TEST_F(BatchTest, DesignReportsTheSeedOnlyOfARandomDesign) {
  testing::WriteText(dir.file("ranges.csv"), "r,0.1,0.5\nK,50,500,log\n");
  const ProgramInfo p = testing::TestProgram();
  // extra holds the options that differ. shown is left empty for a usage error, where the search
  // for it succeeds trivially and the status does the checking.
  struct Case {
    std::vector<std::string> extra;
    int status;
    const char* shown;  // in the output, or for a usage error nothing
    bool seedShown;
  };
  const Case cases[] = {
      {{"--method", "grid", "--n", "3", "--seed", "5"}, 0, "Wrote 9 runs", false},
      {{"--method", "sobol", "--n", "8", "--seed", "5", "--replicates", "2"}, 0, "(seed 5, 2 replicates)", true},
      {{"--method", "lhs", "--n", "8", "--seed", "5"}, 0, "(seed 5)", true},
      {{"--method", "lhs", "--n", "8", "--replicates", "2"}, 2, "", false},
      {{"--method", "sobol", "--n", "8", "--replicates", "0"}, 2, "", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"design", "--ranges", dir.file("ranges.csv"), "--out", dir.file("d.csv")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    SCOPED_TRACE(c.extra[1]);
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine(args, p, out, err), c.status) << err.str();
    EXPECT_NE(out.str().find(c.shown), std::string::npos) << out.str();
    // Both streams are searched, so a seed that has no effect, as with the grid, cannot be
    // mentioned in either.
    EXPECT_EQ(out.str().find("seed") != std::string::npos || err.str().find("seed") != std::string::npos, c.seedShown)
        << out.str() << err.str();
  }
}

TEST_F(BatchTest, TheCommandLineMakesADesignAndABatchOfIt) {
  testing::WriteText(dir.file("ranges.csv"), "r,0.1,0.5\nK,50,500,log\n");
  std::ostringstream out, err;
  const ProgramInfo p = testing::TestProgram();
  ASSERT_EQ(RunCommandLine({"design", "--method", "lhs", "--ranges", dir.file("ranges.csv"), "--n", "6", "--seed",
                            "3", "--out", dir.file("d.csv")},
                           p, out, err),
            0)
      << err.str();
  ASSERT_EQ(RunCommandLine({"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("cli"), "--stop",
                            "15", "--jobs", "2", "--quiet"},
                           p, out, err),
            0)
      << err.str();
  // The batch keeps a copy of its design in its own folder, with the same six rows, so the folder
  // can be understood without the file it came from.
  EXPECT_EQ(ReadDesign(dir.file("cli/design.csv")).values.size(), 6u);
  // Usage errors name the option and exit with 2.
  const std::vector<std::vector<std::string>> bad = {
      {"design", "--method", "halton", "--ranges", dir.file("ranges.csv"), "--n", "6"},
      {"design", "--method", "lhs", "--ranges", dir.file("ranges.csv")},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--jobs", "0"},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--task", "1"},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--yearly", "400"},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--replicates", "3"},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--format", "netcdf"},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--keep-outputs", "--format", "xls"},
      {"analyse", "--method", "fast", dir.file("d.csv"), dir.file("cli/summary.csv")},
  };
  // Most of these lines lack or misuse a single option: no --n, --task without --tasks, --format
  // without --keep-outputs. Status 2 marks a wrong command line, as opposed to 1 for a command
  // that could not do its work.
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0] + " " + args.back());
    err.str("");
    EXPECT_EQ(RunCommandLine(args, p, out, err), 2);
  }
}

TEST_F(BatchTest, NoCommandWritesOverAFileItReads) {
  testing::WriteText(dir.file("ranges.csv"), "r,0.1,0.5\nK,50,500,log\n");
  std::ostringstream out, err;
  const ProgramInfo p = testing::TestProgram();
  ASSERT_EQ(RunCommandLine({"design", "--method", "morris", "--ranges", dir.file("ranges.csv"), "--n", "3", "--seed",
                            "3", "--out", dir.file("d.csv")},
                           p, out, err),
            0)
      << err.str();
  ASSERT_EQ(RunCommandLine({"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("b"), "--stop",
                            "5", "--quiet", "--columns", "P"},
                           p, out, err),
            0)
      << err.str();
  const std::string summary = dir.file("b/summary.csv");
  // A symbolic link and a hard link give an input a second name. The check has to compare files
  // and not path texts, or writing through the other name would destroy the input.
  std::filesystem::create_symlink(dir.file("ranges.csv"), dir.file("ranges-link.csv"));
  std::filesystem::create_hard_link(summary, dir.file("summary-too.csv"));
  const std::string analyse[] = {"analyse", "--method", "morris", dir.file("d.csv"), summary};
  // Appends options to a copy of the arguments, so the base lists can be used again for the next
  // case.
  auto with = [](std::vector<std::string> a, std::initializer_list<std::string> more) {
    a.insert(a.end(), more);
    return a;
  };
  const std::vector<std::string> analyseArgs(std::begin(analyse), std::end(analyse));
  const std::vector<std::string> design{"design", "--method", "lhs", "--ranges", dir.file("ranges.csv"), "--n", "4"};
  const std::vector<std::vector<std::string>> cases = {
      with(design, {"--out", dir.file("ranges.csv")}),
      with(design, {"--out", dir.file("ranges-link.csv")}),  // a link to it
      with(design, {"--out", dir.file("./ranges.csv")}),
      with(analyseArgs, {"--out", summary}),
      with(analyseArgs, {"--out", dir.file("summary-too.csv")}),  // a hard link
      with(analyseArgs, {"--out", dir.file("d.csv")}),
  };
  // The three inputs are read before the loop and compared after it, since a right message would
  // be worth little if the file had already been emptied.
  const std::string before[] = {testing::ReadText(dir.file("ranges.csv")), testing::ReadText(summary),
                                testing::ReadText(dir.file("d.csv"))};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args.back());
    err.str("");
    EXPECT_EQ(RunCommandLine(args, p, out, err), 2);
    EXPECT_NE(err.str().find("--out " + args.back() + " is the "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("would destroy that input"), std::string::npos) << err.str();
    // Replacing the link by a new file would keep the ranges intact but change what the name
    // stands for, so the link is checked as well.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("ranges-link.csv")));
  }
  EXPECT_EQ(testing::ReadText(dir.file("ranges.csv")), before[0]);
  EXPECT_EQ(testing::ReadText(summary), before[1]);
  EXPECT_EQ(testing::ReadText(dir.file("d.csv")), before[2]);
}

TEST_F(BatchTest, AnOutputNameKeepsItsKindOfFile) {
  testing::WriteText(dir.file("ranges.csv"), "r,0.1,0.5\nK,50,500,log\n");
  std::ostringstream out, err;
  const ProgramInfo p = testing::TestProgram();
  // Makes the same small design under different output names. err is cleared first, so a message
  // found later belongs to the latest call.
  auto design = [&](const std::string& to) {
    err.str("");
    return RunCommandLine({"design", "--method", "lhs", "--ranges", dir.file("ranges.csv"), "--n", "4", "--seed", "1",
                           "--out", to},
                          p, out, err);
  };
  // A link stays a link; the file it names takes the design.
  testing::WriteText(dir.file("real.csv"), "old\n");
  std::filesystem::create_symlink(dir.file("real.csv"), dir.file("link.csv"));
  ASSERT_EQ(design(dir.file("link.csv")), 0) << err.str();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.csv")));
  // The rows are read from the real file, which held just "old" before, so they prove that the
  // link was followed.
  EXPECT_EQ(ReadDesign(dir.file("real.csv")).values.size(), 4u);
  // A new file gets the permissions any new file gets, not a private temporary's.
  ASSERT_EQ(design(dir.file("new.csv")), 0) << err.str();
  // A plain file made with fopen shows which permissions the current umask gives, so the test does
  // not depend on a particular umask.
  std::fclose(std::fopen(dir.file("plain.txt").c_str(), "w"));
  EXPECT_EQ(std::filesystem::status(dir.file("new.csv")).permissions(),
            std::filesystem::status(dir.file("plain.txt")).permissions());
  // A named pipe is written into and stays a pipe; one that nobody reads is refused.
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // Opening a pipe for writing normally waits for a reader. With nobody reading, the command must
  // come back with an error instead of hanging.
  EXPECT_EQ(design(dir.file("pipe")), 1);
  EXPECT_NE(err.str().find("a named pipe that no program reads"), std::string::npos) << err.str();
  std::string piped;
  // Reading the pipe blocks until a writer opens it, so it needs a thread of its own while this
  // one runs the command.
  std::thread reader([&] { piped = testing::ReadText(dir.file("pipe")); });
  int status = -1;
  // The thread may not have reached its open yet, in which case the command is refused as above
  // and tried again. 500 tries of 10 ms limit the wait to about 5 seconds.
  for (int i = 0; i < 500 && status != 0; ++i) {  // until the reader has the pipe open
    status = design(dir.file("pipe"));
    if (status != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // If no try succeeded, the reader still waits for a writer. Opening the pipe and closing it at
  // once gives it an end of file; without that the join would hang.
  if (status != 0) {  // let the reader go
    std::ofstream(dir.file("pipe")) << "";
  }
  // The join must come before piped is looked at, because the thread writes to it.
  reader.join();
  EXPECT_EQ(status, 0) << err.str();
  EXPECT_EQ(piped.rfind("run,r,K\n", 0), 0u) << piped;
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe")));
  // A device stays a device (made here, where root may make one).
  const int device = ::mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                         ? ::open(dir.file("null").c_str(), O_WRONLY)
                         : -1;  // not root, or a file system that keeps devices out
  // Opening is tried as well as making, since some mounts let a device node be made but not used.
  // Where neither works, this part is skipped.
  if (device >= 0) {
    ::close(device);
    EXPECT_EQ(design(dir.file("null")), 0) << err.str();
    EXPECT_TRUE(std::filesystem::is_character_file(dir.file("null")));
  }
  // A folder is named as one.
  EXPECT_EQ(design(dir.file("")), 1);
  EXPECT_NE(err.str().find("is a folder, not a file"), std::string::npos) << err.str();
}

TEST_F(BatchTest, AFolderGivenForAnInputIsNamedAsOne) {
  std::filesystem::create_directory(dir.file("folder"));
  const std::string folder = dir.file("folder");
  testing::WriteText(dir.file("d.csv"), "run,r\n1,0.1\n");
  // Each command gets the folder in place of one of its inputs, and analyse gets it once for each
  // of its two files. The command lines are well formed, so the status is 1 and not 2.
  const std::vector<std::vector<std::string>> cases = {
      {"design", "--method", "lhs", "--ranges", folder, "--n", "4"},
      {"analyse", "--method", "morris", folder, dir.file("d.csv")},
      {"analyse", "--method", "morris", dir.file("d.csv"), folder},
      {"batch", folder, s->parFileName, s->drvFileName, dir.file("out")},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine(args, testing::TestProgram(), out, err), 1);
    EXPECT_NE(err.str().find(folder + " is a folder, not a file."), std::string::npos) << err.str();
  }
}

TEST_F(BatchTest, ASummaryCutInsideItsLastRowIsNeitherAnalysedNorGathered) {
  // A Morris design over r and K; its batch's summary, cut inside its last number.
  std::vector<Range> ranges{Range{"r", 1, 0.01, 0.1, false}, Range{"K", 2, 100, 1000, false}};
  const Design morris = MakeDesign(Method::Morris, ranges, 2, 4);
  WriteDesign(dir.file("m.csv"), morris);
  BatchSettings b = Settings("m");
  b.at.clear();
  RunBatch(morris, b);
  const std::string summary = SummaryPath(b.outdir, -1, 1);
  std::string text = testing::ReadText(summary);
  text.erase(text.size() - 3);  // the line end and two digits
  testing::WriteText(summary, text);
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine({"analyse", "--method", "morris", dir.file("m.csv"), summary}, testing::TestProgram(), out,
                           err),
            1);
  // A number cut short is still a number: 12.345 without its last two digits reads as 12.3. The
  // absent line end is the only sign of the damage, so it has to be enough for a refusal.
  EXPECT_NE(err.str().find(summary + ", line 7: the row has no line end"), std::string::npos) << err.str();

  // A slice cut so: its last run counts as missing, not as a run with that number.
  for (int t : {0, 1}) {
    BatchSettings part = Settings("parts");
    part.task = t;
    part.tasks = 2;
    RunBatch(design, part);
  }
  const std::string part = SummaryPath(dir.file("parts"), 1, 2);
  text = testing::ReadText(part);
  // Removes the line end and one digit from slice 1, whose last row is run 9.
  text.erase(text.size() - 2);
  testing::WriteText(part, text);
  const GatherResult g = Gather(dir.file("parts"));
  // Run 9 is reported as missing, so it can be made again, and the other eight rows are gathered.
  // The failed run 5 is one of those eight.
  EXPECT_EQ(g.missingRuns, std::vector<long>{9});
  EXPECT_EQ(g.runs, 8);
}

TEST_F(BatchTest, ADesignNamingOneParameterTwiceIsRefusedBeforeAnyRun) {
  Session probe(program);
  probe.Define();
  // The indices come back in the order of the design's columns and count from 1.
  EXPECT_EQ(DesignParameterIndices({"r", "Carrying capacity"}, probe.md, "d.csv"), (std::vector<int>{1, 2}));
  // Two columns for one parameter would let the second overwrite the first. The message shows both
  // spellings as the user gave them, blank included, with the symbol they stand for.
  const std::pair<std::vector<std::string>, const char*> bad[] = {
      {{"r", "Growth rate"}, "d.csv, line 1: 'r' and 'Growth rate' are one parameter (r), named twice"},
      {{"K", " carrying capacity"}, "'K' and ' carrying capacity' are one parameter (K)"},
      {{"r", "nothing"}, "d.csv, line 1: the model TestModel has no parameter 'nothing'"},
  };
  for (const auto& [names, message] : bad) {
    try {
      DesignParameterIndices(names, probe.md, "d.csv");
      ADD_FAILURE() << message;
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
  testing::WriteText(dir.file("twice.csv"), "run,r,Growth rate\n1,0.1,0.2\n");
  std::ostringstream out, err;
  // The same check through the command: it ends with status 1 and leaves no summary, so no run was
  // made.
  EXPECT_EQ(RunCommandLine({"batch", dir.file("twice.csv"), s->parFileName, s->drvFileName, dir.file("t")}, program,
                           out, err),
            1);
  EXPECT_NE(err.str().find("are one parameter (r), named twice"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir.file("t/summary.csv")));
}

TEST(Bands, QuantilesPerColumnAndTimeWithFailedRunsLeftOut) {
  testing::TempFolder dir;
  // Times out of order, a column without a time, a failed row with no values.
  testing::WriteText(dir.file("s.csv"),
                     "run,r,seed,status,message,P@10,P@0,S@0,total\n"
                     "1,0.1,5,ok,,30,4,5,1\n"
                     "2,0.2,5,ok,,10,1,5,1\n"
                     "3,0.3,5,failed,step too small,,,,\n"
                     "4,0.4,5,ok,,50,2,5,1\n"
                     "5,0.5,5,ok,,20,5,5,1\n"
                     "6,0.6,5,ok,,40,3,5,1\n");
  const Bands b = PredictionBands(dir.file("s.csv"));
  EXPECT_EQ(b.runs, 5);
  EXPECT_EQ(b.failed, 1);
  // There are bands for P and S. The column total has no time and is left out without an error, as
  // other columns do have one.
  ASSERT_EQ(b.bands.size(), 2u);
  const Band& p = b.bands[0];
  EXPECT_EQ(p.column, "P");
  // The file has P@10 before P@0, so the times must be sorted and the values moved along with
  // them. The medians show that: 3 comes from the values at time 0 and 30 from those at time 10.
  EXPECT_EQ(p.times, (std::vector<double>{0, 10}));
  EXPECT_EQ(p.median, (std::vector<double>{3, 30}));
  // Linear between order statistics: 2.5 % of 1..5 lies at 1 + 0.025 * 4.
  const std::vector<std::vector<double>> q = {{1.1, 11}, {2, 20}, {4, 40}, {4.9, 49}};
  ASSERT_EQ(p.q.size(), q.size());
  for (size_t j = 0; j < q.size(); ++j)
    for (size_t t = 0; t < 2; ++t) EXPECT_NEAR(p.q[j][t], q[j][t], 1e-12) << j << " " << t;
  EXPECT_EQ(b.bands[1].column, "S");
  EXPECT_EQ(b.bands[1].median, std::vector<double>{5});
  EXPECT_EQ(BandsText(b).substr(0, 91),
            "column,time,runs,median,q2.5,q25,q75,q97.5\nP,0,5,3,1.1,2,4,4.9\nP,10,5,30,11,20,40,49\nS,0,5,");

  // Quantiles given out of order come back sorted; 50 % is the median.
  const Bands mid = PredictionBands(dir.file("s.csv"), {90, 50, 10});
  // The percentages are sorted in the result as well, so that q[j] still belongs to percents[j].
  EXPECT_EQ(mid.percents, (std::vector<double>{10, 50, 90}));
  EXPECT_EQ(mid.bands[0].q[1], mid.bands[0].median);

  const std::pair<const char*, const char*> bad[] = {
      {"run,status,message,P\n1,ok,,3\n", "no output column has a time"},
      {"run,status,message,P@1\n1,ok,,x\n", "line 2: P@1: 'x' is not a finite number"},
      {"run,status,message,P@1\n1,ok\n", "line 2: expected 4 fields, found 2"},
      {"time,P@1\n", "line 1: expected the header run"},
  };
  for (const auto& [text, message] : bad) {
    SCOPED_TRACE(text);
    testing::WriteText(dir.file("bad.csv"), text);
    try {
      PredictionBands(dir.file("bad.csv"));
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(dir.file("bad.csv")), std::string::npos) << e.what();
    }
  }
  // Percentages must lie strictly between 0 and 100. NaN is tried too, because comparisons with it
  // are false and a check written as a test for bad values would let it through.
  for (double percent : {0.0, 100.0, -5.0, double(NAN)}) EXPECT_THROW(PredictionBands(dir.file("s.csv"), {percent}), Exception);
}

TEST_F(BatchTest, BandsOfABatchFromTheCommandLine) {
  const BatchResult r = RunBatch(design, Settings("out"));
  std::ostringstream out, err;
  const ProgramInfo p = testing::TestProgram();
  ASSERT_EQ(RunCommandLine({"analyse", "--method", "bands", r.summary, "--quantiles", "5,95", "--out",
                            dir.file("bands.csv")},
                           p, out, err),
            0)
      << err.str();
  // The counts come from the batch: columns P and S, and nine runs of which run 5 failed.
  EXPECT_NE(out.str().find("Bands of 2 columns over 8 runs (1 failed runs left out)"), std::string::npos) << out.str();
  CsvReader in(dir.file("bands.csv"));
  std::vector<std::string> f;
  ASSERT_TRUE(in.Next(f));
  EXPECT_EQ(f, (std::vector<std::string>{"column", "time", "runs", "median", "q5", "q95"}));
  ASSERT_TRUE(in.Next(f));
  EXPECT_EQ(f[0] + "@" + f[1], "P@10");
  // Two lists reach an excluded bound and one is no number. The fourth line gives bands a design
  // besides the summary, though it takes the summary alone, and the last gives --quantiles to a
  // method that has none.
  const std::vector<std::vector<std::string>> bad = {
      {"analyse", "--method", "bands", r.summary, "--quantiles", "0,50"},
      {"analyse", "--method", "bands", r.summary, "--quantiles", "50,100"},
      {"analyse", "--method", "bands", r.summary, "--quantiles", "half"},
      {"analyse", "--method", "bands", dir.file("d.csv"), r.summary},
      {"analyse", "--method", "morris", dir.file("d.csv"), r.summary, "--quantiles", "50"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[3] + " " + args.back());
    err.str("");
    EXPECT_EQ(RunCommandLine(args, p, out, err), 2);
  }
}

TEST(SlurmScript, OptionsAndArgumentsCannotRunOtherCommands) {
  // Quotes group words and are then dropped, so the blank in the queue name does not split it.
  EXPECT_EQ(SplitOptions("--time=00:10:00 -p 'debug queue'"),
            (std::vector<std::string>{"--time=00:10:00", "-p", "debug queue"}));
  // A line end inside an option would begin a new line in the script, and that line would be read
  // as a directive of its own.
  EXPECT_THROW(SplitOptions("--time=1\n#SBATCH --wrap=rm"), Exception);
  EXPECT_THROW(SplitOptions("--x 'open"), Exception);
  EXPECT_THROW(SplitOptions("; rm -rf ~"), Exception);
  JobArray a;
  a.jobName = "p-batch";
  a.tasks = 4;
  a.logPattern = "/o/slurm-%A_%a.log";
  // The path contains a quote, a semicolon and a command substitution, each of which would change
  // the command if it reached the shell unquoted.
  a.command = {"/bin/p", "batch", "/d/it's; $(rm x).csv"};
  const std::string script = SbatchScript(a);
  // Four tasks are numbered from 0 to 3, which matches the values --task takes.
  EXPECT_NE(script.find("#SBATCH --array=0-3\n"), std::string::npos);
  // Inside single quotes the shell expands nothing, so a quote in the path is written as '\'':
  // close, an escaped quote, open again. The task number is in double quotes because the shell has
  // to expand it when the job runs.
  EXPECT_NE(script.find("exec '/bin/p' 'batch' '/d/it'\\''s; $(rm x).csv' --task \"$SLURM_ARRAY_TASK_ID\" --tasks 4\n"),
            std::string::npos)
      << script;
  // Neighbouring numbers are joined into ranges and single ones stand alone, the form that --array
  // takes.
  EXPECT_EQ(Ranges({1, 2, 3, 5, 7, 8}), "1-3,5,7-8");
}

// The words of a script's #SBATCH lines as sbatch reads them: blanks split
// words, single or double quotes group them, a backslash takes the next
// character as it is, an unquoted '#' ends the line; the directives end at the
// first line that is neither blank nor a comment. An unclosed quote throws.
std::vector<std::string> SbatchDirectives(const std::string& script) {
  std::vector<std::string> words;
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("#!", 0) == 0 || line.empty()) continue;
    if (line[0] != '#') break;
    // Other comment lines are passed over without ending the directives.
    if (line.rfind("#SBATCH", 0) != 0) continue;
    std::string word;
    // inWord is kept apart from the text of the word, so that an empty pair of quotes still counts
    // as a word.
    bool inWord = false, escaped = false;
    char quote = 0;
    // Starts at 7, the length of "#SBATCH".
    for (size_t i = 7; i < line.size(); ++i) {
      const char c = line[i];
      // The escape is looked at first, so a quote, blank or '#' after a backslash is taken as
      // plain text, inside quotes as well as outside.
      if (escaped) {
        word += c, inWord = true, escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (quote) {
        if (c == quote) quote = 0;
        else word += c;
      } else if (c == '"' || c == '\'') {
        quote = c, inWord = true;
      } else if (c == '#') {
        // Reached only outside quotes, because the branch for an open quote comes earlier; a '#'
        // inside quotes stays in the word.
        break;
      } else if (c == ' ' || c == '\t') {
        if (inWord) words.push_back(word);
        word.clear(), inWord = false;
      } else {
        word += c, inWord = true;
      }
    }
    if (quote) throw std::runtime_error("unmatched quote in: " + line);
    // The last word has no blank after it to finish it, so it is added here.
    if (inWord) words.push_back(word);
  }
  return words;
}

TEST(SlurmScript, EveryPathReachesSbatchAndTheShellWhole) {
  testing::TempFolder dir;
  // Names a shell or sbatch would split or cut: blanks, quotes, '#', '%', '$'.
  const std::string names[] = {"plain", "with blank", "it's", "say \"hi\"", "a#b", "50% done %A", "$(touch PWNED)"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string folder = dir.file(name);
    JobArray a;
    a.jobName = "p-batch";
    a.tasks = 3;
    a.sbatchOptions = {"--time=00:10:00", "--comment=" + name};
    // The folder's own percent signs are doubled by SlurmFilePattern. %A and %a are added
    // afterwards, so Slurm still replaces them by the job and task numbers.
    a.logPattern = SlurmFilePattern(folder + "/parts") + "/slurm-%A_%a.log";
    // printf repeats its format for each further argument, so its output shows where one argument
    // ends and the next begins. The doubled backslash passes \n on for printf to interpret.
    a.command = {"/usr/bin/printf", "<%s>\\n", folder, "batch"};
    const std::string script = SbatchScript(a);
    std::string expectedLog;  // the pattern: every '%' of the folder doubled
    for (char c : folder + "/parts") expectedLog += c == '%' ? std::string("%%") : std::string(1, c);
    EXPECT_EQ(SbatchDirectives(script),
              (std::vector<std::string>{"--job-name=p-batch", "--array=0-2", "--ntasks=1",
                                        "--output=" + expectedLog + "/slurm-%A_%a.log", "--time=00:10:00",
                                        "--comment=" + name}))
        << script;
    // The shell gives the command its arguments unchanged.
    testing::WriteText(dir.file("job.sh"), script);
    // For sh the #SBATCH lines are comments, so the script runs without Slurm once the task number
    // is set by hand. The run takes place in the temporary folder, where a substitution that was
    // carried out would leave its file.
    ASSERT_EQ(std::system(("cd " + ShellQuoted(dir.file("")) + " && SLURM_ARRAY_TASK_ID=2 sh job.sh > words.txt").c_str()), 0);
    EXPECT_EQ(testing::ReadText(dir.file("words.txt")),
              "<" + folder + ">\n<batch>\n<--task>\n<2>\n<--tasks>\n<3>\n");
    // The last name contains a command that would make this file if the shell expanded it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("PWNED")));
  }
  // A line end or another control character is refused wherever it is; a
  // backslash would turn Slurm's file name patterns off.
  for (const std::string bad : {"new\nline", "tab\there", "esc\x1b[0m", "cr\r"}) {
    JobArray a;
    a.jobName = "p";
    a.logPattern = "/o/slurm-%A_%a.log";
    // The bad text goes into the command first, with a good log pattern, and then into the pattern
    // with a good command, so each of the two has to be checked on its own.
    a.command = {"/bin/p", "/d/" + bad};
    EXPECT_THROW(SbatchScript(a), Exception) << bad;
    a.command = {"/bin/p"};
    a.logPattern = "/o/" + bad + "/slurm-%A_%a.log";
    EXPECT_THROW(SbatchScript(a), Exception) << bad;
  }
  EXPECT_THROW(SlurmFilePattern("/o/back\\slash"), Exception);
}

TEST(Indices, MorrisAndSobolFindTheKnownSensitivities) {
  // y = 4·x1 + 0·x2 + x3² on the unit cube.
  std::vector<Range> r;
  // No model is run here, so the same parameter index can serve for all three ranges.
  for (const char* n : {"a", "b", "c"}) r.push_back(Range{n, 1, 0, 1, false});
  auto f = [](const std::vector<double>& x) { return 4 * x[0] + x[2] * x[2]; };
  // Computes the results directly from the design and stores them by run number, as reading a
  // summary would do, so the indices are tested without a batch.
  auto outputs = [&](const Design& d) {
    Outputs o;
    o.columns = {"y"};
    for (size_t i = 0; i < d.values.size(); ++i) o.byRun[d.runs[i]] = {f(d.values[i])};
    return o;
  };
  const Design morris = MakeDesign(Method::Morris, r, 21, 2);
  const auto m = MorrisIndices(morris, outputs(morris));
  ASSERT_EQ(m.size(), 3u);
  // The function is linear in x1, so each step changes y by 4 times its length: the mean effect is
  // 4 and there is no spread. x2 does not enter the function, so its effect is exactly 0.
  EXPECT_NEAR(m[0].muStar, 4, 1e-9);
  EXPECT_NEAR(m[0].sigma, 0, 1e-9);
  EXPECT_EQ(m[1].muStar, 0);
  // For x3² a step of 2/3 from x has the effect 2x + 2/3, which lies between 2/3 and 4/3 because x
  // can be at most 1/3.
  EXPECT_GT(m[2].muStar, 0.3);

  // Var(4·x1) = 16/12, Var(x3²) = 4/45: first-order = total for an additive model.
  const Design sobol = MakeDesign(Method::Sobol, r, 4096, 1);
  Outputs o = outputs(sobol);
  // With three parameters a block has 5 rows, so run 7 is the B row of the second block. Without
  // it the whole block is unusable, which leaves 4096 - 1 = 4095 samples.
  o.byRun.erase(7);  // a failed run leaves its block out
  const auto s = SobolIndices(sobol, o, 200);
  // The shares are 1.3333 / 1.4222 = 0.9375 for x1 and 0.0625 for x3, and they add up to 1 because
  // x2 contributes nothing.
  const double v1 = 16.0 / 12, v3 = 4.0 / 45;
  EXPECT_EQ(s[0].samples, 4095);
  EXPECT_NEAR(s[0].first, v1 / (v1 + v3), 0.03);
  EXPECT_NEAR(s[0].total, v1 / (v1 + v3), 0.03);
  EXPECT_NEAR(s[1].total, 0, 1e-12);
  EXPECT_NEAR(s[2].total, v3 / (v1 + v3), 0.03);
  EXPECT_LE(s[0].firstLow, s[0].first);
  EXPECT_GE(s[0].firstHigh, s[0].first);
  // A trajectory design has no A and B blocks, so a Sobol' analysis of it must be refused even
  // though it has results for all its runs.
  EXPECT_THROW(SobolIndices(morris, outputs(morris)), Exception);
}

TEST(Indices, IshigamiIndicesAndIntervalsFromScrambledReplicates) {
  // f = sin x1 + a sin^2 x2 + b x3^4 sin x1 on [-pi, pi]^3, with known indices.
  const double a = 7, b = 0.1, pi = std::acos(-1.0);
  std::vector<Range> r;
  for (const char* n : {"x1", "x2", "x3"}) r.push_back(Range{n, 1, -pi, pi, false});
  auto outputs = [&](const Design& d) {
    Outputs o;
    o.columns = {"y"};
    for (size_t i = 0; i < d.values.size(); ++i) {
      const auto& x = d.values[i];
      o.byRun[d.runs[i]] = {std::sin(x[0]) + a * std::pow(std::sin(x[1]), 2) + b * std::pow(x[2], 4) * std::sin(x[0])};
    }
    return o;
  };
  // The variances of the separate parts, about 4.346 for x1, 6.125 for x2 and 3.374 for x1 and x3
  // together, sum to about 13.845.
  const double v1 = 0.5 * std::pow(1 + b * std::pow(pi, 4) / 5, 2), v2 = a * a / 8;
  const double v13 = b * b * std::pow(pi, 8) * 8 / 225, v = v1 + v2 + v13;
  // x3 acts only together with x1, so its first-order index is 0 while its total is 3.374 /
  // 13.845, about 0.24. x2 has no interaction, so its two indices are equal, about 0.44.
  const double first[] = {v1 / v, v2 / v, 0}, total[] = {(v1 + v13) / v, v2 / v, v13 / v};

  const Design one = MakeDesign(Method::Sobol, r, 8192, 3);
  const auto s = SobolIndices(one, outputs(one), 100);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(s[i].first, first[i], 0.01) << r[i].parameter;
    EXPECT_NEAR(s[i].total, total[i], 0.01) << r[i].parameter;
    // With one replicate there is no spread between replicates to use, so the intervals have to
    // come from resampling.
    EXPECT_FALSE(s[i].fromReplicates);
  }

  // Eight replicates of 1024: the true values lie within the intervals' reach
  // (twice the half width: a 95 % interval may miss one of six) and the
  // intervals are narrower than the bootstrap's over the same runs taken as
  // one design.
  Design reps = MakeDesign(Method::Sobol, r, 1024, 3, 8);
  const auto x = SobolIndices(reps, outputs(reps), 200);
  // The analysis learns the number of replicates from the record. Without it the same rows are
  // read as 8 * 1024 = 8192 blocks of one design. This changes reps itself, so the analysis by
  // replicates has to be done first.
  reps.record.known = false;  // read as one design of 8192 base samples
  const auto boot = SobolIndices(reps, outputs(reps), 200);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(r[i].parameter);
    EXPECT_TRUE(x[i].fromReplicates);
    EXPECT_EQ(x[i].replicates, 8);
    EXPECT_EQ(x[i].samples, 8192);
    EXPECT_LE(std::fabs(x[i].first - first[i]), x[i].firstHigh - x[i].firstLow);
    EXPECT_LE(std::fabs(x[i].total - total[i]), x[i].totalHigh - x[i].totalLow);
    EXPECT_NEAR(x[i].first, first[i], 0.01);
    EXPECT_NEAR(x[i].total, total[i], 0.01);
    EXPECT_LT(x[i].totalHigh - x[i].totalLow, boot[i].totalHigh - boot[i].totalLow);
  }
  // The end of a row states how the numbers were made: samples, replicates, the source of the
  // intervals and the two estimators. The same runs read as one design must say bootstrap and 1
  // instead.
  EXPECT_NE(IndicesText(x).find(",8192,8,replicates,saltelli2010_centred,jansen1999\n"), std::string::npos) << IndicesText(x);
  EXPECT_NE(IndicesText(boot).find(",8192,1,bootstrap,"), std::string::npos);
}

}  // namespace
}  // namespace nuv
