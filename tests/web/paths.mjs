// Where the web tests find the two builds they compare and the committed replays. Kept apart
// from the browser's helpers so that the node tests load nothing of Chromium's.
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const buildWeb = resolve(process.env.VELDRANE_WEB_BUILD || join(repo, "build-web"));
export const nativeGame = resolve(
  process.env.VELDRANE_NATIVE || join(buildWeb, "host", "veldrane"));
export const dataDir = join(repo, "tests", "e2e", "data");
