// The WebAssembly build under node plays the committed whole-game replay and the title exactly
// as the native game does: the same verdict, the same trace line for every frame, the same
// screenshot bytes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import { buildWeb, dataDir, nativeGame } from "./paths.mjs";

const replays = readdirSync(dataDir).filter((f) => f.endsWith(".rpl")).sort();
const work = mkdtempSync(join(tmpdir(), "veldrane-node-"));
after(() => rmSync(work, { recursive: true, force: true }));

function runBoth(args, name) {
  const out = {};
  for (const [kind, command, first] of [
    ["native", nativeGame, []],
    ["web", process.execPath, [join(buildWeb, "veldrane-node.cjs")]],
  ]) {
    const files = (suffix) => join(work, `${name}-${kind}${suffix}`);
    const expanded = args.map((a) => a.replaceAll("@", files("")));
    out[kind] = {
      stdout: execFileSync(command, [...first, ...expanded], { cwd: work, encoding: "utf8" }),
      file: (suffix) => readFileSync(files(suffix)),
    };
  }
  return out;
}

describe("the node build", () => {
  test("has the committed whole-game replay to play", () => {
    assert.ok(replays.includes("whole_game.rpl"), replays.join(" "));
  });


  // Every committed replay: the whole game now, and any other that lands beside it.
  for (const name of replays) {
    test(`verifies ${name} with the native trace, frame for frame`, () => {
      const r = runBoth(["--headless", "--no-wait", "--replay", join(dataDir, name),
                         "--trace", "@.trace"], name);
      assert.match(r.web.stdout, /replay verified: \d+ frames, \d+ checksums/);
      assert.equal(r.web.stdout, r.native.stdout);
      const web = r.web.file(".trace").toString().split("\n");
      const native = r.native.file(".trace").toString().split("\n");
      assert.equal(web.length, native.length);
      for (let i = 0; i < native.length; ++i) assert.equal(web[i], native[i], `trace line ${i}`);
    });
  }

  test("presents the title of frames 0 and 99 in the native screenshot's bytes", () => {
    const r = runBoth(["--headless", "--no-wait", "--seed", "1", "--frames", "100",
                       "--screenshot", "0:@-0.bmp", "--screenshot", "99:@-99.bmp"], "title");
    for (const suffix of ["-0.bmp", "-99.bmp"]) {
      assert.ok(r.web.file(suffix).equals(r.native.file(suffix)), `screenshot ${suffix}`);
    }
    assert.ok(!r.web.file("-0.bmp").equals(r.web.file("-99.bmp")), "the title does not move");
  });

  test("converts sounds, scales gamepad axes and maps the page's keys", () => {
    const out = execFileSync(process.execPath, [join(buildWeb, "veldrane_web_unit.js")],
                             { encoding: "utf8" });
    assert.match(out, /web back end: \d+ checks passed/);
  });

  test("refuses a corrupt replay as the native game does", () => {
    const bytes = readFileSync(join(dataDir, "whole_game.rpl"));
    bytes[100] ^= 1;
    const path = join(work, "corrupt.rpl");
    execFileSync("sh", ["-c", `cat > "${path}"`], { input: bytes });
    for (const command of [[nativeGame], [process.execPath, join(buildWeb, "veldrane-node.cjs")]]) {
      let status = 0;
      try {
        execFileSync(command[0], [...command.slice(1), "--headless", "--replay", path],
                     { stdio: "pipe" });
      } catch (e) {
        status = e.status;
      }
      assert.equal(status, 2, command.join(" "));
    }
  });
});
