// The page in headless Chromium: the title is the native game's picture pixel for pixel, the
// keyboard and a gamepad start a game and fly the ship, the music reaches the speakers, and the
// committed replays verify inside the page with the native trace.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { readBmp } from "./bmp.mjs";
import { buildWeb, dataDir, nativeGame, openBrowser, synthMissing } from "./browser.mjs";

const work = mkdtempSync(join(tmpdir(), "veldrane-browser-"));
let browser;

before(async () => {
  browser = await openBrowser();
});
after(async () => {
  if (browser) await browser.close();
  rmSync(work, { recursive: true, force: true });
});

async function openPage(query, init) {
  const page = await browser.newPage();
  if (init) await page.addInitScript(init);
  await page.goto(`${browser.base}index.html${query}`);
  await page.waitForFunction(() => window.veldrane && window.veldrane.state === "ready");
  return { page, problems: page.errors };
}

const status = (page) => page.evaluate(() => window.veldrane.status());

async function until(page, predicate, what, timeout = 20000) {
  const start = Date.now();
  for (;;) {
    const s = await status(page);
    if (predicate(s)) return s;
    if (Date.now() - start > timeout) assert.fail(`${what}; the game is at ${JSON.stringify(s)}`);
    await page.waitForTimeout(50);
  }
}

async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await page.waitForTimeout(ms);
  await page.keyboard.up(key);
}

// Holds the key until the game's state passes the check (a loaded machine runs fewer frames).
async function holdUntil(page, key, predicate, what) {
  await page.keyboard.down(key);
  try {
    return await until(page, predicate, what, 10000);
  } finally {
    await page.keyboard.up(key);
  }
}

// The title running after Enter, the gesture that starts the page (not a key the game reads).
async function startByKeys() {
  const opened = await openPage("?seed=7");
  await opened.page.keyboard.press("Enter");
  await until(opened.page, (s) => s.frames > 20, "the title does not run");
  return opened;
}

