// STUB: no stage data is read yet.
#include "stage/Stage.h"

void Stage::Load(int32_t) {
  data.clear();
  cursor = 0;
  remaining = 0;
}
void Stage::Run() {}
