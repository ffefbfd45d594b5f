// The whole program on a back end in memory: what the command line refuses and with which exit
// code, the files a run reads and writes (trace, screenshots, replays recorded, played and kept),
// how the loop holds for a pause and ends for a quit or a signal, the screen mode the display
// starts in, and the pause banner handed to the host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Game.h"
#include "core/Main.h"
#include "core/Replay.h"
#include "core/ReplayFolder.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "platform/Host.h"
#include "platform/Surface.h"
#include "stage/Telop.h"
#include "support/Bitmaps.h"
#include "support/FakeAudio.h"
#include "support/FakeWindow.h"
#include "support/RegisteredResources.h"
#include "support/ScratchFolder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// What the back end in memory was told and shown during one run, and what it does at each pass
// of the loop.
struct HostLog {
  int64_t polls = 0;        // PollEvent calls so far
  int64_t quitAtPoll = -1;  // that call reports the window closed
  std::function<void(int64_t poll)> onPoll;
  int32_t pausedLooks = 0;  // Paused() answers true this many times
  int32_t waits = 0;
  std::vector<int64_t> captureAtPoll;  // CaptureNextPresent, by the poll before it
  std::shared_ptr<testing_support::FakeScreen> screen;
  bool bannerSet = false;
  int32_t bannerWidth = 0, bannerHeight = 0;
  std::vector<uint16_t> banner;  // row by row
};

HostLog* hostLog = nullptr;

// The bytes a capture hands over; the session writes them as they are.
const std::vector<uint8_t> CapturedPicture = {'B', 'M', 1, 2, 3, 4};

class MemoryHost : public platform::Host {
 public:
  MemoryHost() { hostLog->screen = window_.screen; }
  platform::Window* GetWindow() override { return &window_; }
  bool PollEvent(bool* quit) override {
    const int64_t poll = hostLog->polls++;
    if (hostLog->onPoll) hostLog->onPoll(poll);
    if (poll == hostLog->quitAtPoll) {
      *quit = true;
      return true;
    }
    return false;
  }
  bool TakeInputDevicesChanged() override { return false; }
  void DestroyWindow() override {}
  void CaptureNextPresent() override {
    hostLog->captureAtPoll.push_back(hostLog->polls - 1);
    capturing_ = true;
  }
  bool TakeCapture(std::vector<uint8_t>* bmp) override {
    const bool had = capturing_;
    capturing_ = false;
    if (had) *bmp = CapturedPicture;
    return had;
  }
  bool Paused() override {
    if (hostLog->pausedLooks <= 0) return false;
    --hostLog->pausedLooks;
    return true;
  }
  void WaitEvent(int32_t) override { ++hostLog->waits; }
  void SetPauseBanner(const platform::Surface& banner) override {
    hostLog->bannerSet = true;
    hostLog->bannerWidth = banner.Width();
    hostLog->bannerHeight = banner.Height();
    hostLog->banner.clear();
    for (int32_t y = 0; y < banner.Height(); ++y) {
      for (int32_t x = 0; x < banner.Width(); ++x) hostLog->banner.push_back(banner.PixelAt(x, y));
    }
  }

 private:
  testing_support::FakeWindow window_;
  bool capturing_ = false;
};

std::unique_ptr<platform::Host> StartMemoryHost(const platform::HostOptions&) {
  return std::make_unique<MemoryHost>();
}

// A pilot that holds nothing.
class IdlePilot : public Autopilot {
 public:
  uint8_t NextButtons(const Game&) override { return 0; }
};

std::unique_ptr<Autopilot> StartIdlePilot(const Game&) {
  return std::make_unique<IdlePilot>();
}