describe("the page in Chromium", () => {
  test("shows the title the native game presents, pixel for pixel", async () => {
    execFileSync(nativeGame, ["--headless", "--no-wait", "--seed", "1", "--frames", "100",
                              "--screenshot", "99:title99.bmp"], { cwd: work });
    const expected = readBmp(join(work, "title99.bmp"));
    const { page, problems } = await openPage("?seed=1&frames=100");
    await page.mouse.click(480, 360);  // the gesture that lets the page start
    await page.waitForFunction(() => window.veldrane.state === "stopped", { timeout: 30000 });
    const shown = await page.evaluate(() => {
      const c = document.getElementById("canvas");
      const d = c.getContext("2d").getImageData(0, 0, c.width, c.height);
      return { width: c.width, height: c.height, rgba: Array.from(d.data) };
    });
    assert.equal(shown.width, expected.width);
    assert.equal(shown.height, expected.height);
    let differing = 0;
    for (let i = 0; i < expected.rgba.length; ++i) differing += shown.rgba[i] !== expected.rgba[i];
    assert.equal(differing, 0, "channel values differ from the native frame 99");
    const timings = await page.evaluate(() => window.veldrane.timings);
    console.log(`# page ready ${timings.ready.toFixed(0)} ms after navigation, title presented ` +
                `${(timings.firstFrame - timings.started).toFixed(0)} ms after the gesture`);
    await page.screenshot({ path: join(buildWeb, "chromium-title.png") });
    assert.deepEqual(problems, []);
    await page.close();
  });

  // The music needs the synthesizer, which comes from npm: a page built without it plays silent.
  const synthAbsent = synthMissing();
  test("the music starts with a game and reaches the speakers", { skip: synthAbsent ?? false },
       async () => {
    const { page, problems } = await startByKeys();
    assert.ok((await page.evaluate(() => window.veldrane.audioLevel())) < 1e-6,
              "the title is silent");
    await hold(page, "z", 150);
    await until(page, (s) => s.scene === 2, "Z did not start the game");
    const level = await page.evaluate(async () => {
      let loudest = 0;
      for (let i = 0; i < 40; ++i) {
        loudest = Math.max(loudest, window.veldrane.audioLevel());
        await new Promise((ok) => setTimeout(ok, 50));
      }
      return loudest;
    });
    assert.ok(level > 0.003, `the music is not heard: level ${level}`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("keys start a game and fly the ship", async () => {
    const { page, problems } = await startByKeys();
    await hold(page, "z", 150);
    await until(page, (s) => s.scene === 2, "Z did not start the game");
    const flying = await until(page, (s) => s.player === 1 && s.px === 46, "the ship never flew in");
    const down = await holdUntil(page, "ArrowDown", (s) => s.py > flying.py + 20, "down");
    const up = await holdUntil(page, "ArrowUp", (s) => s.py < down.py - 20, "up");
    const right = await holdUntil(page, "ArrowRight", (s) => s.px > up.px + 20, "right");
    assert.equal(right.player, 1);
    // Keys held while the page loses the focus count as released.
    await page.keyboard.down("ArrowLeft");
    await page.waitForTimeout(200);
    await page.evaluate(() => window.dispatchEvent(new FocusEvent("blur")));
    const blurred = await status(page);
    await page.waitForTimeout(400);
    const still = await status(page);
    await page.keyboard.up("ArrowLeft");
    assert.ok(blurred.px < right.px, "left did not move the ship");
    assert.equal(still.px, blurred.px, "the ship moved on after the page lost the focus");
    await page.screenshot({ path: join(buildWeb, "chromium-play.png") });
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("a gamepad starts a game and flies the ship", async () => {
    // A standard-layout pad whose buttons and axes the test sets through window.pad.
    const init = () => {
      const pad = {
        id: "test pad", index: 0, connected: true, mapping: "standard", timestamp: 1,
        axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
      };
      window.pad = {
        press(i, on) {
          pad.buttons[i] = { pressed: on, touched: on, value: on ? 1 : 0 };
          pad.timestamp++;
        },
        axis(i, v) {
          pad.axes[i] = v;
          pad.timestamp++;
        },
      };
      navigator.getGamepads = () => [pad, null, null, null];
    };
    const { page, problems } = await openPage("?seed=7", init);
    await page.mouse.click(480, 360);
    await until(page, (s) => s.frames > 20, "the title does not run");
    await page.evaluate(() => window.pad.press(0, true));
    await until(page, (s) => s.scene === 2, "button A did not start the game");
    await page.evaluate(() => window.pad.press(0, false));
    const flying = await until(page, (s) => s.player === 1 && s.px === 46, "the ship never flew in");
    await page.evaluate(() => window.pad.press(13, true));  // d-pad down
    const down = await until(page, (s) => s.py > flying.py + 20, "the d-pad did not move the ship");
    await page.evaluate(() => window.pad.press(13, false));
    await page.waitForTimeout(200);
    const released = await status(page);
    // Less than half a deflection is not yet a push, a full one is.
    await page.evaluate(() => window.pad.axis(1, -0.45));
    await page.waitForTimeout(400);
    const half = await status(page);
    assert.equal(half.py, released.py, "a slight tilt moved the ship");
    await page.evaluate(() => window.pad.axis(1, -1));  // stick up
    await until(page, (s) => s.py < half.py - 20, "the stick did not move the ship");
    await page.evaluate(() => window.pad.axis(1, 0));
    assert.deepEqual(problems, []);
    await page.close();
  });

  for (const name of readdirSync(dataDir).filter((f) => f.endsWith(".rpl")).sort()) {
    test(`verifies ${name} inside the page with the native trace`, async () => {
      execFileSync(nativeGame, ["--headless", "--no-wait", "--replay", join(dataDir, name),
                                "--trace", "native.trace"], { cwd: work });
      const native = readFileSync(join(work, "native.trace"), "utf8");
      const verdict = execFileSync(nativeGame, ["--headless", "--no-wait", "--replay",
                                                join(dataDir, name)], { encoding: "utf8" });
      const replay = Array.from(readFileSync(join(dataDir, name)));
      const { page, problems } = await openPage("");
      // A module of its own: the game's menus keep their state for a whole run.
      const run = await page.evaluate(async (bytes) => {
        const printed = [];
        const m = await VeldraneModule({ print: (t) => printed.push(t),
                                         printErr: (t) => printed.push(t) });
        m.FS.writeFile("/game.rpl", new Uint8Array(bytes));
        const code = m.callMain(["--headless", "--no-wait", "--replay", "/game.rpl",
                                 "--trace", "/game.trace"]);
        return { code, printed, trace: m.FS.readFile("/game.trace", { encoding: "utf8" }) };
      }, replay);
      assert.equal(run.code, 0, run.printed.join("\n"));
      assert.match(verdict, /replay verified/);
      assert.deepEqual(run.printed, [verdict.trim()]);
      assert.equal(run.trace, native);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});
