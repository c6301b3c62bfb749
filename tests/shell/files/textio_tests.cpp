#include "textio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "filefixture.h"

namespace nuv::testing {
namespace {

using TextIo = FileTest;

// Every line of a file as ReadLine gives it, or the failure's message.
std::string ReadAll(const std::string& path) {
  std::FILE* f = textio::OpenOrThrow(path, "rb", "open");
  textio::SkipByteOrderMark(f);
  std::string all, line;
  try {
    for (long n = 1; textio::ReadLine(f, line, path, n); ++n) all += "[" + line + "]";
  } catch (const std::exception& e) {
    all += std::string("!") + e.what();
  }
  std::fclose(f);
  return all;
}

TEST_F(TextIo, LineEndsMarksAndBadBytes) {
  struct Case {
    std::string text;
    std::string lines;  // expected, or a part of the failure after "!"
  } cases[] = {
      {"a\nb\n", "[a][b]"},
      {"a\r\nb", "[a][b]"},
      {"a\rb\rc\r", "[a][b][c]"},                     // old Mac line ends
      {"\xEF\xBB\xBF" "NUVIV 1\nx\n", "[NUVIV 1][x]"},  // byte-order mark skipped
      {"", ""},
      // lines longer than the stream's buffer, with tabs and line ends at its edges
      {std::string(5000, 'x') + "\t" + std::string(3000, 'y') + "\r\n" + std::string(4095, 'z') + "\rw",
       "[" + std::string(5000, 'x') + "\t" + std::string(3000, 'y') + "][" + std::string(4095, 'z') + "][w]"},
  };
  for (const auto& c : cases) {
    WriteText(Path("t.txt"), c.text);
    const std::string got = ReadAll(Path("t.txt"));
    if (c.lines.rfind("!", 0) == 0)
      EXPECT_NE(got.find(c.lines), std::string::npos) << got;
    else
      EXPECT_EQ(got, c.lines);
  }
  // A NUL byte: the file and line are named.
  WriteText(Path("nul.txt"), std::string("a\nb\0c\nd\n", 8));
  EXPECT_NE(ReadAll(Path("nul.txt")).find("nul.txt, line 2: the line holds a NUL byte"), std::string::npos);
  // A line over the cap is refused, naming its line, before it grows further.
  WriteText(Path("long.txt"), "ok\n" + std::string(textio::kMaxLineLength + 10, '1') + "\n");
  EXPECT_NE(ReadAll(Path("long.txt")).find("long.txt, line 2: the line is longer than"), std::string::npos);
}

TEST_F(TextIo, OnlyRegularFilesAreOpenedForReading) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  for (const std::string& name : {dir.string(), Path("fifo"), std::string("/dev/null")}) {
    try {
      std::fclose(textio::OpenOrThrow(name, "rb", "open"));
      ADD_FAILURE() << name << " was opened";
    } catch (const EInOutError& e) {
      EXPECT_EQ(std::string(e.what()), name + (name == dir.string() ? " is a folder, not a file." : " is not a regular file."));
    }
  }
}

TEST_F(TextIo, NumbersMustBeFiniteAndBadTextIsEchoedShort) {
  struct Case {
    std::string text;
    std::string message;  // empty: accepted
  } cases[] = {
      {" 1.5E+002 ", ""},
      {"NAN", "'NAN' is not a finite number"},
      {"-INF", "'-INF' is not a finite number"},
      {"1E999", "'1E999' is not a valid floating point value"},
      {"2,5", "'2,5' is not a valid floating point value (the files use a point as decimal separator"},
      {std::string(5000, '7') + "x", "'" + std::string(40, '7') + "...' is not a valid"},
  };
  for (const auto& c : cases) {
    try {
      textio::ToNumber(c.text, "f.drr", 7, 3);
      EXPECT_TRUE(c.message.empty()) << c.text;
    } catch (const EConvertError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind("Error reading f.drr, line 7, field 3: ", 0), 0u) << m;
      EXPECT_NE(m.find(c.message), std::string::npos) << m;
      EXPECT_FALSE(c.message.empty()) << m;
      EXPECT_LT(m.size(), 200u);
    }
  }
}

TEST_F(TextIo, ReplacingFollowsLinksAndFallsBackToWritingInPlace) {
  // Through a link: the real file takes the text and the link stays a link.
  WriteText(Path("real.par"), "old\n");
  std::filesystem::create_symlink(Path("real.par"), Path("link.par"));
  textio::WriteFileReplacing(Path("link.par"), "new\n");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.par")));
  EXPECT_EQ(ReadText(Path("real.par")), "new\n");

  // A writable file in a folder that cannot take a temporary file.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  std::filesystem::create_directory(Path("ro"));
  const std::string file = Path("ro/a.par");
  WriteText(file, "a much longer old text\n");
  std::filesystem::permissions(Path("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  textio::WriteFileReplacing(file, "short\n");
  EXPECT_EQ(ReadText(file), "short\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("ro")), {}), 1);
  // A read-only file there: the message names the user's file, not a temporary one.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  try {
    textio::WriteFileReplacing(file, "x\n");
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(file + ":"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("tmp"), std::string::npos) << e.what();
  }
  std::filesystem::permissions(Path("ro"), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace nuv::testing
