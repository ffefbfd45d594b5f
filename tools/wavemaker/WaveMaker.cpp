// The wave maker: synthesizes a sound effect from a text recipe (layers of swept noise and
// square tones under attack/decay envelopes) and writes it as a 16-bit mono RIFF WAVE with a
// 16-byte "fmt " chunk, the "data" chunk, and a LIST chunk naming the sound.
//
// Usage: veldrane_wavemaker RECIPE OUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Renders a text recipe to sound in three steps: ReadRecipe fills a Recipe, Synthesize mixes its
// layers into samples, and EncodeWave packs those into the bytes that main writes. Synthesize
// repeats none of the parser's checks and divides by values such as decay and sweep, so it depends
// on ReadRecipe having succeeded. One random generator runs through the layers in recipe order,
// which makes the result repeatable for a given seed but dependent on that order.
struct Range {
  double from = 0;
  double to = 0;
};

struct Layer {
  std::string name;
  std::string kind;
  double startMs = 0;
  double attackMs = 1;
  double decayMs = 50;
  double gain = 0;
  Range freq;
  double sweepMs = 1;
  Range lowpass{0, 0};
};

struct Recipe {
  std::string name;
  int rate = 22050;
  int samples = 0;
  uint32_t seed = 1;
  double fadeMs = 0;
  double highpassHz = 0;
  double peak = 0.7;
  std::vector<Layer> layers;
};

// Returns false so that a parser can report and give up in one statement.
bool Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "wavemaker: %s: %s\n", where.c_str(), what.c_str());
  return false;
}

bool ParseNumber(const std::string& text, double* v);

// "800..200" glides from 800 to 200; a lone "440" sets both ends, which makes Sweep constant.
bool ParseRange(const std::string& text, Range* r) {
  const size_t dots = text.find("..");
  if (dots == std::string::npos) {
    if (!ParseNumber(text, &r->from)) return false;
    r->to = r->from;
    return true;
  }
  return ParseNumber(text.substr(0, dots), &r->from) && ParseNumber(text.substr(dots + 2), &r->to);
}

bool ParseNumber(const std::string& text, double* v) {
  char* end = nullptr;
  *v = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so "50ms" fails, and so does an empty text. *v is overwritten
  // even on failure.
  return !text.empty() && end && *end == 0;
}

bool ReadRecipe(const std::string& path, Recipe* recipe) {
  std::ifstream in(path);
  if (!in) return Fail(path, "cannot read");
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = path + ":" + std::to_string(lineNo);
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "layer") {
      Layer layer;
      if (!(words >> layer.name)) return Fail(where, "a layer needs a name");
      std::string item;
      while (words >> item) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos) return Fail(where, "expected key=value: " + item);
        const std::string k = item.substr(0, eq);
        const std::string v = item.substr(eq + 1);
        bool ok = true;
        if (k == "kind") {
          layer.kind = v;
          ok = v == "noise" || v == "square";
        } else if (k == "start") {
          ok = ParseNumber(v, &layer.startMs);
        } else if (k == "attack") {
          ok = ParseNumber(v, &layer.attackMs);
        } else if (k == "decay") {
          // Synthesize divides by the decay time, so zero is refused here.
          ok = ParseNumber(v, &layer.decayMs) && layer.decayMs > 0;
        } else if (k == "gain") {
          ok = ParseNumber(v, &layer.gain);
        } else if (k == "freq") {
          // Both ends must be positive because Sweep raises their ratio to a power.
          ok = ParseRange(v, &layer.freq) && layer.freq.from > 0 && layer.freq.to > 0;
        } else if (k == "sweep") {
          ok = ParseNumber(v, &layer.sweepMs) && layer.sweepMs > 0;
        } else if (k == "lowpass") {
          ok = ParseRange(v, &layer.lowpass) && layer.lowpass.from > 0 && layer.lowpass.to > 0;
        } else {
          return Fail(where, "unknown layer key " + k);
        }
        if (!ok) return Fail(where, "bad value for " + k + ": " + v);
      }
      if (layer.kind.empty() || layer.freq.from <= 0) {
        return Fail(where, "a layer needs kind= and freq=");
      }
      recipe->layers.push_back(layer);
      continue;
    }
    std::string value;
    if (!(words >> value)) return Fail(where, key + " needs a value");
    double number = 0;
    // The name is taken before the number check because it is the one top-level value that is
    // text. It is a single word.
    if (key == "name") {
      recipe->name = value;
      continue;
    }
    if (!ParseNumber(value, &number)) return Fail(where, "bad number " + value);
    if (key == "rate") {
      recipe->rate = static_cast<int>(number);
    } else if (key == "samples") {
      recipe->samples = static_cast<int>(number);
    } else if (key == "seed") {
      recipe->seed = static_cast<uint32_t>(number);
    } else if (key == "fade") {
      recipe->fadeMs = number;
    } else if (key == "highpass") {
      recipe->highpassHz = number;
    } else if (key == "peak") {
      recipe->peak = number;
    } else {
      return Fail(where, "unknown key " + key);
    }
  }
  // Checked only after the last line, so keys and layers may come in any order.
  if (recipe->name.empty() || recipe->samples <= 0 || recipe->rate <= 0 || recipe->layers.empty()) {
    return Fail(path, "needs name, rate, samples and at least one layer");
  }
  return true;
}

