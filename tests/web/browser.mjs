// What the browser tests share: the page served on this machine and Debian's Chromium driven
// headless through our own DevTools client (tests/web/cdp.mjs), so that they need nothing
// from npm.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { serve } from "../../web/serve.mjs";
import { launch } from "./cdp.mjs";
import { buildWeb } from "./paths.mjs";

export { buildWeb, dataDir, nativeGame } from "./paths.mjs";

// VELDRANE_CHROMIUM, else the first chromium on PATH.
export function findChromium() {
  if (process.env.VELDRANE_CHROMIUM) return process.env.VELDRANE_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("no chromium on PATH (set VELDRANE_CHROMIUM)");
}

// Why the page in build-web/ has no synthesizer (and so no music), or null when it has one.
export function synthMissing() {
  const unreachable = join(buildWeb, "npm-unreachable");
  if (existsSync(unreachable)) {
    return "the page was built without its synthesizer: the npm registry was out of reach " +
           `(${readFileSync(unreachable, "utf8").trim()})`;
  }
  for (const file of ["js-synthesizer.min.js", "libfluidsynth.js"]) {
    if (!existsSync(join(buildWeb, file))) {
      return `the page was built without its synthesizer (no ${file} in ${buildWeb})`;
    }
  }
  return null;
}

// A fresh profile, no network chatter, and the sandbox unless we run as root (Chromium refuses
// to start sandboxed as root).
export async function openBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "veldrane-chromium-"));
  const chromium = launch(findChromium(), [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`, ...(process.getuid() === 0 ? ["--no-sandbox"] : []),
  ]);
  const server = await serve(buildWeb, 0);
  return {
    base: `http://127.0.0.1:${server.address().port}/`,
    newPage: () => chromium.newPage({ width: 960, height: 720 }),
    async close() {
      await chromium.close();
      server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