// Every run happens in a scratch folder of its own, with the player's folders inside it.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::MakeScratchFolder("shell");
    ASSERT_FALSE(folder_.empty());
    folder_ = std::filesystem::absolute(folder_).string();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::make_pair(true, std::string(value))
                             : std::make_pair(false, std::string()));
    }
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    setenv("HOME", folder_.c_str(), 1);
    hostLog = &log;
  }
  void TearDown() override {
    hostLog = nullptr;
    const char* names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"};
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i].first) {
        setenv(names[i], saved_[i].second.c_str(), 1);
      } else {
        unsetenv(names[i]);
      }
    }
    platform::ClearRegisteredResources();
    EXPECT_TRUE(testing_support::RemoveScratchFolder(folder_));
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // The end of a death test's child, which never gets to TearDown.
  [[noreturn]] void ExitChild(int code) {
    testing_support::RemoveScratchFolder(folder_);
    std::exit(code);
  }

  // The program with these arguments; its exit code. What it said is in err and out.
  // With `capture` off it says it on the process' own stderr and stdout.
  int Run(std::vector<std::string> args, StartAutopilot pilot = nullptr, bool capture = true) {
    log = HostLog{};
    log.quitAtPoll = quitAtPoll;
    log.onPoll = onPoll;
    log.pausedLooks = pausedLooks;
    args.insert(args.begin(), "veldrane");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (!capture)
      return VeldraneMain(static_cast<int>(args.size()), argv.data(), StartMemoryHost, pilot);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int code =
        VeldraneMain(static_cast<int>(args.size()), argv.data(), StartMemoryHost, pilot);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return code;
  }

  // A replay of `frames` frames recorded from an idle game of seed 7 with these settings.
  std::string Record(const std::string& name, int64_t frames, const std::string& settings) {
    const std::string path = Path(name);
    EXPECT_EQ(Run({"--defaults", "--headless", "--no-wait", "--seed", "7", "--frames",
                   std::to_string(frames), "--start-settings", settings, "--record", path}),
              0)
        << err;
    return path;
  }

  Replay ReadReplay(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    Replay replay;
    std::string error;
    EXPECT_TRUE(
        ParseReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &replay, &error))
        << error;
    return replay;
  }

  std::vector<std::string> Kept() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator(folder_ + "/data/veldrane/replays", ec)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  testing_support::FakeAudio audio;
  HostLog log;
  int64_t quitAtPoll = -1;
  std::function<void(int64_t)> onPoll;
  int32_t pausedLooks = 0;
  std::string out, err;

 private:
  std::string folder_;
  std::vector<std::pair<bool, std::string>> saved_;
};

const std::vector<std::string> Quick = {"--defaults", "--headless", "--no-wait", "--seed", "3"};

std::vector<std::string> With(std::vector<std::string> args) {
  args.insert(args.begin(), Quick.begin(), Quick.end());
  return args;
}