// Exponential glide from `r.from` to `r.to` over `ms`, then held.
double Sweep(const Range& r, double tMs, double ms) {
  const double x = tMs >= ms ? 1.0 : tMs / ms;
  // Equal times give equal ratios: 800..200 is at 400 halfway, since 800 * 0.25^0.5 = 400.
  return r.from * std::pow(r.to / r.from, x);
}

// Mixes the layers, then filters, fades and scales. Scaling comes last because the filter and the
// fade both change the loudest sample, and the recipe's peak applies to the finished sound.
std::vector<double> Synthesize(const Recipe& recipe) {
  const double rate = recipe.rate;
  std::vector<double> out(static_cast<size_t>(recipe.samples), 0.0);
  // A zero state would stay zero under the shifts and xors below, so seed 0 is replaced by 1.
  uint32_t random = recipe.seed ? recipe.seed : 1;
  auto nextNoise = [&random] {
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    return static_cast<double>(random) / 2147483648.0 - 1.0;
  };
  for (const Layer& layer : recipe.layers) {
    double phase = 0;
    // Square layers draw a value here too, so inserting any layer changes the noise of those after
    // it.
    double held = nextNoise();
    double low = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const double tMs = static_cast<double>(i) * 1000.0 / rate - layer.startMs;
      if (tMs < 0) continue;
      const double f = Sweep(layer.freq, tMs, layer.sweepMs);
      // Phase counts cycles: 441 Hz at a rate of 22050 adds 0.02 per sample, so noise takes a new
      // value about every 50 samples.
      phase += f / rate;
      double x = 0;
      if (layer.kind == "noise") {
        // A frequency above the sample rate passes several cycles in one sample, hence a loop and
        // not a single test.
        while (phase >= 1.0) {
          phase -= 1.0;
          held = nextNoise();
        }
        x = held;
      } else {
        phase -= std::floor(phase);
        x = phase < 0.5 ? 1.0 : -1.0;
      }
      if (layer.lowpass.from > 0) {
        // The cutoff glides over the same sweep time as the pitch.
        const double cutoff = Sweep(layer.lowpass, tMs, layer.sweepMs);
        // Gives the share of the gap to the input closed per sample: about 0.25 for 1000 Hz at
        // 22050.
        const double a = 1.0 - std::exp(-2.0 * M_PI * cutoff / rate);
        low += a * (x - low);
        x = low;
      }
      // With attack 10 the level is half at 5 ms; attack 0 starts at full level and skips the
      // division.
      const double attack = layer.attackMs > 0 ? std::min(1.0, tMs / layer.attackMs) : 1.0;
      // Decay stays at 1 until the attack ends, then falls to about 0.37 after each further
      // decayMs.
      const double decay = std::exp(-std::max(0.0, tMs - layer.attackMs) / layer.decayMs);
      out[i] += layer.gain * attack * decay * x;
    }
  }
  if (recipe.highpassHz > 0) {
    const double a = std::exp(-2.0 * M_PI * recipe.highpassHz / rate);
    double previousIn = 0;
    double previousOut = 0;
    for (double& s : out) {
      // For a constant input the difference is 0 and the output shrinks by the factor a, which
      // removes any steady offset.
      const double y = a * (previousOut + s - previousIn);
      // The input must be saved before s is overwritten, as the filter works in place.
      previousIn = s;
      previousOut = y;
      s = y;
    }
  }
  const double fadeSamples = recipe.fadeMs * rate / 1000.0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double left = static_cast<double>(out.size() - 1 - i);
    // The last sample has left = 0 and becomes silent. With no fade the test is never true, so
    // nothing is divided by zero.
    if (left < fadeSamples) out[i] *= left / fadeSamples;
  }
  double peak = 0;
  for (double s : out) peak = std::max(peak, std::fabs(s));
  // An all-zero mix has no peak to scale by and stays silent.
  if (peak > 0) {
    for (double& s : out) s *= recipe.peak / peak;
  }
  return out;
}

