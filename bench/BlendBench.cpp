// How fast the blend kernels and keyed sprites are, measured side by side in one run against
// memcpy of the same canvas, pixman's ADD on r5g6b5, the scalar reference kernels and SDL's keyed
// blit; the run ends with a table of the ratios.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "draw/Blend.h"
#include "draw/BlendPaths.h"
#include "draw/Chdraw.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "support/BlendKernelSets.h"
#include "support/BlendReference.h"

namespace {

// Times blend kernels over one shared pair of random canvases, and one fixed list of sprites
// through two drawing layers. main first has ScenesAgree prove that both layers draw the same
// picture, then registers the benchmarks and hands a RatioReporter to the library. The reporter
// files the lowest time under each benchmark's name, and PrintRatios builds the same names again
// to look the times up. KernelBenchName and LevelsFor therefore tie registration to the table:
// both sides must go through them. The sprite benchmarks each build their own scene outside the
// timed loop.
constexpr int32_t CanvasWidth = 320;
constexpr int32_t CanvasHeight = 240;
// Two bytes per pixel and no padding: 640 bytes a row, 153600 for the canvas.
constexpr int32_t CanvasPitch = CanvasWidth * 2;
constexpr size_t CanvasBytes = static_cast<size_t>(CanvasPitch) * CanvasHeight;
// The weighted kernels are compared at every pattern of their share bits; the other variants at
// all four shares, the dearest.
constexpr uint8_t DearestLevel = 0xF0;

// Two canvases of random pixels, shared by every full-canvas benchmark.
struct Canvases {
  Canvases() : destination(CanvasBytes), source(CanvasBytes) {
    // A fixed seed gives the same pixels in every run, so runs can be compared.
    std::mt19937 random(1);
    for (uint8_t& b : destination) b = static_cast<uint8_t>(random());
    for (uint8_t& b : source) b = static_cast<uint8_t>(random());
  }
  std::vector<uint8_t> destination;
  std::vector<uint8_t> source;
};

// Built at the first call and kept until the program ends. The destination is never refilled, so
// each benchmark starts from what the one before it left there.
Canvases& SharedCanvases() {
  static Canvases canvases;
  return canvases;
}

void BenchMemcpy(benchmark::State& state) {
  Canvases& c = SharedCanvases();
  for (auto _ : state) {
    std::memcpy(c.destination.data(), c.source.data(), CanvasBytes);
    // Makes the compiler treat the copied bytes as read, so it can't drop the copy as dead work.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CanvasBytes);
}

void BenchPixmanAdd565(benchmark::State& state) {
  Canvases& c = SharedCanvases();
  // Both images wrap the canvases' own bytes instead of copying them. The last argument is the row
  // stride in bytes, which pixman wants as a multiple of 4; 640 is one. The unrefs after the loop
  // free only the wrappers, and the pixels stay with Canvases.
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_r5g6b5, CanvasWidth, CanvasHeight,
                               reinterpret_cast<uint32_t*>(c.destination.data()), CanvasPitch);
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_r5g6b5, CanvasWidth, CanvasHeight,
                               reinterpret_cast<uint32_t*>(c.source.data()), CanvasPitch);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, 0, 0, 0, 0, 0, 0, CanvasWidth,
                             CanvasHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CanvasBytes);
}

using namespace blend_testing;

// Every kernel over the whole canvas.
void RunCanvasKernel(const BlendKernelSet& set, Kernel k, uint8_t* d, const uint8_t* s,
                     uint8_t level) {
  RunKernel(set, k, d, CanvasPitch, s, CanvasPitch, CanvasWidth, CanvasHeight, level);
}

void BenchKernel(benchmark::State& state, const BlendKernelSet* set, Kernel k, uint8_t level) {
  Canvases& c = SharedCanvases();
  for (auto _ : state) {
    RunCanvasKernel(*set, k, c.destination.data(), c.source.data(), level);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CanvasBytes);
}

// Keyed sprites: 600 cells of 16x16 drawn at fixed pseudo-random places, some of them clipped at
// the canvas edges, from a 128x128 sheet whose cells are discs on black corners.
constexpr int32_t SpriteCount = 600;
constexpr int32_t Cell = 16;
constexpr int32_t SheetSide = 128;
constexpr int32_t SheetColumns = SheetSide / Cell;

