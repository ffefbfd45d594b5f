// The native game's screenshots: 24-bit bottom-up BMP files, as RGBA rows top first, the layout
// a canvas's getImageData gives.
import { readFileSync } from "node:fs";

export function readBmp(path) {
  const b = readFileSync(path);
  if (b.toString("latin1", 0, 2) !== "BM" || b.readUInt16LE(28) !== 24) {
    throw new Error(`${path} is not a 24-bit BMP`);
  }
  const offset = b.readUInt32LE(10);
  const width = b.readInt32LE(18);
  const height = b.readInt32LE(22);
  const rowBytes = Math.ceil((width * 3) / 4) * 4;
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const row = offset + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4;
      rgba[i] = b[row + x * 3 + 2];
      rgba[i + 1] = b[row + x * 3 + 1];
      rgba[i + 2] = b[row + x * 3];
      rgba[i + 3] = 255;
    }
  }
  return { width, height, rgba };
}