void Put16(std::string* b, uint32_t v) {
  b->push_back(static_cast<char>(v & 0xFF));
  b->push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, so 44100 (0xAC44) is stored as 44 AC 00 00.
void Put32(std::string* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

std::string EncodeWave(const Recipe& recipe, const std::vector<double>& samples) {
  std::string data;
  for (double s : samples) {
    // The clamp matters when the recipe asks for a peak above 1, which would otherwise overflow 16
    // bits.
    const long v = std::lround(std::max(-1.0, std::min(1.0, s)) * 32767.0);
    Put16(&data, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
  }
  std::string fmt;
  Put16(&fmt, 1);  // PCM
  Put16(&fmt, 1);  // mono
  Put32(&fmt, static_cast<uint32_t>(recipe.rate));
  // Bytes per second, at two bytes per sample: 44100 for a rate of 22050.
  Put32(&fmt, static_cast<uint32_t>(recipe.rate) * 2);
  Put16(&fmt, 2);
  Put16(&fmt, 16);

  // LIST/INFO with the sound's name (INAM), zero-terminated and padded to an even size.
  std::string nameText = recipe.name;
  nameText.push_back('\0');
  std::string info = "INFO";
  info += "INAM";
  // The size counts the 0 byte but not the padding: "zap1" records 5 and occupies 6.
  Put32(&info, static_cast<uint32_t>(nameText.size()));
  info += nameText;
  if (nameText.size() % 2) info.push_back('\0');

  std::string body = "WAVE";
  body += "fmt ";
  Put32(&body, static_cast<uint32_t>(fmt.size()));
  body += fmt;
  body += "data";
  Put32(&body, static_cast<uint32_t>(data.size()));
  body += data;
  if (data.size() % 2) body.push_back('\0');
  body += "LIST";
  Put32(&body, static_cast<uint32_t>(info.size()));
  body += info;

  std::string file = "RIFF";
  // Counts from "WAVE" on, so the file is 8 bytes longer than this value.
  Put32(&file, static_cast<uint32_t>(body.size()));
  return file + body;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: veldrane_wavemaker RECIPE OUT.wav\n");
    return 2;
  }
  Recipe recipe;
  if (!ReadRecipe(argv[1], &recipe)) return 1;
  const std::string wave = EncodeWave(recipe, Synthesize(recipe));
  // Binary mode keeps sample bytes equal to a line feed from being translated on some platforms.
  std::ofstream out(argv[2], std::ios::binary);
  out.write(wave.data(), static_cast<std::streamsize>(wave.size()));
  // A failed open leaves the stream failed, so this test catches that as well as an error during
  // the write.
  if (!out) {
    std::fprintf(stderr, "wavemaker: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
