#!/usr/bin/env node
// The WebAssembly build's command line under node: the same options as the desktop game's,
// headless (e.g. --no-wait --replay FILE --trace FILE). The module sees this machine's files
// under /host: relative paths are taken from the working directory, and an absolute path (also
// in --screenshot FRAME:FILE) is moved under /host. Exits with the game's code.
"use strict";
const fs = require("fs");
const path = require("path");

const here = __dirname;
const factory = require(path.join(here, "veldrane.js"));

const args = process.argv.slice(2).map((a) => a.replace(/^(\d+:)?\//, "$1/host/"));
factory({
  wasmBinary: fs.readFileSync(path.join(here, "veldrane.wasm")),
  print: (text) => process.stdout.write(text + "\n"),
  printErr: (text) => process.stderr.write(text + "\n"),
}).then((module) => {
  const fsys = module.FS;
  fsys.mkdir("/host");
  fsys.mount(fsys.filesystems.NODEFS, { root: "/" }, "/host");
  fsys.chdir("/host" + process.cwd());
  const code = module.callMain(args);
  process.exitCode = typeof code === "number" ? code : 1;
});
