// Our own small client of the Chrome DevTools Protocol, enough for the browser tests: Chromium
// started with --remote-debugging-pipe reads commands on its fd 3 and writes replies and events
// on its fd 4, each message one JSON text ended by a NUL byte. A page is a target attached in
// flat mode: its commands and events carry the session's id.
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";

// The keys the tests press, as a real keyboard reports them: the page reads KeyboardEvent.code,
// and keyCode comes from windowsVirtualKeyCode.
const keys = {
  Enter: { code: "Enter", keyCode: 13, text: "\r" },
  z: { code: "KeyZ", keyCode: 90, text: "z" },
  ArrowLeft: { code: "ArrowLeft", keyCode: 37 },
  ArrowUp: { code: "ArrowUp", keyCode: 38 },
  ArrowRight: { code: "ArrowRight", keyCode: 39 },
  ArrowDown: { code: "ArrowDown", keyCode: 40 },
};

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Starts the browser. Its output is kept (the last few kilobytes) to explain an early death.
export function launch(executable, args) {
  const child = spawn(executable, [...args, "--remote-debugging-pipe"], {
    stdio: ["ignore", "pipe", "pipe", "pipe", "pipe"],
    // A process group of its own, so that a browser that will not close is killed with its
    // renderers. Should node die first, the browser leaves when its end of the pipe closes.
    detached: true,
  });
  return new Browser(child);
}

class Browser {
  constructor(child) {
    this.child = child;
    this.nextId = 1;
    this.pending = new Map();  // id -> { resolve, reject, method }
    this.pages = new Map();    // sessionId -> Page
    this.output = "";
    this.exited = new Promise((ok) => {
      child.once("exit", (code, signal) => ok(`chromium exited (${signal || code})`));
      child.once("error", (e) => ok(`chromium did not start: ${e.message}`));
    });
    const keep = (chunk) => { this.output = (this.output + chunk).slice(-4000); };
    child.stdout.on("data", keep);
    child.stderr.on("data", keep);
    let buffered = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      for (let end; (end = buffered.indexOf(0)) >= 0; buffered = buffered.subarray(end + 1)) {
        this.receive(JSON.parse(buffered.subarray(0, end).toString("utf8")));
      }
    });
    // Writes to a browser that has gone fail here; the exit below reports it.
    child.stdio[3].on("error", () => {});
    this.exited.then((why) => this.fail(new Error(`${why}; its last output:\n${this.output}`)));
  }

  fail(error) {
    for (const { reject } of this.pending.values()) reject(error);
    this.pending.clear();
    this.failure = error;
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
    } else if (message.sessionId) {
      this.pages.get(message.sessionId)?.receive(message.method, message.params);
    }
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.failure) return Promise.reject(this.failure);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
    });
  }

  // A new tab with the tests' viewport, seen by its page as focused (a headless tab has no
  // window to hold the focus, and the game reads keys only while its page has it).
  async newPage({ width, height }) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    this.pages.set(sessionId, page);
    await Promise.all([
      page.send("Page.enable"),
      page.send("Runtime.enable"),
      page.send("Emulation.setDeviceMetricsOverride",
                { width, height, deviceScaleFactor: 1, mobile: false }),
      page.send("Emulation.setFocusEmulationEnabled", { enabled: true }),
    ]);
    return page;
  }

  // Asks the browser to close and waits for it and its helpers (the zygote, the renderers,
  // which leave after it) to be gone; what is left after the time is killed.
  async close(timeout = 10000) {
    const start = Date.now();
    this.send("Browser.close").catch(() => {});
    const timer = setTimeout(() => this.kill(), timeout);
    await this.exited;
    clearTimeout(timer);
    while (this.running()) {
      if (Date.now() - start > timeout) {
        this.kill();
        break;
      }
      await sleep(20);
    }
  }

  running() {
    if (!this.child.pid) return false;
    try {
      process.kill(-this.child.pid, 0);
      return true;
    } catch {
      return false;
    }
  }

  kill() {
    if (!this.child.pid) return;
    try {
      process.kill(-this.child.pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
}

class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    // The messages of the exceptions no script of the page caught.
    this.errors = [];
    this.waiting = [];  // { method, resolve }
    this.keyboard = {
      down: (key) => this.key("keyDown", key),
      up: (key) => this.key("keyUp", key),
      press: async (key) => {
        await this.key("keyDown", key);
        await this.key("keyUp", key);
      },
    };
    this.mouse = {
      // A press and a release: also the gesture that lets the page start its sound.
      click: async (x, y) => {
        for (const type of ["mousePressed", "mouseReleased"]) {
          await this.send("Input.dispatchMouseEvent",
                          { type, x, y, button: "left", clickCount: 1 });
        }
      },
    };
  }

  send(method, params) {
    return this.browser.send(method, params, this.sessionId);
  }

  receive(method, params) {
    if (method === "Runtime.exceptionThrown") {
      const details = params.exceptionDetails;
      this.errors.push(details.exception?.description ?? details.text);
    }
    const due = this.waiting.filter((w) => w.method === method);
    this.waiting = this.waiting.filter((w) => w.method !== method);
    for (const w of due) w.resolve(params);
  }

  // The next event of the kind, or an error after the time.
  next(method, timeout) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${method} within ${timeout} ms`)),
                               timeout);
      this.waiting.push({ method, resolve: (p) => { clearTimeout(timer); resolve(p); } });
    });
  }

  // Runs in every document the page loads from now on, before the document's own scripts.
  addInitScript(fn) {
    return this.send("Page.addScriptToEvaluateOnNewDocument", { source: `(${fn})();` });
  }

  async goto(url, timeout = 30000) {
    const loaded = this.next("Page.loadEventFired", timeout);
    const { errorText } = await this.send("Page.navigate", { url });
    if (errorText) {
      loaded.catch(() => {});
      throw new Error(`${url}: ${errorText}`);
    }
    await loaded;
  }

  // Calls fn(arg) in the page, waits for the promise it may return and gives back its value,
  // which must survive JSON, as arg must.
  async evaluate(fn, arg) {
    const { result, exceptionDetails } = await this.send("Runtime.evaluate", {
      expression: `(${fn})(${arg === undefined ? "" : JSON.stringify(arg)})`,
      awaitPromise: true,
      returnByValue: true,
    });
    if (exceptionDetails) {
      throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
    }
    return result.value;
  }

  async waitForFunction(fn, { timeout = 30000 } = {}) {
    const start = Date.now();
    while (!(await this.evaluate(fn))) {
      if (Date.now() - start > timeout) throw new Error(`not within ${timeout} ms: ${fn}`);
      await sleep(50);
    }
  }

  waitForTimeout(ms) {
    return sleep(ms);
  }

  key(type, key) {
    const k = keys[key];
    if (!k) throw new Error(`no key ${key} in tests/web/cdp.mjs`);
    // A key-down with text also types it, as a real one does.
    return this.send("Input.dispatchKeyEvent", {
      type: type === "keyDown" && !k.text ? "rawKeyDown" : type,
      key,
      code: k.code,
      windowsVirtualKeyCode: k.keyCode,
      ...(type === "keyDown" && k.text ? { text: k.text, unmodifiedText: k.text } : {}),
    });
  }

  async screenshot({ path }) {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    writeFileSync(path, Buffer.from(data, "base64"));
  }

  async close() {
    await this.browser.send("Target.closeTarget", { targetId: this.targetId });
    this.browser.pages.delete(this.sessionId);
  }
}
