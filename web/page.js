// The page around the game's module: loads the module, the synthesizer and its soundfont,
// waits for a click or a key (browsers start sound only after one), then starts the game and
// the sound together. The game's module runs the frames; this script scales the canvas, feeds
// the Web Audio callback from the module's mixer and plays the sequencer's messages on
// FluidSynth (js-synthesizer).
//
// Query options (for testing and for recording a bug): seed=N, frames=N (stop after N frames),
// nowait=1 (no pacing), format=555, pacing=frames (frames from animation frames only, which a
// 60 Hz display holds to 30 a second; the default runs them from timers at the desktop's 38.5).
"use strict";

(() => {
  const SampleRate = 44100;
  const BlockFrames = 1024;
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("canvas");
  const overlay = document.getElementById("overlay");
  const message = document.getElementById("message");

  // What tests and curious players can read: window.veldrane.
  const page = {
    state: "loading",
    // Milliseconds since navigation: ready (waiting for the gesture), audio (sound started),
    // started (the game object is made), constructed, firstFrame (the title presented),
    // soundfont (the music can play).
    timings: {},
    frames: 0,
    module: null,
    audio: null,
    analyser: null,
    status() {
      if (!page.module) return null;
      const at = page.module._WebStatus() >> 2;
      const s = page.module.HEAP32.subarray(at, at + 8);
      return { frames: s[0], scene: s[1], frameCount: s[2], score: s[3], hp: s[4], px: s[5],
               py: s[6], player: s[7] };
    },
    // The root mean square of the last block that went to the speakers.
    audioLevel() {
      if (!page.analyser) return 0;
      const data = new Float32Array(page.analyser.fftSize);
      page.analyser.getFloatTimeDomainData(data);
      let sum = 0;
      for (const v of data) sum += v * v;
      return Math.sqrt(sum / data.length);
    },
  };
  window.veldrane = page;

  function fit() {
    const w = canvas.width;
    const h = canvas.height;
    let k = Math.floor(Math.min(innerWidth / w, innerHeight / h));
    if (k < 1) k = Math.min(innerWidth / w, innerHeight / h);
    canvas.style.width = `${w * k}px`;
    canvas.style.height = `${h * k}px`;
  }
  addEventListener("resize", fit);
  fit();
  let fitted = "";
  // The full-screen settings present a 640x480 logical screen; the window the 320x240 canvas.
  function onPresent(w, h) {
    if (fitted === `${w}x${h}`) return;
    fitted = `${w}x${h}`;
    fit();
  }

  function say(text) {
    message.textContent = text;
    overlay.hidden = false;
  }

  // The sequencer's messages as the desktop's FluidSynth output takes them.
  function synthBridge(synth) {
    let left = new Float32Array(BlockFrames);
    let right = new Float32Array(BlockFrames);
    return {
      loaded: false,
      shortMessage(m) {
        const status = m & 0xff;
        const ch = status & 0x0f;
        const d1 = (m >> 8) & 0x7f;
        const d2 = (m >> 16) & 0x7f;
        switch (status & 0xf0) {
          case 0x80: synth.midiNoteOff(ch, d1); break;
          case 0x90: if (d2 === 0) synth.midiNoteOff(ch, d1); else synth.midiNoteOn(ch, d1, d2); break;
          case 0xa0: synth.midiKeyPressure(ch, d1, d2); break;
          case 0xb0: synth.midiControl(ch, d1, d2); break;
          case 0xc0: synth.midiProgramChange(ch, d1); break;
          case 0xd0: synth.midiChannelPressure(ch, d1); break;
          case 0xe0: synth.midiPitchBend(ch, d1 | (d2 << 7)); break;
          default: break;
        }
      },
      sysex(bytes) { synth.midiSysEx(bytes); },
      reset() {
        for (let ch = 0; ch < 16; ++ch) synth.midiControl(ch, 64, 0);
        synth.midiAllNotesOff();
      },
      render(out, frames) {
        if (left.length < frames) {
          left = new Float32Array(frames);
          right = new Float32Array(frames);
        }
        const l = left.subarray(0, frames);
        const r = right.subarray(0, frames);
        synth.render([l, r]);
        const heap = page.module.HEAPF32;
        let at = out >> 2;
        for (let i = 0; i < frames; ++i) {
          heap[at++] = l[i];
          heap[at++] = r[i];
        }
      },
    };
  }

  async function openSynth(soundfont) {
    if (typeof JSSynth === "undefined") return null;
    await JSSynth.waitForReady();
    const synth = new JSSynth.Synthesizer();
    // FluidSynth's own default gain, as on the desktop.
    synth.init(SampleRate, { initialGain: 0.2 });
    const bridge = synthBridge(synth);
    // The song waits until the soundfont is in, as on the desktop.
    soundfont.then((bytes) => (bytes ? synth.loadSFont(bytes) : Promise.reject()))
      .then(() => { bridge.loaded = true; page.timings.soundfont = performance.now(); })
      .catch(() => console.warn("veldrane: no soundfont, no music"));
    return bridge;
  }

  function startAudio(module) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    const audio = new Context({ sampleRate: SampleRate, latencyHint: "interactive" });
    const processor = audio.createScriptProcessor(BlockFrames, 0, 2);
    const analyser = audio.createAnalyser();
    analyser.fftSize = 2048;
    processor.onaudioprocess = (event) => {
      const out = event.outputBuffer;
      const l = out.getChannelData(0);
      const r = out.getChannelData(1);
      const ptr = module._WebAudioMix(out.length);
      if (!ptr) {
        l.fill(0);
        r.fill(0);
        return;
      }
      const heap = module.HEAPF32;
      let at = ptr >> 2;
      for (let i = 0; i < out.length; ++i) {
        l[i] = heap[at++];
        r[i] = heap[at++];
      }
    };
    processor.connect(analyser);
    analyser.connect(audio.destination);
    audio.resume();
    page.audio = audio;
    page.analyser = analyser;
  }

  function onGameEvent(kind, value) {
    if (kind === "frame") {
      page.frames = value + 1;
      if (value === 0) page.timings.firstFrame = performance.now();
      return;
    }
    fit();
    if (kind === "stop") {
      page.state = "stopped";
    } else if (kind === "quit") {
      page.state = "ended";
      if (page.audio) page.audio.close();
      // The game keeps its menus' state for the whole run: a new game is a new page.
      say("The game has ended. Click or press a key to play again.");
      waitForGesture(() => location.reload());
    }
  }

  function waitForGesture(then) {
    const go = (event) => {
      removeEventListener("keydown", go, true);
      removeEventListener("pointerdown", go, true);
      event.preventDefault();
      then();
    };
    addEventListener("keydown", go, true);
    addEventListener("pointerdown", go, true);
  }

  async function load() {
    const soundfont = fetch("soundfont.sf2")
      .then((r) => (r.ok ? r.arrayBuffer() : null))
      .catch(() => null);
    const synth = openSynth(soundfont).catch((e) => {
      console.warn("veldrane: no synthesizer, no music", e);
      return null;
    });
    const module = await VeldraneModule({
      canvas,
      onGameEvent,
      onPresent,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
    });
    page.module = module;
    const bridge = await synth;
    if (bridge) module.veldraneSynth = bridge;
    page.timings.ready = performance.now();
    page.state = "ready";
    say("Click or press a key to play");
    waitForGesture(() => {
      overlay.hidden = true;
      canvas.focus();
      // Sound and frames start together, inside the gesture.
      startAudio(module);
      page.timings.audio = performance.now();
      const seed = params.has("seed") ? Number(params.get("seed")) : -1;
      const frames = params.has("frames") ? Number(params.get("frames")) : -1;
      page.timings.started = performance.now();
      page.state = "running";
      module._WebStart(seed, frames, params.get("nowait") === "1" ? 1 : 0,
                       params.get("format") === "555" ? 1 : 0,
                       params.get("pacing") === "frames" ? 0 : 1);
      page.timings.constructed = performance.now();
    });
  }

  load().catch((e) => {
    page.state = "failed";
    say(`The game could not start here: ${e}`);
    console.error(e);
  });
})();
