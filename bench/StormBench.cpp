// The busiest frame the pools allow: all 300 enemy-shot slots in use as homing trail shots (24
// additive sprites each), 30 enemies and 20 explosions, effects on. Times a whole play frame
// (updates, collisions, drawing, presentation through SDL's dummy video driver) and its halves,
// against a memcpy of the bytes the shot sprites cover; the goal is at most 1 ms per frame. The
// global allocator is counted while the frames run: the count must stay 0. Also times saving and
// restoring the whole game state (and the pictures) in the middle of the storm, counted the same
// way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "core/Game.h"
#include "core/GameState.h"
#include "draw/Chdraw.h"
#include "platform/MidiOutput.h"
#include "platform/sdl/SdlPlatform.h"
#include "stage/Back.h"
#include "stage/Stage.h"
#include "stage/Telop.h"
#include "support/CountingAllocator.h"

namespace {

constexpr int32_t TrailShots = Eshot::Capacity;
constexpr int32_t TrailPoints = 24;
constexpr int32_t HshotBytes = 16 * 16 * 2;

// A MIDI output that takes every message and sounds none. The storm plays no music, but the
// game opens its MIDI output when it is made: without a back end that is a failure, whose
// message box text would be printed in the middle of the figures.
class SilentMidiOutput : public platform::MidiOutput {
 public:
  void ShortMessage(uint32_t) override {}
  void LongMessage(const uint8_t*, size_t) override {}
  void Reset() override {}
  bool StartTimer(int32_t, platform::TimerCallback, void*) override { return true; }
  void StopTimer() override {}
};

class SilentMidiBackend : public platform::MidiBackend {
 public:
  SilentMidiBackend() { platform::SetMidiBackend(this); }
  ~SilentMidiBackend() override { platform::SetMidiBackend(nullptr); }
  std::unique_ptr<platform::MidiOutput> OpenOutput() override {
    return std::make_unique<SilentMidiOutput>();
  }
  void ShowError(const char* text) override { std::fprintf(stderr, "%s\n", text); }
};

// The game with the storm set up, and its saved state to put back before each frame, so that every
// timed frame is the same frame.
struct Storm {
  Storm() {
    platform::SdlOptions options;
    options.headless = true;
    host = platform::SdlHost::Start(options);
    game = std::make_unique<Game>(host->GetWindow());
    game->settings.frameWait = 0;
    game->settings.effectsOn = 1;
    game->scene = ScenePlay;

    // The ship in the lower-left corner, out of the shots' reach for the frame.
    game->player->Place(16, 228, true);
    game->player->invulnerable = 0;

    for (int32_t i = 0; i < Enemy::Capacity; ++i) {
      game->enemies->Spawn(static_cast<float>(190 + 20 * (i % 6)),
                           static_cast<float>(30 + 36 * (i / 6)), i % 6, true);
    }
    // A 20 x 15 grid of heads, each trail running 23 pixels to the right of its head.
    for (int32_t i = 0; i < TrailShots; ++i) {
      const float x = static_cast<float>(60 + 12 * (i % 20));
      const float y = static_cast<float>(24 + 14 * (i / 20));
      game->enemyShots->Spawn(x, y, 10, (i % 2) ? 10.0f : -10.0f, 9, MotionHoming, 1);
      EnemyShotRecord& s = game->enemyShots->records[i];
      for (int32_t p = 0; p < TrailPoints; ++p) s.trailX[p] = x + p;
    }
    for (int32_t i = 0; i < Bomb::Capacity; ++i) {
      game->bombs->Spawn(40 + 14 * i, 60 + 6 * i, BombEnemy);
      game->bombs->records[i].age = i % 20;
    }
    Save();
  }

  void Save() { game->SaveState(&saved); }
  void Restore() { game->RestoreState(saved); }

  void Updates() {
    game->stage->Run();
    game->player->Update();
    game->playerShots->Update();
    game->enemies->Update();
    game->enemyShots->Update();
    game->bombs->Update();
    game->items->Update();
    game->telops->Update();
    game->background->Scroll();
    game->HitPlayer();
    game->HitEnemies();
  }

  void Draws() {
    game->background->Draw();
    game->playerShots->Draw();
    game->player->Draw();
    game->enemies->Draw();
    game->items->Draw();
    game->enemyShots->Draw();
    game->bombs->Draw();
    game->telops->Draw();
    game->chdraw->Present();
  }

  int32_t ActiveTrailShots() const {
    int32_t n = 0;
    for (const EnemyShotRecord& s : game->enemyShots->records) n += s.active && s.trail == 1;
    return n;
  }

