// The kept replays' folder: where it is, the names, the rotation on a real folder, the listing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include "core/Replay.h"
#include "core/ReplayFolder.h"
#include "platform/OutputFile.h"

namespace {

TEST(ReplayFolder, IsUnderXdgDataHomeOrElseHome) {
  const struct {
    const char* dataHome;
    const char* home;
    const char* folder;
  } rows[] = {
      {"/d", "/h", "/d/veldrane/replays"},
      {nullptr, "/h", "/h/.local/share/veldrane/replays"},
      {"", "/h", "/h/.local/share/veldrane/replays"},
      {"relative/data", "/h", "/h/.local/share/veldrane/replays"},
      {"/d", nullptr, "/d/veldrane/replays"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {"", "relative", ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(KeptReplayFolder(r.dataHome, r.home), r.folder)
        << (r.dataHome ? r.dataHome : "(unset)") << " " << (r.home ? r.home : "(unset)");
  }
}

TEST(ReplayFolder, NamesComeBackAndForeignNamesAreNotTheGames) {
  KeptName n;
  n.when = "2026-12-18_21-40-05";
  n.seed = 12345;
  n.score = 4560;
  EXPECT_EQ(KeptFileName(n), "2026-12-18_21-40-05_seed-12345_score-004560.vrpl");
  n.run = 3;
  n.part = true;
  n.seed = 4294967295u;
  n.score = 12345678;
  EXPECT_EQ(KeptFileName(n), "2026-12-18_21-40-05-3_seed-4294967295_score-12345678.vrpl.part");
  KeptName back;
  ASSERT_TRUE(ParseKeptName(KeptFileName(n), &back));
  EXPECT_EQ(back.when, n.when);
  EXPECT_EQ(back.run, 3u);
  EXPECT_EQ(back.seed, n.seed);
  EXPECT_EQ(back.score, n.score);
  EXPECT_TRUE(back.part);

  for (const char* foreign : {
           "notes.txt",
           "2026-12-18_21-40-05_seed-1_score-000000.rpl",
           "2026-12-18_21-40-05_seed-1_score-000000.vrpl.tmp",
           "2026-12-18_21-40-05_seed-1_score-.vrpl",
           "2026-12-18_21-40-05_seed-1_score-00x000.vrpl",
           "2026-12-18_21-40-05_seed-4294967296_score-000000.vrpl",
           "2026-12-18_21-40-05-1_seed-1_score-000000.vrpl",
           "2026-12-18_21-40_seed-1_score-000000.vrpl",
           "2026-1a-18_21-40-05_seed-1_score-000000.vrpl",
           "2026-12-18 21-40-05_seed-1_score-000000.vrpl",
           "2026-12-18_21-40-05_score-000000.vrpl",
           "x2026-12-18_21-40-05_seed-1_score-000000.vrpl",
           ".2026-12-18_21-40-05_seed-1_score-000000.vrpl.1.tmp",
           ".vrpl",
       }) {
    KeptName out;
    EXPECT_FALSE(ParseKeptName(foreign, &out)) << foreign;
  }
}

class KeptFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "veldrane-kept-XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::vector<std::string> names;
    std::string why;
    platform::ListFolder(folder, &names, &why);
    for (const std::string& n : names) {
      if (!platform::RemoveFile(folder + "/" + n, &why)) rmdir((folder + "/" + n).c_str());
    }
    rmdir(folder.c_str());
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes = {}) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::set<std::string> Names() const {
    std::vector<std::string> names;
    std::string why;
    EXPECT_TRUE(platform::ListFolder(folder, &names, &why)) << why;
    return std::set<std::string>(names.begin(), names.end());
  }
  // What --replays prints for `of`.
  static std::string Listing(const std::string& of) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    std::string why;
    EXPECT_TRUE(PrintKeptReplays(of, out, &why)) << why;
    std::fclose(out);
    const std::string listing(text, size);
    free(text);
    return listing;
  }
  // The listing's line that names `file`; empty when none does.
  static std::string LineOf(const std::string& listing, const std::string& file) {
    const size_t at = listing.find(file);
    if (at == std::string::npos) return std::string();
    const size_t start = listing.rfind('\n', at) + 1;
    return listing.substr(start, listing.find('\n', at) - start);
  }
  static std::string Name(int minute, int64_t score, bool part = false) {
    KeptName n;
    char when[32];
    std::snprintf(when, sizeof when, "2026-12-18_21-%02d-00", minute);
    n.when = when;
    n.seed = static_cast<uint32_t>(minute);
    n.score = score;
    n.part = part;
    return KeptFileName(n);
  }
  std::string folder;
};

