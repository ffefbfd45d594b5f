// The blend kernels written out plainly, one 32-bit word at a time, straight from their formulas:
// the yardstick that the vector kernels of Blend.h are tested and measured against. Same
// arguments and results as the kernels of the same names there.
#pragma once

#include <cstdint>

namespace blend_reference {

void Half555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
             int32_t sourcePitch, int32_t width, int32_t height);
void Half565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
             int32_t sourcePitch, int32_t width, int32_t height);
void AddSat555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
               int32_t sourcePitch, int32_t width, int32_t height);
void AddSat565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
               int32_t sourcePitch, int32_t width, int32_t height);
void AddSatRow555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                  int32_t width, int32_t height);
void AddSatRow565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                  int32_t width, int32_t height);
void Mix555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
            int32_t sourcePitch, int32_t width, int32_t height, uint8_t level);
void Mix565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
            int32_t sourcePitch, int32_t width, int32_t height, uint8_t level);
void AddScaled555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                  int32_t sourcePitch, int32_t width, int32_t height, uint8_t level);
void AddScaled565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                  int32_t sourcePitch, int32_t width, int32_t height, uint8_t level);

}  // namespace blend_reference
