// The user manual: found beside the program (or where the environment says),
// shown from its Markdown with its links followed, without a network.
#include <QTextBrowser>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "guitest.h"
#include "manual.h"

namespace nuv::testing {
namespace {

// Builds small installed trees in a temporary folder, looks the manual up with FindManual and
// shows it in TFmManual. Install writes two linked pages and returns the path of the first, which
// the tests then expect to find or open. The environment variable belongs to the whole process, so
// it is cleared before and after each test to keep one from steering the next.
class ManualTest : public ::testing::Test {
 protected:
  // A manual of two pages under `root`/share/doc/nuv-suite, the programs in `root`/bin.
  std::string Install(const std::string& root, const std::string& title) {
    const std::filesystem::path doc = std::filesystem::path(root) / "share/doc/nuv-suite";
    std::filesystem::create_directories(doc / "docs");
    std::filesystem::create_directories(std::filesystem::path(root) / "bin");
    std::ofstream(doc / "README.md") << "# " << title << "\n\nRead about [the options](docs/options.md).\n";
    std::ofstream(doc / "docs/options.md") << "# Options\n\nThe integrator time step.\n";
    return (doc / "README.md").string();
  }
  void SetUp() override { unsetenv("NUV_MANUAL_DIR"); }
  void TearDown() override { unsetenv("NUV_MANUAL_DIR"); }
  TempFolder dir;
};

TEST_F(ManualTest, FoundBesideTheProgramOrWhereTheEnvironmentSays) {
  const std::string installed = Install(dir.file("usr"), "NUV");
  const std::string other = Install(dir.file("elsewhere"), "Other");
  // The expected path is normalised, so the result must not keep a detour such as "bin/..".
  EXPECT_EQ(std::filesystem::path(FindManual(dir.file("usr/bin"))), std::filesystem::path(installed).lexically_normal());
  EXPECT_EQ(FindManual(dir.file("nothing/bin")), "");
  // The variable names the folder, not the page, hence parent_path. The same program folder is
  // searched again, which shows that the variable wins over the manual beside the program.
  setenv("NUV_MANUAL_DIR", (std::filesystem::path(other).parent_path()).c_str(), 1);
  EXPECT_EQ(std::filesystem::path(FindManual(dir.file("usr/bin"))), std::filesystem::path(other));
}

TEST_F(ManualTest, ShowsTheMarkdownAndFollowsItsLinks) {
  const std::string readme = Install(dir.file("usr"), "NUV modelling suite");
  TFmManual manual;
  ASSERT_TRUE(manual.Open(readme));
  QTextBrowser* b = manual.Browser();
  EXPECT_TRUE(b->toPlainText().startsWith("NUV modelling suite")) << b->toPlainText().toStdString();
  EXPECT_TRUE(b->toHtml().contains("docs/options.md"));  // the link is a link, not text
  // Resolves the relative link against the page on show, which works only if Open has set the
  // browser's source and not just its text.
  b->setSource(b->source().resolved(QUrl("docs/options.md")));
  EXPECT_TRUE(b->toPlainText().contains("The integrator time step.")) << b->toPlainText().toStdString();
  EXPECT_TRUE(b->isBackwardAvailable());
  b->backward();
  EXPECT_TRUE(b->toPlainText().startsWith("NUV modelling suite"));
  EXPECT_FALSE(manual.Open(dir.file("usr/missing.md")));
}

}  // namespace
}  // namespace nuv::testing
