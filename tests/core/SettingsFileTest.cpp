// The settings file on disk: where it lives, the first write and the ones that change nothing,
// and every way it can fail to be read or written, each said in one line, once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/SettingsFile.h"
#include "support/ScratchFolder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// Each row passes the two variables as the environment may hold them, null for unset and "" for
// set to nothing, and both count as missing. A relative XDG_CONFIG_HOME is passed over for HOME
// without a word: `why` stays empty whenever a folder is found, and is filled only when the answer
// is "".
TEST(SettingsFolder, TheXdgFolderFirstThenHomeAndNeverARelativeOne) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;  // "" when there is none
    const char* why;
  } cases[] = {
      {"/x/config", "/home/p", "/x/config/veldrane", ""},
      {nullptr, "/home/p", "/home/p/.config/veldrane", ""},
      {"", "/home/p/", "/home/p/.config/veldrane", ""},
      {"relative/config", "/home/p", "/home/p/.config/veldrane", ""},
      {nullptr, nullptr, "", "neither XDG_CONFIG_HOME nor HOME is set"},
      {"", "", "", "neither XDG_CONFIG_HOME nor HOME is set"},
      {"relative", nullptr, "", "XDG_CONFIG_HOME is no absolute path and HOME is not set"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(SettingsFolder(c.xdg, c.home, &why), c.folder)
        << (c.xdg ? c.xdg : "null") << " " << (c.home ? c.home : "null");
    EXPECT_EQ(why, c.why);
  }
}

class SettingsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeScratchFolder("settings-file-test");
    // With an empty dir_ the paths in the tests would begin at the root of the file system. A
    // fatal failure in SetUp keeps the test body from running.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { ASSERT_TRUE(testing_support::RemoveScratchFolder(dir_)); }
  // Tells a file that was replaced from one left alone: a new file put in the old one's place has
  // another inode number, while the modification time could be too coarse to show it. It gives 0
  // when there is nothing to stat, so a comparison means something only while the file exists.
  static ino_t Inode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Counts newlines, so a message counts as one line only if it ends its line.
  static size_t Lines(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
  }
  std::string dir_;
};

TEST_F(SettingsOnDisk, TheFirstSaveMakesTheFoldersAndLaterOnesOnlyWriteAChange) {
  SettingsFile file;
  file.SetFolder(dir_ + "/config/veldrane");
  Settings settings;
  testing::internal::CaptureStderr();
  file.Load(&settings);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no file yet is said once it is made";

  testing::internal::CaptureStderr();
  ASSERT_TRUE(file.Save(settings));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(said), 1u);
  EXPECT_NE(said.find("there were no settings yet; they are kept in " + file.Path()),
            std::string::npos)
      << said;
  EXPECT_EQ(ReadWholeFile(file.Path()), FormatSettings(settings));
  struct stat st;
  // This looks at the parent "config", not at the folder that was set, so the folders made on the
  // way there must be private too. The mask drops the file type bits that st_mode also carries.
  ASSERT_EQ(stat((dir_ + "/config").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder the game makes is the player's alone";

  const ino_t first = Inode(file.Path());
  // One capture spans both saves: neither the one that writes nothing nor the one that replaces
  // the file may say anything, as the note about new settings belongs to the first save alone.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(file.Save(settings));
  EXPECT_EQ(Inode(file.Path()), first) << "the same text is not written again";
  settings.musicVolume = 40;
  EXPECT_TRUE(file.Save(settings));
  EXPECT_NE(Inode(file.Path()), first) << "a change replaces the file";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A second object stands for the next start of the game. What it knows of the file has to come
  // from its own Load, and that must be enough for Save to see that nothing changed.
  SettingsFile again;
  again.SetFolder(dir_ + "/config/veldrane");
  Settings back;
  again.Load(&back);
  EXPECT_EQ(back.musicVolume, 40);
  const ino_t kept = Inode(again.Path());
  EXPECT_TRUE(again.Save(back));
  EXPECT_EQ(Inode(again.Path()), kept) << "a file read as it is written is left alone";

  // Once a read finds the file gone, what it held before counts for nothing: it is written again.
  ASSERT_EQ(unlink(again.Path().c_str()), 0);
  testing::internal::CaptureStderr();
  again.Load(&back);
  EXPECT_TRUE(again.Save(back));
  // The text is not checked, but the capture has to be ended: gtest allows only one capture of
  // stderr at a time.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadWholeFile(again.Path()), FormatSettings(back));
}

TEST_F(SettingsOnDisk, AFileThatCannotBeReadGivesTheDesignedSettingsAndOneLine) {
  // Up to 64 KiB is a settings file, one byte more is none.
  static const std::string Setting = "[volume]\nse = 5\n", Junk = "\x01\n";
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, which is why Setting and Junk
    // are static: such a lambda can still use them.
    void (*plant)(const std::string& path);
    const char* said;
    int32_t soundVolume;  // what could be read of a corrupt file stands
  } cases[] = {
      {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }, "is not a regular file",
       100},
      {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "is not a regular file",
       100},
      {"64 KiB and 1 byte",
       [](const std::string& p) {
         // Setting is 16 bytes, so 65521 newlines bring the file to 65537. The volume expected is
         // 100, not 5: a file too large gives none of its values, even those at its start.
         WriteWholeFile(p, Setting + std::string(65537 - Setting.size(), '\n'));
       },
       "is larger than", 100},
      {"64 KiB, corrupt",
       [](const std::string& p) {
         // 16 bytes of Setting, 65518 newlines and 2 of Junk make exactly 65536. The junk stands
         // at the very end, so the complaint about it shows that the file was read to its last
         // byte.
         WriteWholeFile(p,
                        Setting + std::string(65536 - Setting.size() - Junk.size(), '\n') + Junk);
       },
       "not a setting", 5},
      {"corrupt",
       [](const std::string& p) { WriteWholeFile(p, "[volume]\nse = 5\n\x01\x02\n[keys"); },
       "line 3: not a setting", 5},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFile file;
    // Folders "1", "2" and so on keep the rows apart, since each plants something else under the
    // same file name.
    file.SetFolder(dir_ + "/" + std::to_string(++n));
    ASSERT_EQ(mkdir(file.Folder().c_str(), 0700), 0);
    c.plant(file.Path());
    Settings settings;
    testing::internal::CaptureStderr();
    // For the FIFO this must also return at all: an ordinary open for reading would wait for a
    // writer, and none comes.
    file.Load(&settings);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(said), 1u) << said;
    EXPECT_NE(said.find(file.Path()), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(settings.soundVolume, c.soundVolume);
  }
}

