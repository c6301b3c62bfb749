/*
 * Checks how an output format is chosen, how names, numbers and CSV fields are turned into text,
 * and what the CSV and NetCDF sinks leave on disk. The sink tests share one fixture: values
 * computed from the row's time go into the model data, pass through a sink, and are computed again
 * for comparison with the file. A sink takes its header first, then rows, then Close, and the
 * finished file is read only after Close. NetCDF results are read back through the NetCDF C
 * library itself, so the check does not lean on the writing code.
 */
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>

#include "csvsink.h"
#include "filefixture.h"
#include "netcdfsink.h"
#include "outputformat.h"

namespace nuv::testing {
namespace {

namespace fs = std::filesystem;

TEST(OutputFormatTest, ExtensionImpliesTheFormatUnlessOneIsAsked) {
  struct Case {
    std::optional<OutputFormat> asked;
    const char* file;
    OutputFormat expected;
  };
  // A bare "nc" has no extension, and in "a.nc/run" the dot belongs to the folder, so both fall
  // back to Out, as the unknown .txt does. In the last three rows a format is asked for and beats
  // the extension.
  const Case cases[] = {
      {std::nullopt, "run.out", OutputFormat::Out},     {std::nullopt, "run.nc", OutputFormat::NetCdf},
      {std::nullopt, "RUN.NC", OutputFormat::NetCdf},   {std::nullopt, "run.csv", OutputFormat::Csv},
      {std::nullopt, "run.txt", OutputFormat::Out},     {std::nullopt, "nc", OutputFormat::Out},
      {std::nullopt, "a.nc/run", OutputFormat::Out},    {OutputFormat::Out, "run.nc", OutputFormat::Out},
      {OutputFormat::Csv, "run.nc", OutputFormat::Csv}, {OutputFormat::NetCdf, "run.dat", OutputFormat::NetCdf},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseOutputFormat(c.asked, c.file), c.expected) << c.file;
  EXPECT_EQ(ParseOutputFormat("NetCDF"), OutputFormat::NetCdf);
  EXPECT_EQ(ParseOutputFormat("csv"), OutputFormat::Csv);
  EXPECT_EQ(ParseOutputFormat("xlsx"), std::nullopt);
}

// The reserved "time" counts as taken, so the symbol becomes "time_2". The second "Bc" takes
// "Bc_2", which pushes the symbol really called "Bc_2" on to "Bc_2_2". A name that cannot start as
// it stands gets "v_" in front, and "µ" is two bytes in UTF-8, each replaced by an underscore,
// hence "v___".
TEST(OutputFormatTest, SymbolsBecomeUniqueCfNames) {
  const std::vector<std::string> symbols = {"Bc", "dBc/dt", "2nd", "", "T air", "time", "Bc", "Bc_2", "µ"};
  const std::vector<std::string> expected = {"Bc", "dBc_dt", "v_2nd", "v_", "T_air", "time_2", "Bc_2",
                                             "Bc_2_2", "v___"};
  EXPECT_EQ(UniqueCfNames(symbols, {"time"}), expected);
}

// The values include the smallest subnormal and the largest finite double, where rounding or range
// errors would show first. PutShortest returns the end of its text and the caller adds the
// terminating NUL.
TEST(OutputFormatTest, ShortestTextReadsBackToTheSameDouble) {
  const double values[] = {0.1, 1.0 / 3, -2.5e-300, 4.9e-324, 1.7976931348623157e308, 123456789012345.6,
                           365, -0.0, 1e22, 6.02214076e23};
  for (double v : values) {
    char text[40];
    *PutShortest(text, v) = '\0';
    EXPECT_EQ(std::strtod(text, nullptr), v) << text;
    // -0.0 equals 0.0 under ==, so a lost minus sign shows only here.
    EXPECT_EQ(std::signbit(std::strtod(text, nullptr)), std::signbit(v)) << text;
  }
  // The 0.1 row checks shortness: "0.10000000000000001" would pass the round trip above but fail
  // here.
  const std::pair<double, const char*> special[] = {{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                                                    {HUGE_VAL, "Inf"},
                                                    {-HUGE_VAL, "-Inf"},
                                                    {0.1, "0.1"}};
  for (const auto& [v, text] : special) {
    char out[40];
    *PutShortest(out, v) = '\0';
    EXPECT_STREQ(out, text);
  }
}

TEST(OutputFormatTest, CsvFieldsAreQuotedOnlyWhereNeeded) {
  EXPECT_EQ(CsvField("Plant carbon"), "Plant carbon");
  EXPECT_EQ(CsvField("Wood C:N, live"), "\"Wood C:N, live\"");
  EXPECT_EQ(CsvField("the \"active\" pool"), "\"the \"\"active\"\" pool\"");
  // A .csv ending is replaced, while another extension is kept and the suffix added after it.
  EXPECT_EQ(CsvUnitsFileName("out/run.csv"), "out/run.units.csv");
  EXPECT_EQ(CsvUnitsFileName("run.txt"), "run.txt.units.csv");
}

// A fixture that feeds rows of the test model to a sink.
class SinkTest : public FileTest {
 protected:
  RunDescription Description() const {
    RunDescription d;
    d.program = "testprog 9.9.9";
    d.parFile = Path("in.par");
    d.drvFile = Path("in.drr");
    d.runOptions = "--start 1 --stop 3000";
    d.startTime = 1;
    d.stopTime = 3000;
    return d;
  }
  // Row t: every column a value of its own that needs all 17 digits.
  void FillRow(double t) {
    // The arrays count from 1, and processes start after the states: entries of proc up to
    // numstates are left alone.
    for (int k = 1; k <= md.ModelDef.numdrivers; ++k) md.drive[k].value = t / 7 + k;
    for (int k = 1; k <= md.ModelDef.numstates; ++k) md.stat[k].value = std::sqrt(t + k) * 1e-3;
    for (int k = md.ModelDef.numstates + 1; k <= md.ModelDef.numprocesses; ++k) md.proc[k].value = -t / 3 - k;
  }
  // Leaves the sink open, so a test can look at the folder before Close. The false means a new
  // file, not an append.
  void Feed(RowSink& sink, int rows) {
    sink.Header(md, false);
    for (int t = 0; t < rows; ++t) {
      FillRow(t);
      sink.Row(t, md);
    }
  }
  // Overwrites the values in md, so call it only once the sink has taken its rows. GatherRow fills
  // a raw buffer, which must hold OutputFieldCount values for the same OutputForm.
  std::vector<double> ExpectedRow(double t) {
    FillRow(t);
    std::vector<double> row(static_cast<size_t>(OutputFieldCount(OutputForm{}, md.ModelDef)));
    GatherRow(t, md, OutputForm{}, row.data());
    return row;
  }
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SinkTest, CsvHoldsNamesAndExactValuesWithUnitsBeside) {
  CsvSink sink(Path("run.csv"), OutputForm{}, Description());
  // Set before Feed, because the header carries the names; the comma and quotes force quoting in
  // both files.
  md.stat[2].name = "Soil carbon, \"slow\"";
  Feed(sink, 5);
  sink.Close();
  EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"run.csv", "run.units.csv"}));
  const auto lines = Lines(ReadText(Path("run.csv")));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0],
            "Time,Temperature,Carbon input,Plant carbon,\"Soil carbon, \"\"slow\"\"\",Decomposed carbon,"
            "Growth,Litterfall,Decomposition,Day of year");
  for (int t = 0; t < 5; ++t) {
    const std::vector<double> want = ExpectedRow(t);
    std::stringstream ss(lines[static_cast<size_t>(t) + 1]);
    std::vector<double> got;
    // Splitting at bare commas works for data rows, which hold numbers only; the quoted header
    // could not be read this way.
    for (std::string f; std::getline(ss, f, ',');) got.push_back(std::strtod(f.c_str(), nullptr));
    EXPECT_EQ(got, want) << lines[static_cast<size_t>(t) + 1];
  }
  const auto units = Lines(ReadText(Path("run.units.csv")));
  // One title line and one line for each of the ten columns.
  ASSERT_EQ(units.size(), 11u);
  EXPECT_EQ(units[0], "column,symbol,units");
  EXPECT_EQ(units[1], "Time,time,day");
  EXPECT_EQ(units[5], "\"Soil carbon, \"\"slow\"\"\",S,g C m-2");
}

