// A scratch folder per test and the small test model's tables.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs.h"
#include "stypes.h"
#include "tempfolder.h"
#include "testmodel.h"

namespace nuv::testing {

class FileTest : public ::testing::Test {
 protected:
  // Each test gets its own freshly defined tables with test values, so changes to them do not
  // reach other tests.
  FileTest() : md(Capacities{150, 75, 500, 500}) {
    TestModel().Define(md);
    SetTestValues(md);
  }
  std::string Path(const std::string& name) const { return folder.file(name); }

  static void WriteText(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends as given, such as the CR LF rows of the driver tests. The stream
    // closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    // A newline at the end of the text adds no empty last line.
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    return lines;
  }

  TempFolder folder;
  // Set from the folder, so it must stay declared after it.
  const std::filesystem::path dir = folder.path();
  ModelData md;
};

// Records every message it is shown and answers OK.
class RecordingDialogs : public Dialogs {
 public:
  Answer Message(const std::string& text, MsgType type, MsgButtons) override {
    messages.push_back(text);
    types.push_back(type);
    return Answer::Ok;
  }
  // Entry i here belongs to entry i of the types.
  std::vector<std::string> messages;
  std::vector<MsgType> types;
};

}  // namespace nuv::testing
