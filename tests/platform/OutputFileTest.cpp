// Checked output files: a full disk is reported, a replaced file survives a failed write, and
// two names of one file are known as one.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/OutputFile.h"
#include "support/ScratchFolder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// Each test gets a scratch folder of its own, so file counts and fixed names don't clash between
// tests.
class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeScratchFolder("output-file-test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { ASSERT_TRUE(testing_support::RemoveScratchFolder(dir_)); }
  std::string In(const char* name) const { return dir_ + "/" + name; }
  // std::system hands back only an exit status, so the count is found by trying 0 to 9 in turn;
  // ten or more entries give -1. ls -A includes hidden files, so a leftover temporary file is
  // counted whatever its name. The folder's path stands in single quotes and must not contain one.
  int FilesInDir() const {
    const std::string cmd = "test $(ls -A '" + dir_ + "' | wc -l) -eq ";
    for (int n = 0; n < 10; ++n) {
      if (std::system((cmd + std::to_string(n)).c_str()) == 0) return n;
    }
    return -1;
  }
  std::string dir_;
};

// A disk that fills up after `bytes`: writes beyond it fail with "File too large", as they
// would with "No space left on device".
class FullDiskAfter {
 public:
  explicit FullDiskAfter(rlim_t bytes) {
    // Going over the limit raises SIGXFSZ, which by default ends the process; with it ignored, the
    // write fails with EFBIG instead.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges. The limit holds for the whole process, so keep these objects
    // in a narrow scope.
    rlimit small = old_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FullDiskAfter() {
    // The limit goes back before the signal handler; in the other order, a write beyond the limit
    // in between could end the process.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_;
  void (*oldHandler_)(int);
};

TEST_F(OutputFiles, AReplacedFileKeepsItsOldContentUntilTheNewOneIsWhole) {
  const std::string path = In("shot.bmp");
  const std::vector<uint8_t> big(5000, 'n');
  std::string why;
  ASSERT_TRUE(platform::WriteFileReplacing(path, {'o', 'l', 'd'}, &why)) << why;
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  {
    // The block ends the limit before the checks and the second, successful write of the same 5000
    // bytes.
    FullDiskAfter full(1000);
    EXPECT_FALSE(platform::WriteFileReplacing(path, big, &why));
  }
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(FilesInDir(), 1) << "the temporary file is gone";

  ASSERT_TRUE(platform::WriteFileReplacing(path, big, &why)) << why;
  EXPECT_EQ(ReadWholeFile(path), std::string(5000, 'n'));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
  EXPECT_EQ(FilesInDir(), 1);

  // Through a link the file it points to is replaced and the link stays a link.
  ASSERT_EQ(symlink("shot.bmp", In("link.bmp").c_str()), 0);
  ASSERT_TRUE(platform::WriteFileReplacing(In("link.bmp"), {'v', '3'}, &why)) << why;
  EXPECT_EQ(ReadWholeFile(path), "v3");
  struct stat link;
  // lstat looks at the link itself; stat would follow it and report the regular file.
  ASSERT_EQ(lstat(In("link.bmp").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST_F(OutputFiles, WholeFileWritesThatCannotHappenSayWhy) {
  ASSERT_EQ(mkdir(In("folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(In("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {{"/dev/full", "No space left on device"},
               {In("folder"), "is a folder"},
               {In("fifo"), "No such device or address"},  // no reader: refused, never hangs
               {In("none/shot.bmp"), "No such file or directory"}};
  // /dev/full can be opened but fails each write with ENOSPC, so that row tests a failure while
  // writing; the other rows cannot be opened as a file to write.
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(platform::WriteFileReplacing(c.path, {1, 2, 3}, &why)) << c.path;
    EXPECT_EQ(why, c.reason) << c.path;
  }
  std::string why;
  EXPECT_TRUE(platform::WriteFileReplacing("/dev/null", {1, 2, 3}, &why)) << why;
}

TEST_F(OutputFiles, AStreamKeepsItsFirstFailureAndDropsTheRest) {
  platform::OutputFile full;
  std::string why;
  ASSERT_TRUE(full.Open("/dev/full", &why)) << why;
  // A write that only reaches the buffer succeeds, so the full device shows up no earlier than the
  // flush. From then on Write and Close fail too, and Error keeps the first reason.
  EXPECT_TRUE(full.Write("t=0\n", 4)) << "still in the buffer";
  EXPECT_FALSE(full.Flush(true));
  EXPECT_EQ(full.Error(), "No space left on device");
  EXPECT_FALSE(full.Write("t=1\n", 4));
  EXPECT_FALSE(full.Close());
  EXPECT_EQ(full.Error(), "No space left on device");

  // A disk that fills up in the middle: what was flushed before stays.
  const std::string path = In("trace.txt");
  platform::OutputFile cut;
  ASSERT_TRUE(cut.Open(path, &why)) << why;
  {
    FullDiskAfter fills(100);
    const std::string line(60, 'x');
    // The first 60 bytes fit under the limit of 100 and are flushed; the next 60 would reach 120,
    // so the second flush fails.
    EXPECT_TRUE(cut.Write(line.data(), line.size()) && cut.Flush(true));
    // The result is left unchecked because the failure is only certain at the flush.
    cut.Write(line.data(), line.size());
    EXPECT_FALSE(cut.Flush(false));
    EXPECT_FALSE(cut.Close());
  }
  EXPECT_EQ(cut.Error(), "File too large");
  // Part of the second line, up to the limit, may have reached the file, so only the first 60
  // bytes are compared.
  EXPECT_EQ(ReadWholeFile(path).substr(0, 60), std::string(60, 'x'));

  platform::OutputFile folder;
  EXPECT_FALSE(folder.Open(dir_, &why));
  EXPECT_EQ(why, "Is a directory");

  platform::OutputFile fine;
  ASSERT_TRUE(fine.Open(path, &why)) << why;
  // The file still held at least 60 bytes from the stream above, so reading back just "ok" proves
  // that Open emptied it.
  EXPECT_TRUE(fine.Write("ok", 2) && fine.Flush(true) && fine.Close());
  EXPECT_EQ(ReadWholeFile(path), "ok") << "opening empties the file";
}

TEST_F(OutputFiles, TwoNamesOfOneFileAreKnownAsOne) {
  const std::string file = In("game.rpl");
  WriteWholeFile(file, "replay");
  WriteWholeFile(In("other.rpl"), "replay");
  ASSERT_EQ(symlink("game.rpl", In("soft.rpl").c_str()), 0);
  // A hard link is a second name for the same inode with nothing in its path to show it, so
  // comparing resolved paths would not be enough.
  ASSERT_EQ(link(file.c_str(), In("hard.rpl").c_str()), 0);
  ASSERT_EQ(mkdir(In("sub").c_str(), 0700), 0);
  EXPECT_TRUE(platform::SameRegularFile(file, In("soft.rpl")));
  EXPECT_TRUE(platform::SameRegularFile(file, In("hard.rpl")));
  EXPECT_TRUE(platform::SameRegularFile(file, In("sub/../game.rpl")));
  EXPECT_FALSE(platform::SameRegularFile(file, In("other.rpl"))) << "same bytes, another file";
  EXPECT_FALSE(platform::SameRegularFile(file, In("missing.rpl")));
  EXPECT_FALSE(platform::SameRegularFile("/dev/null", "/dev/null")) << "devices are shared";

  // Neither name exists yet: NormalPath has to work for a file that is still to be created, where
  // SameRegularFile answers false.
  EXPECT_EQ(platform::NormalPath(In("sub/../new.txt")), platform::NormalPath(In("new.txt")));
  EXPECT_NE(platform::NormalPath(In("sub/new.txt")), platform::NormalPath(In("new.txt")));
}

TEST_F(OutputFiles, WhetherAPathCanBeWrittenIsKnownBeforePlay) {
  ASSERT_EQ(mkdir(In("folder").c_str(), 0700), 0);
  WriteWholeFile(In("old.rpl"), "x");
  struct Case {
    std::string path;
    bool writable;
    const char* reason;
  } cases[] = {{In("new.rpl"), true, ""},
               {In("old.rpl"), true, ""},
               {"/dev/null", true, ""},
               {In("folder"), false, "is a folder"},
               {In("none/new.rpl"), false, "does not exist"},
               {In("old.rpl/x"), false, "does not exist"}};
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(platform::CheckWritable(c.path, &why), c.writable) << c.path;
    // The reason is looked for inside the message, so the wording around it is free to change.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.path << ": " << why;
  }
}

}  // namespace