// 25 games, one a minute: the 20 newest stay and so does the best, an old one; a .part left by a
// crash counts as a game like any other; what the game did not name is never touched, and the
// file being written never goes, however old its name.
TEST_F(KeptFolder, RotationKeepsTheTwentyNewestAndTheBest) {
  std::set<std::string> expected;
  for (int minute = 0; minute < 25; ++minute) {
    const int64_t score = minute == 2 ? 99999 : 100 * minute;
    const bool part = minute == 10 || minute == 24;
    Put(Name(minute, score, part));
    if (minute >= 5 || minute == 2) expected.insert(Name(minute, score, part));
  }
  Put("notes.txt");
  Put("2026-12-18_20-00-00_seed-1_score-000000.rpl");
  expected.insert("notes.txt");
  expected.insert("2026-12-18_20-00-00_seed-1_score-000000.rpl");
  // A folder under a game's name, newer than all: not a game, neither counted nor touched.
  const std::string folderNamed = Name(50, 0);
  ASSERT_EQ(mkdir((folder + "/" + folderNamed).c_str(), 0700), 0);
  expected.insert(folderNamed);
  std::string why;
  ASSERT_TRUE(RotateKeptReplays(folder, KeptReplays, Name(24, 2400, true), &why)) << why;
  EXPECT_EQ(Names(), expected);

  // Again: nothing more goes.
  ASSERT_TRUE(RotateKeptReplays(folder, KeptReplays, "", &why)) << why;
  EXPECT_EQ(Names(), expected);

  // The oldest being written stays; the best of equal scores is the newest of them.
  EXPECT_EQ(KeptToRemove({Name(1, 5), Name(2, 7), Name(3, 7), Name(4, 1)}, 1, Name(1, 5)),
            std::vector<std::string>{Name(2, 7)});
}

TEST_F(KeptFolder, TheListingSaysDateScoreFramesAndWhetherCutShort) {
  Replay whole;
  whole.seed = 4;
  whole.frames.assign(130, 0);
  whole.checksums = {1, 2};
  Replay cut = whole;
  cut.complete = false;
  Put(Name(1, 300), SerializeReplay(whole));
  Put(Name(2, 5000, true), SerializeReplay(cut));
  Put(Name(3, 20), {'V', 'R', 'P', 'L', 9, 0, 0, 0});
  Put("notes.txt");

  const std::string listing = Listing(folder);

  const size_t newest = listing.find(Name(3, 20));
  const size_t middle = listing.find(Name(2, 5000, true));
  const size_t oldest = listing.find(Name(1, 300));
  ASSERT_NE(newest, std::string::npos) << listing;
  ASSERT_NE(middle, std::string::npos) << listing;
  ASSERT_NE(oldest, std::string::npos) << listing;
  EXPECT_TRUE(newest < middle && middle < oldest) << listing;
  EXPECT_NE(listing.find("3 games kept in " + folder), std::string::npos) << listing;
  EXPECT_EQ(listing.find("notes.txt"), std::string::npos) << listing;
  const std::string oldestLine = LineOf(listing, Name(1, 300));
  const std::string middleLine = LineOf(listing, Name(2, 5000, true));
  const std::string newestLine = LineOf(listing, Name(3, 20));
  EXPECT_NE(oldestLine.find("2026-12-18 21:01:00       300       130  1           whole"),
            std::string::npos)
      << oldestLine;
  EXPECT_NE(middleLine.find("5000       130  2           cut short"), std::string::npos)
      << middleLine;
  EXPECT_NE(middleLine.find("(best)"), std::string::npos) << middleLine;
  EXPECT_NE(newestLine.find("unreadable (replay format version 9 is not supported)"),
            std::string::npos)
      << newestLine;

  const std::string none = folder + "/not-made-yet";
  EXPECT_EQ(Listing(none), "No games kept yet in " + none + "\n");
}

