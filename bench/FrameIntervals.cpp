// A helper of bench/figures.sh, not a benchmark: reads a running game's trace from a pipe, notes
// when each line arrives (on the monotonic clock) and prints the spread of the intervals between
// them. The game writes a trace line right after each frame's presentation, so these are the
// intervals at which frames reach the screen.
// Usage: frame_intervals TRACE [SKIP]   (SKIP intervals at the start are left out, default 100:
// start-up and the soundfont's loading are no part of the pacing)
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The value below which `share` of the sorted values lie.
double Quantile(const std::vector<double>& sorted, double share) {
  const size_t i = static_cast<size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: frame_intervals TRACE [SKIP]\n");
    return 2;
  }
  const long skip = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 100;
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  std::vector<double> arrivals;
  arrivals.reserve(1 << 16);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    const double now = NowMs();
    // Lines that arrive together are stamped together: a reader that fell behind shows as
    // intervals of 0, never as a smoother game.
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') arrivals.push_back(now);
    }
  }
  close(fd);

  std::vector<double> intervals;
  for (size_t i = 1; i < arrivals.size(); ++i) {
    if (static_cast<long>(i) > skip) intervals.push_back(arrivals[i] - arrivals[i - 1]);
  }
  if (intervals.empty()) {
    std::fprintf(stderr, "frame_intervals: %zu lines, no interval to measure\n", arrivals.size());
    return 1;
  }
  long within = 0;
  double sum = 0;
  for (double d : intervals) {
    within += (d >= 25.0 && d <= 27.0) ? 1 : 0;
    sum += d;
  }
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  std::printf("intervals=%zu mean=%.3f min=%.3f p1=%.3f p50=%.3f p99=%.3f max=%.3f within=%.2f\n",
              intervals.size(), sum / static_cast<double>(intervals.size()), sorted.front(),
              Quantile(sorted, 0.01), Quantile(sorted, 0.5), Quantile(sorted, 0.99), sorted.back(),
              100.0 * static_cast<double>(within) / static_cast<double>(intervals.size()));
  return 0;
}