// Reads back what the tests check of a NetCDF file.
struct NcFile {
  explicit NcFile(const std::string& name) { EXPECT_EQ(nc_open(name.c_str(), NC_NOWRITE, &id), NC_NOERR) << name; }
  ~NcFile() { nc_close(id); }
  size_t Rows() const {
    int dim = -1;
    size_t n = 0;
    EXPECT_EQ(nc_inq_dimid(id, "time", &dim), NC_NOERR);
    nc_inq_dimlen(id, dim, &n);
    return n;
  }
  // A negative group means the root. A variable without dimensions, such as a parameter, gives one
  // value; others are taken to run along time.
  std::vector<double> Values(const std::string& var, int group = -1) const {
    const int g = group < 0 ? id : group;
    int v = -1;
    EXPECT_EQ(nc_inq_varid(g, var.c_str(), &v), NC_NOERR) << var;
    int ndims = 0;
    nc_inq_varndims(g, v, &ndims);
    std::vector<double> values(ndims ? Rows() : 1);
    if (!values.empty()) nc_get_var_double(g, v, values.data());
    return values;
  }
  // An empty var asks for a global attribute. A missing attribute gives "(missing)", so a test can
  // also assert its absence.
  std::string Text(const std::string& var, const char* att) const {
    int v = NC_GLOBAL;
    if (!var.empty()) nc_inq_varid(id, var.c_str(), &v);
    size_t len = 0;
    if (nc_inq_attlen(id, v, att, &len) != NC_NOERR) return "(missing)";
    std::string text(len, '\0');
    nc_get_att_text(id, v, att, text.data());
    return text;
  }
  int Group(const char* name) const {
    int g = -1;
    EXPECT_EQ(nc_inq_ncid(id, name, &g), NC_NOERR);
    return g;
  }
  int id = -1;
};

