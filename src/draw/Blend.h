// The pixel-pair blend kernels: every row is processed as 32-bit words holding two 16-bit
// pixels (left pixel in the low half), read and written at any 2-byte alignment. An odd width
// leaves the last pixel of every row as it was; a width below 2 or a height of 0 or less
// changes nothing; the source is never written. The results are fixed to the bit.
#pragma once

#include <cstdint>

void Half555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
             int32_t sourcePitch, int32_t width, int32_t height);
void Half565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
             int32_t sourcePitch, int32_t width, int32_t height);
void AddSat555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
               int32_t sourcePitch, int32_t width, int32_t height);
void AddSat565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
               int32_t sourcePitch, int32_t width, int32_t height);
// The row kernels add one source row to every destination row.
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