// x and y are the cell's top-left corner on the canvas and may be negative; cell counts along the
// sheet's rows, so cell 9 is column 1 of row 1.
struct SpritePlace {
  int32_t x, y, cell;
};

const std::vector<SpritePlace>& Places() {
  static const std::vector<SpritePlace> places = [] {
    std::mt19937 random(2);
    std::vector<SpritePlace> list;
    for (int32_t i = 0; i < SpriteCount; ++i) {
      // x runs from -15, where one pixel column still shows, to 320, just past the right edge; y
      // likewise from -15 to 240. The remainder is cast to signed before Cell is subtracted, or
      // small values would wrap round. Braces evaluate left to right, which keeps the order of the
      // random draws fixed.
      list.push_back({static_cast<int32_t>(random() % (CanvasWidth + Cell)) - Cell + 1,
                      static_cast<int32_t>(random() % (CanvasHeight + Cell)) - Cell + 1,
                      static_cast<int32_t>(random() % (SheetColumns * SheetColumns))});
    }
    return list;
  }();
  return places;
}

uint16_t SheetPixel(int32_t x, int32_t y) {
  // Coordinates are doubled so that the centre, between pixels 7 and 8, falls on a whole number:
  // cx and cy are odd, from -15 to 15. The test below is then a radius of 8 pixels. A cell's
  // corner gives 225 + 225 = 450, above 256, so it is black; pixel (7, 7) gives 1 + 1 and lies
  // inside.
  const int32_t cx = x % Cell * 2 - (Cell - 1), cy = y % Cell * 2 - (Cell - 1);
  if (cx * cx + cy * cy > Cell * Cell) return 0;
  // The OR keeps every disc pixel from being 0, which is the colour key and would leave a hole. At
  // (7, 7): 49 + 91 = 0x008C, which becomes 0x08CD.
  return static_cast<uint16_t>(((x * 7 + y * 13) & 0xFFFF) | 0x0841);
}

// A window whose display takes any mode and shows nothing: enough for the drawing layer to run.
class NullDisplay : public platform::Display {
 public:
  bool SetMode(bool, int32_t) override { return true; }
  // Reports the same 565 layout as the SDL surfaces have; ScenesAgree compares raw bytes and
  // depends on it.
  bool DescribePrimary(int32_t* bitCount, uint32_t* greenMask) override {
    *bitCount = 16;
    *greenMask = platform::GreenMask565;
    return true;
  }
  bool Blit(const platform::Surface&, const platform::Rect&, const platform::Rect&) override {
    return true;
  }
  bool BlitFast(int32_t, int32_t, const platform::Surface&, const platform::Rect&) override {
    return true;
  }
};

class NullWindow : public platform::Window {
 public:
  std::unique_ptr<platform::Display> CreateDisplay() override {
    return std::make_unique<NullDisplay>();
  }
  int32_t DesktopBitsPerPixel() override { return 16; }
  bool GetWindowRect(platform::Rect* rect) override {
    *rect = platform::Rect{0, 0, CanvasWidth, CanvasHeight};
    return true;
  }
  bool MoveWindow(const platform::Rect&) override { return true; }
  bool GetClientRect(platform::Rect* rect) override { return GetWindowRect(rect); }
  bool ClientToScreen(int32_t*, int32_t*) override { return true; }
  // 0 stands for a shown cursor and -1 for a hidden one, as in the Win32 display counter, so a
  // caller looping until the sign changes stops after one call.
  int32_t ShowCursor(bool show) override { return show ? 0 : -1; }
  std::unique_ptr<platform::KeyboardDevice> CreateKeyboard() override { return nullptr; }
  std::unique_ptr<platform::JoystickDevice> CreateFirstJoystick() override { return nullptr; }
};