TEST_F(SinkTest, NetCdfHoldsEveryRowOverSeveralBlocks) {
  // Two full blocks and 5 rows more, so the rows of a last, partly filled block must reach the
  // file too.
  const int rows = static_cast<int>(2 * kNetCdfBlockRows + 5);
  {
    NetCdfSink sink(Path("run.nc"), OutputForm{}, Description());
    Feed(sink, rows);
    sink.Close();
  }
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"run.nc"});
  NcFile f(Path("run.nc"));
  ASSERT_EQ(f.Rows(), static_cast<size_t>(rows));
  const char* vars[] = {"time", "temp", "input", "P", "S", "A", "G", "L", "D", "doy"};
  std::vector<std::vector<double>> columns;
  for (const char* v : vars) columns.push_back(f.Values(v));
  for (int t = 0; t < rows; t += 97) {
    const std::vector<double> want = ExpectedRow(t);
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(columns[k][static_cast<size_t>(t)], want[k]) << vars[k];
  }
  EXPECT_EQ(f.Text("time", "units"), kNetCdfTimeUnits);
  EXPECT_EQ(f.Text("time", "calendar"), "365_day");
  EXPECT_EQ(f.Text("S", "long_name"), "Soil carbon");
  EXPECT_EQ(f.Text("S", "units"), "g C m-2");
  EXPECT_EQ(f.Text("", "Conventions"), "CF-1.8");
  EXPECT_EQ(f.Text("", "program"), "testprog 9.9.9");
  EXPECT_EQ(f.Text("", "model"), "TestModel");
  EXPECT_EQ(f.Text("", "parameter_file"), Path("in.par"));
  EXPECT_EQ(f.Text("", "run_options"), "--start 1 --stop 3000");
  EXPECT_EQ(f.Text("", "seed"), "(missing)");  // the test model draws no random numbers
  const std::string created = f.Text("", "date_created");
  // The time of writing varies, so only its shape is checked: YYYY-MM-DDThh:mm:ssZ has 20
  // characters.
  EXPECT_EQ(created.size(), 20u);
  EXPECT_EQ(created.back(), 'Z');
  const int parameters = f.Group("parameters");
  // Parameters sit in a group of their own as single values, hence vectors of one element.
  EXPECT_EQ(f.Values("K", parameters), std::vector<double>{md.par[2].value});
  EXPECT_EQ(f.Values("q10", parameters), std::vector<double>{md.par[5].value});
}

TEST_F(SinkTest, ModelYearsBecomeDaysOfTheTimeCoordinate) {
  md.ModelDef.timeunit = "year";
  {
    NetCdfSink sink(Path("run.nc"), OutputForm{}, Description());
    Feed(sink, 3);
    sink.Close();
  }
  NcFile f(Path("run.nc"));
  // Rows 0, 1 and 2 are years, and each counts 365 days to match the 365_day calendar.
  EXPECT_EQ(f.Values("time"), (std::vector<double>{0, 365, 730}));
}