// The exit codes are the ones the README lists.
TEST_F(Shell, EachWayARunEndsHasItsExitCode) {
  WriteWholeFile(Path("script.txt"), "0 -\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;  // on stderr
  } cases[] = {
      {With({"--frames", "2"}), 0, ""},
      {With({"--frames", "2", "--bogus"}), 2, "veldrane: unknown option --bogus"},
      {With({"--frames", "2", "--input", Path("missing.txt")}), 2, "cannot read the input"},
      {With({"--frames", "2", "--trace", "/dev/full"}), 4, "cannot write the trace /dev/full"},
      {With({"--frames", "2", "--input", Path("script.txt")}), 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.code) << c.args.back() << ": " << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

TEST_F(Shell, AReplayThatNoLongerMatchesEndsAtItsFirstChecksumWithExitCode3) {
  const std::string path = Record("game.vrpl", 120, "1,0,1,1,1");
  Replay replay = ReadReplay(path);
  ASSERT_EQ(replay.checksums.size(), 2u);
  EXPECT_EQ(Run({"--headless", "--no-wait", "--replay", path}), 0) << err;
  EXPECT_EQ(out, "replay verified: 120 frames, 2 checksums\n");

  replay.checksums[0] ^= 1;
  const std::vector<uint8_t> bytes = SerializeReplay(replay);
  WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(Run({"--headless", "--no-wait", "--replay", path}), 3);
  EXPECT_NE(err.find("replay desync at frame 59"), std::string::npos) << err;
  EXPECT_EQ(log.polls, 60) << "no frame after the one that failed";
}

// Versions 1 and 2 hold no settings: they play from the run's own.
TEST_F(Shell, AnOldReplayPlaysFromTheRunsOwnSettings) {
  const std::string recorded = Record("new.vrpl", 60, "2,0,0,0,0");
  const Replay replay = ReadReplay(recorded);
  ASSERT_EQ(replay.checksums.size(), 1u);
  // Version 1: "VRPL", 1, 0, seed, F, N, C, the frames, the checksums, the CRC.
  std::vector<uint8_t> v1 = {'V', 'R', 'P', 'L', 1, 0, 0, 0};
  auto put32 = [&v1](uint32_t v) {
    for (int i = 0; i < 4; ++i) v1.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(replay.seed);
  put32(static_cast<uint32_t>(replay.frames.size()));
  put32(Replay::CheckInterval);
  put32(static_cast<uint32_t>(replay.checksums.size()));
  v1.insert(v1.end(), replay.frames.begin(), replay.frames.end());
  for (uint32_t c : replay.checksums) put32(c);
  put32(Crc32(v1.data(), v1.size()));
  const std::string old = Path("old.vrpl");
  WriteWholeFile(old, std::string(v1.begin(), v1.end()));

  EXPECT_EQ(Run({"--headless", "--no-wait", "--replay", old, "--start-settings", "2,0,0,0,0"}), 0)
      << err;
  EXPECT_EQ(out, "replay verified: 60 frames, 1 checksums\n");
  EXPECT_EQ(Run({"--headless", "--no-wait", "--replay", old}), 3) << "the designed settings";
  // A version-3 file brings its own whatever the run's are.
  EXPECT_EQ(Run({"--headless", "--no-wait", "--replay", recorded, "--start-settings", "1,0,1,1,1"}),
            0)
      << err;
}

TEST_F(Shell, ButtonsComeFromOnePlaceOnly) {
  const std::string replay = Record("r.vrpl", 2, "1,0,1,1,1");
  const std::string script = Path("script.txt");
  WriteWholeFile(script, "0 -\n");
  struct Case {
    std::vector<std::string> args;
    const char* refusal;  // null: the run plays
  } cases[] = {
      {{"--replay", replay}, nullptr},
      {{"--replay", replay, "--input", script}, "--replay plays its own buttons"},
      {{"--replay", replay, "--record", Path("again.vrpl")}, "--replay plays its own buttons"},
      {{"--autopilot"}, nullptr},
      {{"--autopilot", "--replay", replay}, "--autopilot plays its own buttons"},
      {{"--autopilot", "--input", script}, "--autopilot plays its own buttons"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = With(c.args);
    for (const char* a : {"--frames", "2"}) args.push_back(a);  // a run let through stops
    const int code = Run(args, StartIdlePilot);
    if (c.refusal) {
      EXPECT_EQ(code, 2) << c.args[0] << " " << c.args[2];
      EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
      EXPECT_EQ(log.polls, 0) << "no host was started";
    } else {
      EXPECT_EQ(code, 0) << err;
      EXPECT_EQ(log.polls, 3);
    }
  }
}

TEST_F(Shell, NoOutputMayOverwriteAnInputOrAnotherOutput) {
  WriteWholeFile(Path("font.sf2"), "font");
  struct Case {
    std::vector<std::string> args;
    const char* refusal;
  } cases[] = {
      {{"--soundfont", Path("font.sf2"), "--trace", Path("font.sf2")},
       "names the same file as --soundfont"},
      {{"--trace", Path("both.txt"), "--record", Path("both.txt")},
       "names the same file as --trace"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = With(c.args);
    for (const char* a : {"--frames", "2"}) args.push_back(a);
    EXPECT_EQ(Run(args), 2) << c.args[1];
    EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
  }
  EXPECT_EQ(ReadWholeFile(Path("font.sf2")), "font");
  EXPECT_EQ(Run(With({"--frames", "2", "--soundfont", Path("font.sf2"), "--trace", Path("t.txt"),
                      "--record", Path("r.vrpl")})),
            0)
      << err;
}

TEST_F(Shell, TheTraceHasALineForEveryFrame) {
  EXPECT_EQ(Run(With({"--frames", "3", "--trace", Path("t.txt")})), 0) << err;
  EXPECT_EQ(err, "");
  const std::string trace = ReadWholeFile(Path("t.txt"));
  EXPECT_EQ(trace.rfind("t=0 scene=", 0), 0u) << trace;
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 3);
  EXPECT_NE(trace.find("\nt=2 scene="), std::string::npos) << trace;
}

TEST_F(Shell, AScreenshotIsThePictureOfItsFrame) {
  EXPECT_EQ(Run(With({"--frames", "4", "--screenshot", "2:" + Path("a.bmp")})), 0) << err;
  EXPECT_EQ(log.captureAtPoll, std::vector<int64_t>{2}) << "asked for before frame 2 alone";
  EXPECT_EQ(ReadWholeFile(Path("a.bmp")),
            std::string(CapturedPicture.begin(), CapturedPicture.end()));
}

TEST_F(Shell, AScreenshotAfterTheLastFrameIsRefusedSayingWhatEndsTheRun) {
  const std::string replay = Record("r.vrpl", 5, "1,0,1,1,1");
  const std::string shot = "9:" + Path("a.bmp");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {With({"--frames", "5", "--screenshot", shot}),
       "frame 9 never comes, the run ends with frame 4 (--frames runs 5 frames)"},
      {With({"--replay", replay, "--screenshot", shot}),
       "frame 9 never comes, the run ends with frame 4 (the replay holds 5 frames)"},
      {With({"--replay", replay, "--frames", "3", "--screenshot", shot}),
       "frame 9 never comes, the run ends with frame 2 (--frames runs 3 frames)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

// Inputs larger than 16 MiB are refused before they are parsed.
TEST_F(Shell, AnInputOfMoreThan16MiBIsRefusedUnread) {
  const std::string exact = Path("exact.txt"), over = Path("over.txt");
  for (const auto& [path, size] :
       {std::make_pair(exact, 16 << 20), std::make_pair(over, (16 << 20) + 1)}) {
    WriteWholeFile(path, "");
    ASSERT_EQ(truncate(path.c_str(), size), 0);
  }
  EXPECT_EQ(Run(With({"--input", over})), 2);
  EXPECT_NE(err.find("cannot read the input script " + over + ": is larger than 16 MiB"),
            std::string::npos)
      << err;
  EXPECT_EQ(Run(With({"--input", exact})), 2);
  EXPECT_EQ(err.find("cannot read"), std::string::npos) << "read, then not understood: " << err;
  EXPECT_NE(err.find(exact + ": "), std::string::npos) << err;
}

// The recording reaches the disk a second at a time: a run killed leaves its whole seconds.
TEST_F(Shell, ARecordingIsFlushedEvery40Frames) {
  const std::string path = Path("r.vrpl");
  std::vector<size_t> framesOnDisk;
  onPoll = [&](int64_t poll) {
    if (poll != 39 && poll != 40 && poll != 79 && poll != 80) return;
    const std::string bytes = ReadWholeFile(path);
    Replay replay;
    std::string error;
    ParseReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &replay, &error);
    framesOnDisk.push_back(replay.frames.size());
  };
  EXPECT_EQ(Run(With({"--frames", "81", "--record", path})), 0) << err;
  EXPECT_EQ(framesOnDisk, (std::vector<size_t>{0, 40, 40, 80}));
}

TEST_F(Shell, OnlyAGamePlayedInTheWindowIsKept) {
  struct Case {
    std::vector<std::string> args;
    size_t kept;
  } cases[] = {
      {{"--headless"}, 0},
      {{"--defaults"}, 0},
      {{"--record", Path("mine.vrpl")}, 0},
      {{}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* a : {"--no-wait", "--seed", "11", "--frames", "45"}) args.push_back(a);
    EXPECT_EQ(Run(args), 0) << err;
    EXPECT_EQ(Kept().size(), c.kept) << (c.args.empty() ? "" : c.args[0]);
  }
  // 45 frames of the title: a whole game of score 0, named so once it is finished.
  ASSERT_EQ(Kept().size(), 1u);
  KeptName name;
  ASSERT_TRUE(ParseKeptName(Kept()[0], &name)) << Kept()[0];
  EXPECT_EQ(name.seed, 11u);
  EXPECT_EQ(name.score, 0);
  EXPECT_FALSE(name.part) << Kept()[0];
  EXPECT_EQ(err, "");
}

TEST_F(Shell, AKeptGameThatCannotBeRenamedSaysWhy) {
  onPoll = [&](int64_t poll) {
    if (poll != 5) return;
    for (const std::string& name : Kept()) {
      std::filesystem::remove(Path("data/veldrane/replays/" + name));
    }
  };
  EXPECT_EQ(Run({"--no-wait", "--seed", "11", "--frames", "10"}), 0) << err;
  EXPECT_NE(err.find(".vrpl: No such file or directory (the game plays on)"), std::string::npos)
      << err;
}

TEST_F(Shell, APlayedGameHoldsWhilePausedAndAWatchedReplayHasItsOwnPause) {
  pausedLooks = 3;
  EXPECT_EQ(Run(With({"--frames", "2"})), 0) << err;
  EXPECT_EQ(log.waits, 3);
  EXPECT_EQ(log.polls, 6) << "three passes held, two frames and the end";

  const std::string replay = Record("r.vrpl", 2, "1,0,1,1,1");
  pausedLooks = 3;
  EXPECT_EQ(Run(With({"--replay", replay})), 0) << err;
  EXPECT_EQ(log.waits, 0);
  EXPECT_EQ(log.polls, 3);
}

TEST_F(Shell, AQuitEndsTheRunAndAReplayCutShortByItStillVerifiesSoFar) {
  const std::string replay = Record("r.vrpl", 10, "1,0,1,1,1");
  quitAtPoll = 4;
  EXPECT_EQ(Run(With({"--replay", replay})), 0) << err;
  EXPECT_EQ(out,
            "replay verified for its first 4 of 10 frames, 0 checksums (stopped by the player)\n");
}

// The display starts in the player's screen mode, or the command line's.
TEST_F(Shell, TheDisplayStartsInTheSettingsScreenMode) {
  struct Case {
    const char* screen;  // in settings.ini
    std::vector<std::string> args;
    bool fullScreen;
    int32_t presentedWidth;  // of the last picture on the screen
  } cases[] = {
      {"fullscreen", {}, true, 640},
      {"fullscreen-unscaled", {}, true, 320},
      {"window", {}, false, 320},
      {"fullscreen-unscaled", {"--window"}, false, 320},
      {"window", {"--fullscreen"}, true, 640},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(Path("config/veldrane"));
    WriteWholeFile(Path("config/veldrane/settings.ini"),
                   std::string("[option]\nscreen = ") + c.screen + "\n");
    std::vector<std::string> args = c.args;
    for (const char* a : {"--headless", "--no-wait", "--frames", "2"}) args.push_back(a);
    EXPECT_EQ(Run(args), 0) << err;
    ASSERT_TRUE(log.screen);
    ASSERT_FALSE(log.screen->presented.empty());
    EXPECT_EQ(log.screen->fullScreen, c.fullScreen) << c.screen;
    EXPECT_EQ(log.screen->presented.back().destination.Width(), c.presentedWidth) << c.screen;
  }
}

// "PAUSE" in the large font, a glyph every 8 pixels, clear around the glyphs' own pixels.
TEST_F(Shell, ThePauseBannerIsTheWordInTheGamesFont) {
  constexpr int32_t CellWidth = 6, CellHeight = 12;  // the large font's cells
  // The font as shipped, and one a single glyph wide with a colour of each glyph's own.
  for (const bool oneColumn : {false, true}) {
    if (oneColumn) {
      testing_support::RegisterBitmap(
          "LFONT", CellWidth, CellHeight * 96, [](int32_t x, int32_t y) {
            const int32_t cell = y / CellHeight;
            if (x == 0) return testing_support::Rgb{0, 0, 0};  // keyed: clear in the banner
            return testing_support::Rgb{static_cast<uint8_t>(8 * (cell % 32)),
                                        static_cast<uint8_t>(4 * cell),
                                        static_cast<uint8_t>(8 * y % 256)};
          });
    }
    EXPECT_EQ(Run(With({"--frames", "1"})), 0) << err;
    ASSERT_TRUE(log.bannerSet) << "one column: " << oneColumn;
    EXPECT_EQ(log.bannerWidth, 4 * 8 + CellWidth);
    ASSERT_EQ(log.bannerHeight, CellHeight);
    // The glyphs as the font sheet holds them, through a game of our own.
    testing_support::FakeWindow window;
    GameStart start;
    Game game(&window, start);
    const SpriteSheet& font = game.chdraw->sheets[SheetLFont];
    ASSERT_TRUE(font.surface);
    int32_t glyphPixels = 0;
    for (int32_t y = 0; y < CellHeight; ++y) {
      for (int32_t x = 0; x < log.bannerWidth; ++x) {
        uint16_t want = 0;
        if (x % 8 < CellWidth) {
          const int32_t cell = Telop::GlyphCell(static_cast<uint8_t>("PAUSE"[x / 8]));
          want = font.surface->PixelAt((cell % font.columns) * CellWidth + x % 8,
                                       (cell / font.columns) * CellHeight + y);
        }
        glyphPixels += want != 0 ? 1 : 0;
        ASSERT_EQ(log.banner[static_cast<size_t>(y * log.bannerWidth + x)], want)
            << "one column: " << oneColumn << " at " << x << "," << y;
      }
    }
    EXPECT_GT(glyphPixels, 50);
  }
}

// A signal ends the run once the frame under way is done, with every output finished, and its
// exit code says which. These run in a child process each: the handlers stay behind in it.
TEST_F(Shell, StopSignalsEndTheRunWith128PlusTheirNumber) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto child = [this] {
    onPoll = [](int64_t poll) {
      if (poll == 3) raise(SIGTERM);
    };
    const int code = Run(With({"--trace", Path("t.txt")}), nullptr, false);
    const std::string trace = ReadWholeFile(Path("t.txt"));
    const size_t last = trace.rfind('\n', trace.size() - 2);
    std::fprintf(stderr, "the trace's last line: %s", trace.substr(last + 1).c_str());
    ExitChild(code);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(128 + SIGTERM),
              "veldrane: stopped by SIGTERM after 4 frames\n"
              "the trace's last line: t=3 scene=");
}

// Calls a back end has under way when a signal comes go on where they were; a second signal of
// the kind ends the program at once; one ignored from the start stays ignored.
TEST_F(Shell, StopSignalsRestartInterruptedCallsAndAreCaughtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto child = [this] {
    signal(SIGHUP, SIG_IGN);
    struct sigaction term = {}, hup = {};
    onPoll = [&](int64_t poll) {
      if (poll != 0) return;
      sigaction(SIGTERM, nullptr, &term);
      sigaction(SIGHUP, nullptr, &hup);
    };
    Run(With({"--frames", "1"}));
    std::fprintf(stderr, "SIGTERM caught %d, restarting %d, once %d; SIGHUP ignored %d\n",
                 term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN,
                 (term.sa_flags & SA_RESTART) != 0, (term.sa_flags & SA_RESETHAND) != 0,
                 hup.sa_handler == SIG_IGN);
    ExitChild(0);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0),
              "SIGTERM caught 1, restarting 1, once 1; SIGHUP ignored 1");
}

// A kept game whose disk fills up says why, and the game plays on: the file under way is
// swapped for /dev/full once the run has begun it.
TEST_F(Shell, AKeptGameThatCannotBeWrittenSaysWhy) {
  onPoll = [&](int64_t poll) {
    if (poll != 0) return;
    const std::vector<std::string> kept = Kept();
    ASSERT_EQ(kept.size(), 1u);
    const std::string file = Path("data/veldrane/replays/" + kept[0]);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (std::filesystem::read_symlink(fd.path(), ec).string() != file) continue;
      const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
      ASSERT_GE(full, 0);
      ASSERT_GE(dup2(full, std::stoi(fd.path().filename().string())), 0);
      close(full);
    }
  };
  EXPECT_EQ(Run({"--no-wait", "--seed", "11", "--frames", "45"}), 0) << err;
  EXPECT_NE(err.find("this game's replay: cannot write "), std::string::npos) << err;
  EXPECT_NE(err.find(".vrpl.part: No space left on device (the game plays on)"), std::string::npos)
      << err;
}

}  // namespace
