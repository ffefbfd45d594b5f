// What the browser tests share: the page served on this machine and Debian's Chromium driven
// headless through playwright-core (which never downloads a browser of its own).
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { chromium } from "../../web/node_modules/playwright-core/index.mjs";
import { serve } from "../../web/serve.mjs";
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

// A fresh profile, no network chatter, and the sandbox unless we run as root (Chromium refuses
// to start sandboxed as root).
export async function openBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "veldrane-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    viewport: { width: 960, height: 720 },
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const server = await serve(buildWeb, 0);
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    context,
    base,
    async close() {
      await context.close();
      server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
