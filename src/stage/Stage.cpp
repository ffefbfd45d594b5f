// The stage runner: reads the stage data one frame at a time and hands each event to the ship,
// the enemy set, the text lines, the background or the game's end countdown.
#include "stage/Stage.h"

#include <cstring>
#include <string>

#include "actors/Enemy.h"
#include "actors/Player.h"
#include "platform/Resources.h"
#include "stage/Back.h"
#include "stage/Telop.h"

namespace {

// The ship may be moved without limit; a coordinate that runs out of range wraps instead of
// overflowing.
int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Unlike steering, the script moves the ship before it shifts the trail, so the trail's first two
// places both hold the new one.
void MovePlayer(Player& player, int32_t dx, int32_t dy) {
  player.trailX[0] = WrappingAdd(player.trailX[0], dx);
  player.trailY[0] = WrappingAdd(player.trailY[0], dy);
  for (int32_t i = Player::TrailLength - 1; i >= 1; --i) {
    player.trailX[i] = player.trailX[i - 1];
    player.trailY[i] = player.trailY[i - 1];
  }
}

// One event's operands as read from the data; the text only for ShowText.
struct Event {
  static constexpr size_t TextSize = 256;
  int32_t words[4] = {};
  char text[TextSize];
};

// Reads the operand words from q on, and ShowText's text after them. Returns the byte after
// the event, or nullptr when the event runs past end.
const uint8_t* ReadEvent(const uint8_t* q, const uint8_t* end, int32_t words, bool withText,
                         Event* event) {
  if (end - q < 2 * words) return nullptr;
  for (int32_t i = 0; i < words; ++i) {
    const uint16_t word = static_cast<uint16_t>(q[0] | (q[1] << 8));
    event->words[i] = static_cast<int16_t>(word);
    q += 2;
  }
  if (!withText) return q;
  const void* zero = std::memchr(q, 0, static_cast<size_t>(end - q));
  if (!zero) return nullptr;
  const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - q);
  // A text longer than the buffer is cut; the cursor still moves past all of it.
  const size_t kept = length < Event::TextSize - 1 ? length : Event::TextSize - 1;
  std::memcpy(event->text, q, kept);
  event->text[kept] = 0;
  return q + length + 1;
}

}  // namespace

void Stage::Load(int32_t stageNumber) {
  std::vector<uint8_t>().swap(data);
  loaded = stageNumber;
  cursor = 0;
  remaining = 0;
  if (stageNumber < 0 || stageNumber == INT32_MAX) return;
  const std::string name = "STAGE" + std::to_string(stageNumber + 1);
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  if (!platform::FindResource(name.c_str(), "DAT", &bytes, &size)) return;
  if (size == 0 || size > static_cast<size_t>(INT32_MAX)) return;
  // A buffer of exactly the resource's size.
  std::vector<uint8_t>(bytes, bytes + size).swap(data);
  remaining = static_cast<int32_t>(size);
}

void Stage::RestoreState(const StageState& state) {
  if (state.loaded != loaded) Load(state.loaded);
  static_cast<StageState&>(*this) = state;
}

void Stage::Run() {
  if (remaining <= 0 || cursor >= data.size()) return;
  // Never read past the unread count nor past the buffer, whichever comes first.
  size_t left = data.size() - cursor;
  if (static_cast<size_t>(remaining) < left) left = static_cast<size_t>(remaining);
  const uint8_t* const end = data.data() + cursor + left;
  const uint8_t* p = data.data() + cursor;
  auto consume = [&](const uint8_t* to) {
    cursor += static_cast<size_t>(to - p);
    remaining -= static_cast<int32_t>(to - p);
    p = to;
  };

  while (p < end) {
    const uint8_t code = *p;
    if (code == EndFrame) {
      consume(p + 1);
      return;
    }
    const int32_t words = OperandWords(code);
    if (words < 0) {
      consume(p + 1);
      continue;
    }
    Event event;
    const uint8_t* const next = ReadEvent(p + 1, end, words, code == ShowText, &event);
    // An event cut short by the end of the data ends the script without running.
    if (!next) break;
    consume(next);
    Apply(code, event.words, event.text);
  }
  // The data is used up, or its last event was cut short.
  consume(end);
  remaining = 0;
}

void Stage::Apply(uint8_t code, const int32_t* w, const char* text) {
  switch (code) {
    case PlayerPlace:
      if (player) player->Place(w[0], w[1], true);
      break;
    case PlayerMove:
      if (player) MovePlayer(*player, w[0], w[1]);
      break;
    case PlayerControl:
      if (player) player->controllable = w[0] != 0 ? 1 : 0;
      break;
    case EnemySpawn:
      if (enemies) {
        enemies->Spawn(static_cast<float>(w[0]), static_cast<float>(w[1]), w[2], w[3] != 0);
      }
      break;
    case ShowText:
      if (telops) telops->Spawn(w[0], w[1], w[2], text, w[3]);
      break;
    case BackgroundReset:
      if (background) background->Reset(w[0]);
      break;
    case StageEnd:
      if (endCountdown) *endCountdown = EndCountdownFrames;
      break;
    default:
      break;
  }
}