  SilentMidiBackend midi;  // first made, last gone: it outlives the game's MIDI output
  std::unique_ptr<platform::SdlHost> host;
  std::unique_ptr<Game> game;
  GameState saved;
};

Storm& TheStorm() {
  static Storm storm;
  return storm;
}

// Runs `frame` once per iteration on the restored storm, timing only the frame itself.
template <typename Frame>
void RunFrames(benchmark::State& state, Frame frame) {
  Storm& storm = TheStorm();
  long counted = 0;
  int32_t leastShots = TrailShots;
  for (auto _ : state) {
    state.PauseTiming();
    storm.Restore();
    state.ResumeTiming();
    testing_support::countAllocations = true;
    frame(storm);
    testing_support::countAllocations = false;
    counted += testing_support::allocationsCounted;
    testing_support::allocationsCounted = 0;
    state.PauseTiming();
    const int32_t shots = storm.ActiveTrailShots();
    if (shots < leastShots) leastShots = shots;
    state.ResumeTiming();
  }
  state.counters["allocations"] = static_cast<double>(counted);
  state.counters["trail_shots"] = leastShots;
}

void BenchFrame(benchmark::State& state) {
  RunFrames(state, [](Storm& s) { s.game->Frame(); });
}

void BenchUpdatesAndCollisions(benchmark::State& state) {
  RunFrames(state, [](Storm& s) { s.Updates(); });
}

void BenchDrawAndPresent(benchmark::State& state) {
  RunFrames(state, [](Storm& s) { s.Draws(); });
}

// Runs `copy` once per iteration on the storm as it stands, counting allocations.
template <typename Copy>
void RunCopies(benchmark::State& state, size_t bytes, Copy copy) {
  Storm& storm = TheStorm();
  storm.Restore();
  long counted = 0;
  for (auto _ : state) {
    testing_support::countAllocations = true;
    copy(storm);
    testing_support::countAllocations = false;
    counted += testing_support::allocationsCounted;
    testing_support::allocationsCounted = 0;
    benchmark::ClobberMemory();
  }
  state.counters["allocations"] = static_cast<double>(counted);
  state.counters["bytes"] = static_cast<double>(bytes);
}

GameState& SpareState() {
  static GameState spare;
  return spare;
}
DrawPicture& SparePicture() {
  static DrawPicture spare;
  return spare;
}

void BenchSaveState(benchmark::State& state) {
  RunCopies(state, sizeof(GameState), [](Storm& s) { s.game->SaveState(&SpareState()); });
}

void BenchRestoreState(benchmark::State& state) {
  RunCopies(state, sizeof(GameState), [](Storm& s) { s.game->RestoreState(s.saved); });
}

void BenchSavePicture(benchmark::State& state) {
  RunCopies(state, sizeof(DrawPicture), [](Storm& s) { s.game->SavePicture(&SparePicture()); });
}

void BenchRestorePicture(benchmark::State& state) {
  TheStorm().game->SavePicture(&SparePicture());
  RunCopies(state, sizeof(DrawPicture), [](Storm& s) { s.game->RestorePicture(SparePicture()); });
}

// The baseline: copying as many bytes as the 7200 trail sprites cover.
void BenchMemcpyOfTheSpriteBytes(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(TrailShots) * TrailPoints * HshotBytes;
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

class BudgetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      microseconds[run.run_name.function_name] =
          run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1000.0 : 1.0);
    }
  }
  std::map<std::string, double> microseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("storm/frame", BenchFrame)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("storm/updates_and_collisions", BenchUpdatesAndCollisions)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("storm/draw_and_present", BenchDrawAndPresent)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("storm/save_state", BenchSaveState)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("storm/restore_state", BenchRestoreState)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("storm/save_picture", BenchSavePicture)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("storm/restore_picture", BenchRestorePicture)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("baseline/memcpy_of_the_sprite_bytes", BenchMemcpyOfTheSpriteBytes)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BudgetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double baseline = reporter.microseconds["baseline/memcpy_of_the_sprite_bytes"];
  std::printf("\n%-32s %10s %12s %12s\n", "", "us/frame", "of 1 ms", "x memcpy");
  for (const char* name :
       {"storm/frame", "storm/updates_and_collisions", "storm/draw_and_present"}) {
    auto it = reporter.microseconds.find(name);
    if (it == reporter.microseconds.end()) continue;
    std::printf("%-32s %10.1f %11.0f%% %12.2f\n", name, it->second, it->second / 10.0,
                baseline > 0 ? it->second / baseline : 0.0);
  }
  benchmark::Shutdown();
  return 0;
}