// The drawing layer with one sheet in slot 0.
struct SpriteScene {
  // Fills the sheet's fields by hand instead of loading a resource. The result of Create isn't
  // looked at here; ScenesAgree tests draw.ready before anything is timed.
  SpriteScene() {
    draw.Create(&window, CanvasWidth, CanvasHeight, false, 16);
    auto sheet = std::make_unique<platform::Surface>(SheetSide, SheetSide, platform::GreenMask565);
    for (int32_t y = 0; y < SheetSide; ++y) {
      for (int32_t x = 0; x < SheetSide; ++x) sheet->SetPixel(x, y, SheetPixel(x, y));
    }
    // Matches the 0 that SheetPixel returns outside the discs.
    sheet->SetColorKey(0);
    draw.sheets[0].cellWidth = Cell;
    draw.sheets[0].cellHeight = Cell;
    draw.sheets[0].columns = SheetColumns;
    draw.sheets[0].cellCount = SheetColumns * SheetColumns;
    draw.sheets[0].surface = std::move(sheet);
    draw.sheetCount = 1;
  }
  // The &= doesn't short-circuit, so a failed sprite doesn't stop the rest from being drawn.
  bool Draw() {
    bool ok = true;
    for (const SpritePlace& p : Places()) ok &= draw.DrawSprite(p.x, p.y, 0, p.cell, Keyed, 0);
    return ok;
  }
  // Declared before draw, which holds on to the window and the random source: members are
  // destroyed in reverse order, so draw goes first.
  NullWindow window;
  Random random;
  Chdraw draw{random};
};

// The same sheet and canvas as SDL surfaces, the sheet with colour key 0.
struct SdlScene {
  SdlScene() {
    canvas =
        SDL_CreateRGBSurfaceWithFormat(0, CanvasWidth, CanvasHeight, 16, SDL_PIXELFORMAT_RGB565);
    sheet = SDL_CreateRGBSurfaceWithFormat(0, SheetSide, SheetSide, 16, SDL_PIXELFORMAT_RGB565);
    for (int32_t y = 0; y < SheetSide; ++y) {
      // Rows are found through SDL's own pitch, which may be wider than the 256 bytes of pixels.
      uint8_t* row =
          static_cast<uint8_t*>(sheet->pixels) + static_cast<ptrdiff_t>(sheet->pitch) * y;
      for (int32_t x = 0; x < SheetSide; ++x) {
        const uint16_t p = SheetPixel(x, y);
        std::memcpy(row + 2 * x, &p, 2);
      }
    }
    SDL_SetColorKey(sheet, SDL_TRUE, 0);
  }
  ~SdlScene() {
    SDL_FreeSurface(sheet);
    SDL_FreeSurface(canvas);
  }
  bool Draw() {
    bool ok = true;
    for (const SpritePlace& p : Places()) {
      // Cell 9 of a sheet 8 cells wide starts at (16, 16).
      SDL_Rect from{p.cell % SheetColumns * Cell, p.cell / SheetColumns * Cell, Cell, Cell};
      // Made anew for each sprite because SDL_BlitSurface writes the clipped rectangle back into
      // it.
      SDL_Rect to{p.x, p.y, Cell, Cell};
      ok &= SDL_BlitSurface(sheet, &from, canvas, &to) == 0;
    }
    return ok;
  }
  SDL_Surface* canvas = nullptr;
  SDL_Surface* sheet = nullptr;
};

// Both scenes must draw the very same picture, or the comparison means nothing.
bool ScenesAgree() {
  SpriteScene ours;
  SdlScene sdl;
  if (!sdl.canvas || !sdl.sheet || !ours.draw.ready || !ours.Draw() || !sdl.Draw()) return false;
  for (int32_t y = 0; y < CanvasHeight; ++y) {
    const uint8_t* theirs = static_cast<const uint8_t*>(sdl.canvas->pixels) +
                            static_cast<ptrdiff_t>(sdl.canvas->pitch) * y;
    // Compares the 640 bytes of pixels in each row and leaves out any padding, as the two pitches
    // may differ. Pixels that no sprite touched count too, so both canvases must also start out
    // alike.
    if (std::memcmp(ours.draw.canvas->Row(y), theirs, CanvasWidth * 2) != 0) return false;
  }
  return true;
}

void BenchKeyedSprites(benchmark::State& state) {
  SpriteScene scene;
  for (auto _ : state) {
    if (!scene.Draw()) state.SkipWithError("DrawSprite failed");
    benchmark::ClobberMemory();
  }
  // Counts sprites rather than frames, so the library reports a rate per sprite.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * SpriteCount);
}

void BenchSdlKeyedSprites(benchmark::State& state) {
  SdlScene scene;
  for (auto _ : state) {
    if (!scene.Draw()) state.SkipWithError("SDL_BlitSurface failed");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * SpriteCount);
}

