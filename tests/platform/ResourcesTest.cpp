// Resource look-up by name and type, and the loose-file fallback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/Resources.h"
#include "support/RegisteredResources.h"
#include "support/ScratchFolder.h"

namespace {

using testing_support::WriteWholeFile;

// Every test runs with a fresh scratch folder as its working directory, so the bare file names the
// tests create and look up resolve there and nowhere else.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeScratchFolder("resources-test");
    ASSERT_FALSE(dir_.empty());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // getcwd yields an absolute path, so TearDown can return to it from inside the scratch folder.
    oldDir_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // Registrations are reached through free functions, not the fixture, so one left behind would
    // shadow the embedded asset in a later test of the same process.
    platform::ClearRegisteredResources();
    // Leave the folder before removing it, so that the process isn't left in a deleted working
    // directory.
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
    ASSERT_TRUE(testing_support::RemoveScratchFolder(dir_));
  }
  std::string dir_;
  std::string oldDir_;
};

TEST_F(Resources, EmbeddedAssetsAreFoundByNameAndTypeWithoutRegardToCase) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(platform::FindResource("TITLE", "BITMAP", &data, &size));
  EXPECT_GT(size, 54u);
  EXPECT_EQ(data[0], 'B');
  const uint8_t* again = nullptr;
  ASSERT_TRUE(platform::FindResource("title", "bitmap", &again, &size));
  // The same address, not merely equal bytes: both spellings reach one stored asset.
  EXPECT_EQ(again, data);
  EXPECT_FALSE(platform::FindResource("TITLE", "WAVE", &data, &size)) << "the type must match";
  EXPECT_FALSE(platform::FindResource("NO SUCH NAME", "BITMAP", &data, &size));
}

// The three registered bytes hide the embedded picture only until the registrations are cleared;
// then the longer embedded data is found again.
TEST_F(Resources, RegisteredResourcesComeFirst) {
  platform::RegisterResource("TITLE", "BITMAP", {1, 2, 3});
  const uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(platform::FindResource("TITLE", "BITMAP", &data, &size));
  EXPECT_EQ(size, 3u);
  platform::ClearRegisteredResources();
  ASSERT_TRUE(platform::FindResource("TITLE", "BITMAP", &data, &size));
  EXPECT_GT(size, 3u);
}

TEST_F(Resources, ANameThatIsNotEmbeddedFallsBackToAFileOfThatName) {
  WriteWholeFile("LOOSE", "loose bytes");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::LoadNamed("LOOSE", "WAVE", &bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "loose bytes");
  EXPECT_FALSE(platform::LoadNamed("MISSING", "WAVE", &bytes));
}

// The file sits exactly where the loose-file fallback would look, so this fails if that fallback
// is tried before the embedded assets.
TEST_F(Resources, AnEmbeddedNameIsNeverReadFromTheWorkingDirectory) {
  WriteWholeFile("TITLE", "hostile");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::LoadNamed("TITLE", "BITMAP", &bytes));
  EXPECT_NE(std::string(bytes.begin(), bytes.end()), "hostile");
}

TEST_F(Resources, LooseFilesThatAreNotPlainOrTooLargeAreRefused) {
  std::vector<uint8_t> bytes;
  // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo("FIFO", 0600), 0);
  EXPECT_FALSE(platform::ReadLooseFile("FIFO", &bytes)) << "must neither block nor read a pipe";
  ASSERT_EQ(mkdir("DIR", 0700), 0);
  EXPECT_FALSE(platform::ReadLooseFile("DIR", &bytes));
  WriteWholeFile("BIG", std::string(100, 'x'));
  // The limit is inclusive: 100 bytes are refused at 99 and accepted at 100.
  EXPECT_FALSE(platform::ReadLooseFile("BIG", &bytes, 99));
  EXPECT_TRUE(platform::ReadLooseFile("BIG", &bytes, 100));
  WriteWholeFile("EMPTY", "");
  // An empty file is a success, and it must replace the 100 bytes left by the previous read; an
  // empty name is a failure.
  EXPECT_TRUE(platform::ReadLooseFile("EMPTY", &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(platform::ReadLooseFile("", &bytes));
}

// The reader behind --input and --replay says why it refused, for the message the player sees.
TEST_F(Resources, TheBoundedReaderSaysWhyItRefused) {
  ASSERT_EQ(mkfifo("FIFO", 0600), 0);
  ASSERT_EQ(mkdir("DIR", 0700), 0);
  // 2u << 20 is 2097152 bytes, above both limits given for BIG. A limit of 1u << 20 is worded as 1
  // MiB, while 1000 is worded in bytes.
  WriteWholeFile("BIG", std::string(2u << 20, 'x'));
  struct Case {
    const char* path;
    size_t limit;
    const char* reason;
  } cases[] = {
      {"FIFO", 100, "is not a regular file"},      {"DIR", 100, "is not a regular file"},
      {"/dev/zero", 100, "is not a regular file"}, {"MISSING", 100, "No such file or directory"},
      {"BIG", 1u << 20, "is larger than 1 MiB"},   {"BIG", 1000, "is larger than 1000 bytes"}};
  for (const Case& c : cases) {
    // Starts non-empty so that the check below proves a refusal clears the caller's buffer.
    std::vector<uint8_t> bytes = {1};
    std::string why;
    EXPECT_FALSE(platform::ReadRegularFile(c.path, c.limit, &bytes, &why)) << c.path;
    EXPECT_EQ(why, c.reason) << c.path;
    EXPECT_TRUE(bytes.empty()) << c.path;
  }
  std::vector<uint8_t> bytes;
  std::string why;
  // A limit equal to the file's size still lets it through whole.
  ASSERT_TRUE(platform::ReadRegularFile("BIG", 2u << 20, &bytes, &why)) << why;
  EXPECT_EQ(bytes.size(), 2u << 20);
}

}  // namespace
