/*
 * Turns a run's rows into a NetCDF-4 file in stages. Header makes a temporary file and has Define
 * lay out its variables and attributes, Row fills one row of a block, and WriteBlock turns a block
 * into columns and puts them. Close finishes the blocks, closes the file and commits it to its
 * final name. The stages share ncid_, which is negative before Header, after a failed Header and
 * after Close. WriteBlock runs on the writer thread, so it and the run's own thread meet at
 * LibraryLock.
 */
#include "netcdfsink.h"

#include <netcdf.h>

#include <algorithm>
#include <ctime>
#include <mutex>

#include "deflatefilter.h"
#include "numfmt.h"
#include "outputguard.h"

namespace nuv {

namespace {

// The NetCDF library and the HDF5 library below it keep global state and are
// not safe to enter from two threads at once (a batch writes one file per
// worker): every call goes under this lock.
std::mutex& LibraryLock() {
  static std::mutex m;
  return m;
}

// Pairs a file or group id with the file's name, so that a failed call ends in an exception naming
// both the file and the item. It does not close the id, and it holds the name by reference, so it
// must not outlive that string.
class NcWriter {
 public:
  NcWriter(int ncid, const std::string& fileName) : ncid_(ncid), fileName_(fileName) {}
  void Check(int status, const char* what) const {
    if (status != NC_NOERR)
      throw EInOutError("Error writing " + fileName_ + " (" + what + "): " + nc_strerror(status));
  }
  void Text(int varid, const char* name, const std::string& value) const {
    Check(nc_put_att_text(ncid_, varid, name, value.size(), value.c_str()), name);
  }
  void Number(int varid, const char* name, double value) const {
    Check(nc_put_att_double(ncid_, varid, name, NC_DOUBLE, 1, &value), name);
  }