// Keeps each benchmark's fastest repetition, in microseconds: on a shared machine the fastest run
// is the one least disturbed, and the repetitions of all benchmarks are interleaved, so the ratios
// compare runs made side by side.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Receives plain repetitions, aggregates or both, depending on the flags. When only aggregates
  // are shown, the "min" that main registers is what carries the fastest time; otherwise the
  // smallest value seen wins.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // Other aggregates must stay out: a standard deviation, say, is usually far smaller than any
      // time and would pass for the fastest run.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") continue;
      // The registered name alone, without the suffixes the library adds for its settings, so that
      // Time finds it by the same string.
      const std::string name = run.run_name.function_name;
      // The time comes in the run's own unit. The multipliers are units per second, so 0.5 ms
      // becomes 0.5 * 1e6 / 1e3 = 500 us.
      const double us = run.GetAdjustedRealTime() *
                        benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                        benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto known = fastest.find(name);
      if (known == fastest.end() || us < known->second) fastest[name] = us;
    }
  }
  // Returns 0 for a benchmark that didn't run, such as one filtered out on the command line.
  double Time(const std::string& name) const {
    auto found = fastest.find(name);
    return found != fastest.end() ? found->second : 0;
  }

 private:
  std::map<std::string, double> fastest;
};

// Only weighted kernels carry the level in their name, since the others are measured once. A name
// is cut at 79 characters, and two that became equal that way would share one time.
std::string KernelBenchName(const BlendKernelSet& set, int32_t k, uint8_t level) {
  char name[80];
  if (IsWeighted(static_cast<Kernel>(k))) {
    std::snprintf(name, sizeof name, "kernel/%s/%s/0x%02X", set.name,
                  KernelName(static_cast<Kernel>(k)), level);
  } else {
    std::snprintf(name, sizeof name, "kernel/%s/%s", set.name, KernelName(static_cast<Kernel>(k)));
  }
  return name;
}

// The levels a kernel is measured at: one per pattern of the share bits for the weighted kernels
// as the game calls them, the dearest one otherwise.
std::vector<uint8_t> LevelsFor(const BlendKernelSet& set, int32_t k) {
  // The single 0 is still passed to the kernel, but KernelBenchName leaves it out of the name.
  if (!IsWeighted(static_cast<Kernel>(k))) return {0};
  // The set is recognised by its address, so callers must pass Dispatched itself and not a copy.
  if (&set != &Dispatched) return {DearestLevel};
  std::vector<uint8_t> levels;
  for (int32_t pattern = 0; pattern < 16; ++pattern) {
    // Gives 0x00, 0x10 and so on up to 0xF0. DearestLevel must be among them, because PrintRatios
    // compares against the reference at that level.
    levels.push_back(static_cast<uint8_t>(pattern * 16));
  }
  return levels;
}