// A game just started is named as its first run of that second and seed, with no score yet; a
// name without a run number reads back as that first run, so the next game of the same second
// and seed takes run 2 instead of the same name.
TEST(ReplayFolder, AFreshNameIsTheFirstRunWithNoScoreYet) {
  KeptName fresh;
  fresh.when = "2026-12-18_21-40-05";
  fresh.seed = 7;
  EXPECT_EQ(KeptFileName(fresh), "2026-12-18_21-40-05_seed-7_score-000000.vrpl");
  KeptName back;
  back.run = 9;
  ASSERT_TRUE(ParseKeptName("2026-12-18_21-40-05_seed-7_score-000000.vrpl.part", &back));
  EXPECT_EQ(back.run, 1u);
}

TEST_F(KeptFolder, TheListingOfOneGameSaysOneGameAndListsItOnce) {
  Replay one;
  one.frames.assign(10, 0);
  Put(Name(1, 300), SerializeReplay(one));
  const std::string listing = Listing(folder);
  EXPECT_EQ(listing.find("1 game kept in " + folder + ", newest first"), 0u) << listing;
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3) << listing;
}

// A kept replay of up to 16 MiB is read for the listing; a larger file is not.
TEST_F(KeptFolder, TheListingReadsAReplayOfUpTo16MiB) {
  Replay large;
  large.frames.assign(60 * 246723, 0);
  large.checksums.assign(246723, 0);
  const std::vector<uint8_t> bytes = SerializeReplay(large);
  ASSERT_GT(bytes.size(), 15u << 20);
  ASSERT_LE(bytes.size(), 16u << 20);
  Put(Name(1, 10), bytes);
  Put(Name(2, 20), std::vector<uint8_t>((16u << 20) + 1, 0));
  const std::string listing = Listing(folder);
  EXPECT_NE(LineOf(listing, Name(1, 10))
                .find(std::to_string(large.frames.size()) + "  1           whole"),
            std::string::npos)
      << listing;
  EXPECT_NE(LineOf(listing, Name(2, 20)).find("unreadable (is larger than"), std::string::npos)
      << listing;
}

// When removals fail, the reason given is the first one's, though every removal is tried. The
// folder is made immutable (root is not stopped by permission bits) or else read-only; where
// neither stops a removal the case cannot be made and is skipped.
TEST_F(KeptFolder, AFailedRotationGivesTheFirstFailure) {
  Put(Name(1, 900));
  Put(Name(2, 5));
  Put(Name(3, 5));
  Put("probe.txt");
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  const bool immutable = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && [&] {
    int locked = flags | FS_IMMUTABLE_FL;
    return ioctl(fd, FS_IOC_SETFLAGS, &locked) == 0;
  }();
  if (!immutable) chmod(folder.c_str(), 0500);
  auto unlock = [&] {
    if (immutable) ioctl(fd, FS_IOC_SETFLAGS, &flags);
    chmod(folder.c_str(), 0700);
    close(fd);
  };
  if (unlink((folder + "/probe.txt").c_str()) == 0) {
    unlock();
    GTEST_SKIP() << "nothing here stops a removal";
  }
  std::string why;
  const bool rotated = RotateKeptReplays(folder, 0, "", &why);
  unlock();
  EXPECT_FALSE(rotated);
  // Newest first: game 3 is the first to go, game 1 the best, which stays.
  EXPECT_EQ(why.find("cannot remove " + Name(3, 5) + ": "), 0u) << why;
}

}  // namespace