 private:
  int ncid_;
  const std::string& fileName_;
};

// Columns gathered from a block's rows in one pass.
constexpr size_t kColumnsAtOnce = 8;

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

double DaysPerTimeUnit(const std::string& timeunit) {
  const std::string u = Lower(timeunit);
  // The whole word is matched in any case, so "Year" gives 365. A unit outside this list counts as
  // one day, which leaves its times unscaled.
  if (u == "year" || u == "years" || u == "yr" || u == "a") return 365;
  return 1;
}

NetCdfSink::NetCdfSink(std::string fileName, OutputForm form, RunDescription description)
    : fileName_(std::move(fileName)), form_(form), description_(std::move(description)) {}

NetCdfSink::~NetCdfSink() {
  try {
    // Finish comes before nc_close because blocks still waiting need the open file, and before the
    // lock because WriteBlock takes that same mutex. An exception must not leave a destructor,
    // hence the catch.
    rows_.Finish();
  } catch (const std::exception&) {
    // A sink dropped without Close is dropped on another failure.
  }
  if (ncid_ >= 0) {
    std::lock_guard<std::mutex> hold(LibraryLock());
    nc_close(ncid_);
  }
  staged_.Discard();
}

void NetCdfSink::Header(const ModelData& md, bool append) {
  // Refused before anything is created, so the existing file is not touched.
  if (append) throw EInOutError("Cannot append to " + fileName_ + ": only the .out format can be appended to.");
  const std::vector<OutputColumn> columns = OutputColumns(md, form_);
  fields_ = columns.size();
  // Room for 8 columns of 4096 rows, 32768 doubles, used again for each block.
  column_.assign(kColumnsAtOnce * kNetCdfBlockRows, 0.0);
  rowsWritten_ = 0;
  // Set before Define, which records the factor as an attribute, and before the first WriteBlock,
  // which multiplies by it.
  daysPerUnit_ = DaysPerTimeUnit(md.ModelDef.timeunit);

  std::lock_guard<std::mutex> hold(LibraryLock());
  UseFastDeflate();
  const std::string& temp = staged_.Begin(fileName_);
  const int status = nc_create(temp.c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid_);
  if (status != NC_NOERR) {
    // A negative id makes Row refuse and keeps the destructor from closing a file that was never
    // opened.
    ncid_ = -1;
    staged_.Discard();
    throw EInOutError("Cannot create " + fileName_ + ": " + nc_strerror(status));
  }
  try {
    Define(md);
  } catch (...) {
    // The rows have not been started yet, so no block can be using the id while it is closed.
    nc_close(ncid_);
    ncid_ = -1;
    staged_.Discard();
    throw;
  }
  // Started last, since WriteBlock needs the variable ids that Define fills in.
  rows_.Start(static_cast<int>(fields_), kNetCdfBlockRows,
              [this](const double* values, size_t rows) { WriteBlock(values, rows); });
}

void NetCdfSink::Define(const ModelData& md) {
  const NcWriter w(ncid_, fileName_);
  const std::vector<OutputColumn> columns = OutputColumns(md, form_);
  const TModelDef& d = md.ModelDef;
  int old = 0;
  // Filling new space with a default value first would be wasted work, as WriteBlock puts a value
  // in each variable for each row.
  w.Check(nc_set_fill(ncid_, NC_NOFILL, &old), "fill mode");
  int timeDim = -1;
  w.Check(nc_def_dim(ncid_, "time", NC_UNLIMITED, &timeDim), "time dimension");

  std::vector<std::string> symbols;
  for (size_t k = 1; k < columns.size(); ++k) symbols.push_back(columns[k].symbol);
  // Column 0 is the time itself, so names[k - 1] belongs to column k. With "time" reserved, a
  // model symbol "time" becomes "time_2".
  const std::vector<std::string> names = UniqueCfNames(symbols, {"time"});

  varids_.assign(fields_, -1);
  const size_t chunk = kNetCdfBlockRows;
  for (size_t k = 0; k < fields_; ++k) {
    const std::string name = k == 0 ? "time" : names[k - 1];
    w.Check(nc_def_var(ncid_, name.c_str(), NC_DOUBLE, 1, &timeDim, &varids_[k]), "variable");
    w.Check(nc_def_var_chunking(ncid_, varids_[k], NC_CHUNKED, &chunk), "chunking");
    // The three ones turn shuffle on, turn deflate on and set level 1.
    w.Check(nc_def_var_deflate(ncid_, varids_[k], 1, 1, 1), "compression");
    // A chunk cache with no room for a chunk: each block's chunks, whole,
    // are deflated and written as the block is put, rather than held until
    // the file is closed.
    w.Check(nc_set_var_chunk_cache(ncid_, varids_[k], 1, 1, 1.0f), "chunk cache");
    const OutputColumn& c = columns[k];
    if (k == 0) {
      w.Text(varids_[k], "standard_name", "time");
      w.Text(varids_[k], "long_name", c.fullName);
      w.Text(varids_[k], "units", kNetCdfTimeUnits);
      w.Text(varids_[k], "calendar", "365_day");
      w.Text(varids_[k], "axis", "T");
      w.Text(varids_[k], "model_time_unit", d.timeunit);
      w.Number(varids_[k], "days_per_model_time_unit", daysPerUnit_);
      w.Text(varids_[k], "comment",
             "Model time t (in " + d.timeunit + ") is time t * " + FloatToStr(daysPerUnit_) +
                 " days after 0001-01-01: the undecoded value divided by days_per_model_time_unit is the "
                 "model's own time.");
    } else {
      w.Text(varids_[k], "long_name", c.fullName);
      // A column without units gets no attribute rather than an empty one.
      if (!c.units.empty()) w.Text(varids_[k], "units", c.units);
      w.Text(varids_[k], "symbol", c.symbol);
    }
  }

  const RunDescription& r = description_;
  w.Text(NC_GLOBAL, "Conventions", "CF-1.8");
  w.Text(NC_GLOBAL, "title", d.modelname + " run of " + r.program);
  w.Text(NC_GLOBAL, "program", r.program);
  w.Text(NC_GLOBAL, "model", d.modelname);
  w.Text(NC_GLOBAL, "model_version", d.versionnumber);
  w.Text(NC_GLOBAL, "parameter_file", r.parFile);
  w.Text(NC_GLOBAL, "driver_file", r.drvFile);
  w.Text(NC_GLOBAL, "run_options", r.runOptions);
  w.Number(NC_GLOBAL, "start_time", r.startTime);
  w.Number(NC_GLOBAL, "stop_time", r.stopTime);
  if (r.seed) {
    const unsigned long long seed = *r.seed;
    // Written as a 64-bit integer because a double, as Number writes, would round some seeds above
    // 2^53.
    w.Check(nc_put_att_ulonglong(ncid_, NC_GLOBAL, "seed", NC_UINT64, 1, &seed), "seed");
  }
  const std::string created = UtcNow();
  w.Text(NC_GLOBAL, "date_created", created);
  w.Text(NC_GLOBAL, "history", created + " " + r.program + " run " + r.parFile + " " + r.drvFile + " " +
                                   fileName_ + (r.runOptions.empty() ? "" : " " + r.runOptions));

  // The parameter values the run started from.
  int group = -1;
  w.Check(nc_def_grp(ncid_, "parameters", &group), "parameters group");
  const NcWriter g(group, fileName_);
  std::vector<std::string> parSymbols;
  for (int k = 1; k <= d.numparams; ++k) parSymbols.push_back(md.par[k].symbol);
  // A group has its own names, so nothing is reserved here. Parameters count from 1 and parNames
  // from 0.
  const std::vector<std::string> parNames = UniqueCfNames(parSymbols, {});
  for (int k = 1; k <= d.numparams; ++k) {
    const Tparamvariable& p = md.par[k];
    int v = -1;
    // With no dimensions the variable is a scalar, holding one value.
    g.Check(nc_def_var(group, parNames[static_cast<size_t>(k - 1)].c_str(), NC_DOUBLE, 0, nullptr, &v),
            "parameter");
    g.Text(v, "long_name", p.name);
    if (!p.units.empty()) g.Text(v, "units", p.units);
    g.Text(v, "symbol", p.symbol);
  }
  // Values can be put only once the definitions are ended, hence a second loop over the
  // parameters. It finds each variable again by name, as the first loop keeps no ids.
  w.Check(nc_enddef(ncid_), "definitions");
  for (int k = 1; k <= d.numparams; ++k) {
    int v = -1;
    g.Check(nc_inq_varid(group, parNames[static_cast<size_t>(k - 1)].c_str(), &v), "parameter");
    g.Check(nc_put_var_double(group, v, &md.par[k].value), "parameter value");
  }
}

void NetCdfSink::Row(double time, const ModelData& md) {
  // Holds both before Header and after Close.
  if (ncid_ < 0) throw EInOutError("File not open: " + fileName_);
  GatherRow(time, md, form_, rows_.BeginRow());
  rows_.EndRow();
}

void NetCdfSink::WriteBlock(const double* values, size_t rows) {
  const NcWriter w(ncid_, fileName_);
  // The block goes in after the rows already put: after one full block, start is 4096.
  const size_t start = rowsWritten_, count = rows;
  std::lock_guard<std::mutex> hold(LibraryLock());
  // The rows turned into columns a few at a time, so that each row's cache
  // line is read once for all of them.
  for (size_t k0 = 0; k0 < fields_; k0 += kColumnsAtOnce) {
    // With 10 fields the first pass takes columns 0 to 7 and the second the remaining 2.
    const size_t columns = std::min(kColumnsAtOnce, fields_ - k0);
    for (size_t r = 0; r < count; ++r) {
      const double* row = values + r * fields_ + k0;
      // Column j starts at j * 4096 whatever the count, so a short last block leaves gaps in the
      // buffer that are not written.
      for (size_t j = 0; j < columns; ++j) column_[j * kNetCdfBlockRows + r] = row[j];
    }
    // Only the first pass holds the time, in its column 0. For a model in years, time 2 becomes
    // 730 days.
    if (k0 == 0)
      for (size_t r = 0; r < count; ++r) column_[r] *= daysPerUnit_;
    for (size_t j = 0; j < columns; ++j)
      w.Check(nc_put_vara_double(ncid_, varids_[k0 + j], &start, &count, column_.data() + j * kNetCdfBlockRows),
              "rows");
  }
  rowsWritten_ += count;
}

void NetCdfSink::Close() {
  // A second Close, or one without a Header, does nothing.
  if (ncid_ < 0) return;
  std::string failure;
  try {
    rows_.Finish();
  } catch (const std::exception& e) {
    // The error is kept, not thrown, so that the file is still closed and committed with the rows
    // that were written. It is thrown at the end, and it wins over a later error from nc_close.
    failure = e.what();
  }
  {
    std::lock_guard<std::mutex> hold(LibraryLock());
    const int status = nc_close(ncid_);
    ncid_ = -1;
    if (status != NC_NOERR && failure.empty())
      failure = "Error writing " + fileName_ + ": " + nc_strerror(status);
  }
  // The rows done take the output's place, whatever the run's end.
  staged_.Commit();
  if (!failure.empty()) throw EInOutError(failure);
}

}  // namespace nuv