TEST_F(SettingsOnDisk, AFailedSaveIsSaidOnceAndTheGameGoesOn) {
  // Tests may run as root, whom permission bits do not stop: a folder that cannot be made (its
  // parent is a file) and a settings file that is a folder fail for root too.
  WriteWholeFile(dir_ + "/file", "x");
  SettingsFile underFile;
  underFile.SetFolder(dir_ + "/file/veldrane");
  SettingsFile folderInTheWay;
  folderInTheWay.SetFolder(dir_ + "/cfg");
  ASSERT_EQ(mkdir(folderInTheWay.Folder().c_str(), 0700), 0);
  ASSERT_EQ(mkdir(folderInTheWay.Path().c_str(), 0700), 0);
  struct Case {
    SettingsFile* file;
    std::string why;
    // What Load alone says. Under a plain file there is simply no settings file to be found, which
    // is as quiet as a first start; a folder in the file's place is reported at once.
    size_t loadLines;
  } cases[] = {{&underFile,
                ": the folder " + underFile.Folder() + " cannot be made: " +
                    "cannot make the folder " + underFile.Folder() + ": Not a directory",
                0},
               {&folderInTheWay, "is a folder", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Settings settings;
    testing::internal::CaptureStderr();
    c.file->Load(&settings);
    EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), c.loadLines);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.file->Save(settings));
    // The second save has a new text to write, so it cannot pass as unchanged; it has to fail
    // again, and silently, as both share one capture.
    settings.soundVolume = 10;
    EXPECT_FALSE(c.file->Save(settings));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(said), 1u) << said;
    EXPECT_NE(said.find("cannot keep the settings in " + c.file->Path()), std::string::npos)
        << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
  }
  // The file that stood in the way is neither removed nor overwritten.
  EXPECT_EQ(ReadWholeFile(dir_ + "/file"), "x");
}

// The file and the player's gamepad mappings sit side by side in the folder.
TEST(SettingsFile, SettingsIniAndThePadMappingsLieInTheFolder) {
  SettingsFile file;
  file.SetFolder("/x/config/veldrane");
  EXPECT_EQ(file.Path(), "/x/config/veldrane/settings.ini");
  EXPECT_EQ(file.PadMappingsPath(), "/x/config/veldrane/gamecontrollerdb.txt");
}

// Locate reads the environment; without a folder there it says so once and keeps nothing.
TEST(SettingsFile, LocateTakesTheFolderFromTheEnvironmentOrSaysWhyNot) {
  struct Saved {
    const char* name;
    // Kept apart from the value because a variable set to "" and one not set have to be restored
    // differently.
    bool set;
    std::string value;
  } saved[] = {{"XDG_CONFIG_HOME", false, ""}, {"HOME", false, ""}};
  for (Saved& v : saved) {
    const char* now = std::getenv(v.name);
    v.set = now != nullptr;
    // Copied, since the setenv and unsetenv calls below may invalidate what getenv returned.
    if (now) v.value = now;
  }
  setenv("XDG_CONFIG_HOME", "/x/config", 1);
  SettingsFile found;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(found.Locate());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(found.Path(), "/x/config/veldrane/settings.ini");

  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  SettingsFile none;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(none.Locate());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "veldrane: no settings are read or kept: neither XDG_CONFIG_HOME nor HOME is set\n");
  // The environment belongs to the whole process, so later tests would see what is left here. The
  // checks above are all EXPECT, which do not leave the test, so a failed one still gets to this
  // loop.
  for (const Saved& v : saved) {
    if (v.set) {
      setenv(v.name, v.value.c_str(), 1);
    } else {
      unsetenv(v.name);
    }
  }
}

}  // namespace