// While a run writes, the file of an earlier run stays as it was (a run killed
// now leaves it); the run's end, whatever it is, puts the rows done in its place.
TEST_F(SinkTest, EarlierOutputStaysUntilTheRunEnds) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<RowSink>(const std::string&)> make;
  };
  const Case cases[] = {
      {"run.csv", [&](const std::string& n) { return std::make_unique<CsvSink>(n, OutputForm{}, Description()); }},
      {"run.nc", [&](const std::string& n) { return std::make_unique<NetCdfSink>(n, OutputForm{}, Description()); }},
  };
  for (const Case& c : cases) {
    // Plain text serves for run.nc too, as the earlier file is replaced and not opened as NetCDF.
    WriteText(Path(c.name), "earlier output\n");
    auto sink = c.make(Path(c.name));
    Feed(*sink, 1500);
    EXPECT_EQ(ReadText(Path(c.name)), "earlier output\n") << c.name;
    // The rows must already be going to a file beside the target, named after it with ".partial-"
    // added.
    bool partial = false;
    for (const std::string& n : FolderFiles()) partial |= n.rfind(std::string(c.name) + ".partial-", 0) == 0;
    EXPECT_TRUE(partial) << c.name;
    sink->Close();  // a failed or cancelled run closes its sinks too
    EXPECT_NE(ReadText(Path(c.name)), "earlier output\n") << c.name;
    for (const std::string& n : FolderFiles()) EXPECT_EQ(n.find(".partial-"), std::string::npos) << n;
  }
  NcFile f(Path("run.nc"));
  EXPECT_EQ(f.Rows(), 1500u);
}

// The units file of in.csv would be in.units.csv, which is this run's driver file, so Header must
// throw. Close after that failure must leave neither in.csv nor a partial file.
TEST_F(SinkTest, CsvUnitsFileNeverOverwritesAnInput) {
  WriteText(Path("in.units.csv"), "precious\n");
  RunDescription d = Description();
  d.drvFile = Path("in.units.csv");
  CsvSink sink(Path("in.csv"), OutputForm{}, d);
  EXPECT_THROW(sink.Header(md, false), EInOutError);
  sink.Close();
  EXPECT_EQ(ReadText(Path("in.units.csv")), "precious\n");
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"in.units.csv"});
}

// Close must also be callable after a refused Header, and the folder then stays empty.
TEST_F(SinkTest, AppendingIsRefusedForTheNewFormats) {
  CsvSink csv(Path("run.csv"), OutputForm{}, Description());
  NetCdfSink nc(Path("run.nc"), OutputForm{}, Description());
  EXPECT_THROW(csv.Header(md, true), EInOutError);
  EXPECT_THROW(nc.Header(md, true), EInOutError);
  csv.Close();
  nc.Close();
  EXPECT_TRUE(FolderFiles().empty());
}

// A batch writes one file per worker thread at once.
TEST_F(SinkTest, NetCdfFilesWrittenOnSeveralThreadsAtOnceAreWhole) {
  const int rows = 3000;
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w)
    threads.emplace_back([&, w] {
      // Each thread changes its own copy of the model data; sharing md would be a data race.
      ModelData own = md;
      NetCdfSink sink(Path("run" + std::to_string(w) + ".nc"), OutputForm{}, Description());
      sink.Header(own, false);
      for (int t = 0; t < rows; ++t) {
        // The last digit names the thread: row 101 of thread 2 holds 1012, so a value that strayed
        // between files shows up.
        own.stat[1].value = t * 10 + w;
        sink.Row(t, own);
      }
      sink.Close();
    });
  // All files must be closed before the main thread reads them.
  for (auto& t : threads) t.join();
  for (int w = 0; w < 4; ++w) {
    NcFile f(Path("run" + std::to_string(w) + ".nc"));
    const std::vector<double> p = f.Values("P");
    ASSERT_EQ(p.size(), static_cast<size_t>(rows));
    for (int t = 0; t < rows; t += 101) EXPECT_EQ(p[static_cast<size_t>(t)], t * 10 + w);
  }
}

}  // namespace
}  // namespace nuv::testing