void PrintRatios(const RatioReporter& times, const std::vector<const BlendKernelSet*>& sets) {
  const double copy = times.Time("memcpy");
  const double pixman = times.Time("pixman_add_r5g6b5");
  std::printf("\nOne 320x240 canvas: memcpy %.2f us, pixman ADD r5g6b5 %.2f us\n", copy, pixman);
  std::printf(
      "(weighted kernels: the slowest of the levels measured, and that level;\n"
      " reference/kernel: both at level 0x%02X)\n",
      DearestLevel);
  std::printf("%-13s %-10s %6s %9s %17s %20s %17s\n", "kernel", "variant", "level", "us",
              "kernel/memcpy", "pixman ADD/kernel", "reference/kernel");
  // One dispatched kernel over its limit turns a goal to false for good.
  bool memcpyGoal = true, pixmanGoal = true;
  for (const BlendKernelSet* set : sets) {
    for (int32_t k = 0; k < 10; ++k) {
      double worst = 0;
      uint8_t worstLevel = 0;
      for (uint8_t level : LevelsFor(*set, k)) {
        const double t = times.Time(KernelBenchName(*set, k, level));
        // With levels taking 10, 14 and 12 us, the row shows 14 and the level that took it.
        if (t > worst) {
          worst = t;
          worstLevel = level;
        }
      }
      // No time was recorded for this kernel, so it gets no row and no say in the goals.
      if (worst <= 0) continue;
      // The reference set is measured at DearestLevel only, so both times are taken there, even if
      // the row's worst level is another. For unweighted kernels the level doesn't change the
      // name.
      const double scalar = times.Time(KernelBenchName(Reference, k, DearestLevel)) /
                            times.Time(KernelBenchName(*set, k, DearestLevel));
      char level[8] = "-";
      if (IsWeighted(static_cast<Kernel>(k)))
        std::snprintf(level, sizeof level, "0x%02X", worstLevel);
      std::printf("%-13s %-10s %6s %9.2f %17.2f %20.1f %17.1f\n",
                  KernelName(static_cast<Kernel>(k)), set->name, level, worst, worst / copy,
                  pixman / worst, scalar);
      // With memcpy at 4 us and pixman at 128 us, a kernel taking 8 us scores 2.0 and 16.0 and
      // meets both goals. The other sets are printed for comparison only.
      if (set == &Dispatched) {
        memcpyGoal &= worst / copy <= 2.5;
        pixmanGoal &= pixman / worst >= 13;
      }
    }
  }
  const double ours = times.Time("sprites/DrawSprite_keyed");
  const double sdl = times.Time("sprites/SDL_BlitSurface_keyed");
  std::printf("\n%d keyed 16x16 sprites: DrawSprite %.2f us, SDL_BlitSurface %.2f us\n",
              SpriteCount, ours, sdl);
  std::printf("\nGoals, for the kernels as the game calls them (dispatched):\n");
  std::printf("  every kernel within 2.5x memcpy:        %s\n", memcpyGoal ? "met" : "MISSED");
  std::printf("  every kernel 13x or more faster than pixman ADD: %s\n",
              pixmanGoal ? "met" : "MISSED");
  std::printf("  keyed sprites 1.5x or more faster than SDL: %.2fx, %s\n",
              ours > 0 ? sdl / ours : 0, ours > 0 && sdl / ours >= 1.5 ? "met" : "MISSED");
}

// The library passes one time per repetition. The list must not be empty, as min_element would
// then return end().
double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// Without arguments of its own the program repeats every benchmark, interleaved, and shows only
// the summaries.
std::vector<char*> WithDefaults(int argc, char** argv) {
  // Static, because the returned vector holds pointers into these arrays; not const, because
  // Initialize takes char**.
  static char repetitions[] = "--benchmark_repetitions=10";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_display_aggregates_only=true";
  static char minTime[] = "--benchmark_min_time=0.05";
  std::vector<char*> args(argv, argv + argc);
  // Any argument at all, even a lone filter, switches off all four defaults.
  if (argc == 1) args.insert(args.end(), {repetitions, interleave, aggregates, minTime});
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ScenesAgree()) {
    std::fprintf(stderr, "DrawSprite and SDL_BlitSurface draw different pictures\n");
    return 1;
  }
  // The order here is the order of the table. The same list drives registration and PrintRatios.
  std::vector<const BlendKernelSet*> sets{&Dispatched, &BaselineBlendKernels()};
  // Null when there is no AVX2 set to offer.
  if (Avx2BlendKernels()) sets.push_back(Avx2BlendKernels());
  // Needed for the last column of every row, not just for rows of its own.
  sets.push_back(&Reference);

  std::vector<benchmark::internal::Benchmark*> all;
  all.push_back(benchmark::RegisterBenchmark("memcpy", BenchMemcpy));
  all.push_back(benchmark::RegisterBenchmark("pixman_add_r5g6b5", BenchPixmanAdd565));
  for (const BlendKernelSet* set : sets) {
    for (int32_t k = 0; k < 10; ++k) {
      for (uint8_t level : LevelsFor(*set, k)) {
        all.push_back(benchmark::RegisterBenchmark(KernelBenchName(*set, k, level).c_str(),
                                                   BenchKernel, set, static_cast<Kernel>(k),
                                                   level));
      }
    }
  }
  all.push_back(benchmark::RegisterBenchmark("sprites/DrawSprite_keyed", BenchKeyedSprites));
  all.push_back(
      benchmark::RegisterBenchmark("sprites/SDL_BlitSurface_keyed", BenchSdlKeyedSprites));
  for (benchmark::internal::Benchmark* b : all) {
    // The name "min" must match the one RatioReporter lets through.
    b->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
  }

  std::vector<char*> args = WithDefaults(argc, argv);
  int count = static_cast<int>(args.size());
  // Takes the flags it knows out of args and lowers count, so whatever is left is reported as
  // unrecognised.
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter, sets);
  benchmark::Shutdown();
  return 0;
}
