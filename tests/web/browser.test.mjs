// The web build in a real browser: Debian's Chromium, headless, on a phone-sized touch screen
// (390 x 844 CSS pixels at a device pixel ratio of 3), WebGL 2 on SwiftShader.
//
//   node --test tests/web/        (after ./scripts/web --build-only; ./scripts/test runs both)
//
// The page is served from build/web by a small server inside this test, on a free port of
// 127.0.0.1. The game's state is read from the page (window.buzzline.state, the program's
// run summary with object positions and where its buttons are).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const builtRoot = process.env.BUZZLINE_WEB_ROOT || fileURLToPath(new URL("../../build/web/", import.meta.url));
let root = builtRoot;  // what the server serves (a test may serve a newer version)
const chromiumPath = process.env.BUZZLINE_CHROMIUM || "/usr/bin/chromium";
const viewport = { width: 390, height: 844 };
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
                ".webmanifest": "application/manifest+json", ".png": "image/png" };

let server;
let base;
let browser;
// While set, the server drops every connection, as a phone without a network would see it.
let offline = false;

// As scripts/web serves the build: the precompressed copy a browser takes (.br, else .gz),
// versioned files (?v=) kept for a year, the rest checked at every visit.
function serve() {
  return new Promise((resolve) => {
    server = createServer((req, res) => {
      if (offline) {
        req.socket.destroy();
        return;
      }
      const url = new URL(req.url, "http://x");
      const path = normalize(decodeURIComponent(url.pathname));
      let file = join(root, path === "/" ? "index.html" : path);
      if (!file.startsWith(root) || !existsSync(file)) {
        res.writeHead(404).end();
        return;
      }
      const headers = { "Content-Type": types[extname(file)] || "application/octet-stream", "Vary": "Accept-Encoding",
                        "Cache-Control": url.searchParams.has("v") ? "public, max-age=31536000, immutable" : "no-cache" };
      const accepted = (req.headers["accept-encoding"] || "").split(",").map((e) => e.trim().split(";")[0]);
      for (const [ext, coding] of [[".br", "br"], [".gz", "gzip"]]) {
        if (accepted.includes(coding) && existsSync(file + ext)) {
          file += ext;
          headers["Content-Encoding"] = coding;
          break;
        }
      }
      res.writeHead(200, headers);
      res.end(readFileSync(file));
    });
    server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}/`));
  });
}

// A fresh phone: its own storage, touch screen, high-DPI.
// deviceScaleFactor 1 draws a ninth of the pixels: for whole levels on software rendering.
async function newPhone(deviceScaleFactor = 3) {
  const context = await browser.newContext({ viewport, isMobile: true, hasTouch: true, deviceScaleFactor });
  const page = await context.newPage();
  watchConsole(page);
  return { context, page };
}

// Errors on the page count as problems; warnings are kept for the tests that look for them.
function watchConsole(page) {
  page.problems = [];
  page.warnings = [];
  page.on("pageerror", (e) => page.problems.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") page.problems.push(m.text());
    if (m.type() === "warning") page.warnings.push(m.text());
  });
}

// Screenshots for a person to look at, when BUZZLINE_WEB_SHOTS names a folder.
async function keepShot(page, name) {
  if (!process.env.BUZZLINE_WEB_SHOTS) return;
  await page.screenshot({ path: join(process.env.BUZZLINE_WEB_SHOTS, name + ".png") });
}

async function load(page, query = "") {
  await page.goto(base + query);
  await page.waitForFunction(() => window.buzzline && (window.buzzline.firstFrameMs !== null || window.buzzline.error),
                             null, { timeout: 30000 });
  const error = await page.evaluate(() => window.buzzline.error);
  assert.equal(error, null, "the page stopped: " + error);
  return page.evaluate(() => window.buzzline.firstFrameMs);
}

const state = (page, names = []) => page.evaluate((n) => window.buzzline.state(n), names);

// The page as when the phone locks or another tab comes up, and back.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
  document.dispatchEvent(new Event("visibilitychange"));
}, hidden);

const savedSettings = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("buzzline:/data/settings.json") || "{}"));

async function waitForState(page, predicate, what, timeoutMs = 30000, names = []) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await state(page, names);
    if (predicate(last)) return last;
    await page.waitForTimeout(100);
  }
  assert.fail(`timed out waiting for ${what}; last state: ${JSON.stringify(last)}`);
}

// The colour of a pixel of what the page shows, at CSS pixels (x, y).
async function pixelAt(page, x, y) {
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 }, scale: "css" });
  return page.evaluate(async (b64) => {
    const blob = await (await fetch("data:image/png;base64," + b64)).blob();
    const image = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext("2d");
    g.drawImage(image, 0, 0);
    return Array.from(g.getImageData(0, 0, 1, 1).data.slice(0, 3));
  }, png.toString("base64"));
}

// A finger drag through the browser's touch events (CDP), one move every `stepMs`.
async function drag(page, from, to, steps = 5, stepMs = 40) {
  const cdp = await page.context().newCDPSession(page);
  const point = (x, y) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(from.x, from.y) });
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(stepMs);
    const x = from.x + ((to.x - from.x) * i) / steps;
    const y = from.y + ((to.y - from.y) * i) / steps;
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(x, y) });
  }
  await page.waitForTimeout(stepMs);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

async function tapControl(page, name) {
  const s = await waitForState(page, (st) => st.controls[name] != null, `the control ${name}`, 10000, [name]);
  const [x, y] = s.controls[name];
  await page.touchscreen.tap(x, y);
  return [x, y];
}

// Loads the game and starts the level with a tap on PLAY.
async function startLevel(page) {
  await load(page);
  await tapControl(page, "PlayButton");
  return waitForState(page, (s) => s.gameState === "Started", "the level to start");
}

const isYellow = ([r, g, b]) => r > 200 && g > 150 && b < 120;

before(async () => {
  assert.ok(existsSync(join(root, "buzzline.wasm")), `no web build in ${root}: run ./scripts/web --build-only`);
  assert.ok(existsSync(join(root, "sw.js")), `the web build in ${root} is not finished: run ./scripts/web --build-only`);
  assert.ok(existsSync(chromiumPath), `no Chromium at ${chromiumPath}: run ./scripts/setup`);
  base = await serve();
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-sandbox", "--autoplay-policy=no-user-gesture-required"],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

describe("the web build on a phone", () => {
  test("loads and draws the menu at the device's pixels", async () => {
    const { context, page } = await newPhone();
    const firstFrameMs = await load(page);

    // The canvas's drawing buffer has the device's pixels, not CSS pixels.
    const canvas = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
    assert.deepEqual(canvas, [viewport.width * 3, viewport.height * 3]);

    // The first frame shows the menu: its panel is up, the PLAY button is drawn where the
    // game says it is, and the sky above is neither black nor the page's own background.
    const menu = await state(page, ["PlayButton"]);
    assert.equal(menu.gameState, "NotStarted");
    assert.equal(menu.visiblePanel, "Menu");
    const [px, py] = menu.controls.PlayButton;
    assert.ok(px > 0 && px < viewport.width && py > 0 && py < viewport.height, `PLAY at ${px}, ${py}`);
    assert.ok(isYellow(await pixelAt(page, px, py)), "the PLAY button is not drawn at its place");
    const sky = await pixelAt(page, viewport.width / 2, 20);
    assert.ok(sky.some((c) => c > 60) && !(sky[0] === 0x1b && sky[1] === 0x23 && sky[2] === 0x33), `sky ${sky}`);

    // Frames keep coming.
    const f0 = (await state(page)).frames;
    const t0 = Date.now();
    await page.waitForTimeout(2000);
    const f1 = (await state(page)).frames;
    const fps = ((f1 - f0) * 1000) / (Date.now() - t0);
    assert.ok(f1 > f0 + 2, `only ${f1 - f0} frames in 2 s`);

    assert.deepEqual(page.problems, []);
    console.log(`# first frame after ${Math.round(firstFrameMs)} ms; ${fps.toFixed(1)} frames/s on the menu at ` +
                `${canvas[0]} x ${canvas[1]} (SwiftShader)`);
    await context.close();
  });

  // At one device pixel per CSS pixel, for a frame rate at which a finger can steer.
  test("a tap on PLAY starts the level and a drag steers the runner", async () => {
    const { context, page } = await newPhone(1);
    await load(page, "?seed=1");
    // A tap on PLAY starts the countdown, then the level.
    await tapControl(page, "PlayButton");
    await waitForState(page, (s) => s.visiblePanel !== "Menu", "the menu to close after the tap", 10000);
    const started = await waitForState(page, (s) => s.gameState === "Started", "the level to start", 20000, ["Player"]);
    assert.equal(started.currentLevel, 1);

    // A drag to the left moves the runner to the left; one to the right brings it back
    // (quickly, before the runner reaches the first obstacle).
    const x0 = started.positions.Player[0];
    await drag(page, { x: 195, y: 600 }, { x: 185, y: 600 });
    const left = await state(page, ["Player"]);
    const xLeft = left.positions.Player[0];
    assert.ok(xLeft < x0 - 0.1, `the runner did not move left: ${x0} -> ${xLeft}`);
    await drag(page, { x: 195, y: 600 }, { x: 205, y: 600 });
    const right = await state(page, ["Player"]);
    const xRight = right.positions.Player[0];
    assert.equal(right.gameState, "Started", "the level ended during the drags");
    assert.ok(xRight > xLeft + 0.1, `the runner did not move right: ${xLeft} -> ${xRight}`);

    // The level start is in the analytics kept in the browser's storage.
    const analytics = await page.evaluate(() => localStorage.getItem("buzzline:/data/analytics.jsonl"));
    assert.ok(analytics && analytics.includes('"event":"start"'), `analytics: ${analytics}`);

    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test("a hidden page pauses the game, which waits for the player when the page is back", async () => {
    const { context, page } = await newPhone(1);
    await startLevel(page);
    await setHidden(page, true);
    const hidden = await state(page);
    await page.waitForTimeout(1000);
    const stillHidden = await state(page);
    assert.equal(stillHidden.time, hidden.time, "game time went on while the page was hidden");
    // Log the game time of each frame drawn from now on.
    await page.evaluate(() => {
      window.frameTimes = [];
      window.buzzline.onFrame = () => window.frameTimes.push(window.buzzline.state().time);
    });
    await setHidden(page, false);
    await page.waitForFunction(() => window.frameTimes.length >= 3, null, { timeout: 10000 });
    const times = await page.evaluate(() => window.frameTimes);
    // The first frame back is timed afresh (one nominal frame), not by the second spent away,
    // and the game waits on its pause panel as after any loss of the focus.
    assert.ok(times[0] - stillHidden.time < 0.05, `game time jumped by ${times[0] - stillHidden.time} s`);
    assert.equal(times[2], times[1], "game time went on after the page came back, before the player resumed");
    const back = await state(page);
    assert.equal(back.gameState, "Started");
    // A tap on resume plays on.
    await tapControl(page, "ResumeButton");
    await waitForState(page, (s) => s.time > back.time + 0.1, "game time to go on after resume", 10000);
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test("the built-in player wins a level, and a reload starts the next one with the coins kept", async () => {
    const { context, page } = await newPhone(1);
    // The browser's vibration call, recorded.
    await context.addInitScript(() => {
      window.vibrations = [];
      navigator.vibrate = (ms) => { window.vibrations.push(ms); return true; };
    });
    await load(page, "?autoplay=1&seed=1");
    const begin = await state(page);
    assert.equal(begin.currentLevel, 1);
    assert.equal(begin.coins, 0);

    // Whole level: the road, its gates, the arena's fight and the chest (about a minute of
    // play at software rendering's frame rate). The frame that ends it hides the page, which
    // stops the frames, so that the built-in player goes no further.
    await page.evaluate(() => {
      window.levelEnd = null;
      window.buzzline.onFrame = () => {
        if (window.levelEnd) return;
        const s = window.buzzline.state();
        if (s.gameState !== "GameFinished" && s.gameState !== "GameOver") return;
        window.levelEnd = s;
        Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
        document.dispatchEvent(new Event("visibilitychange"));
      };
    });
    const playStart = Date.now();
    await page.waitForFunction(() => window.levelEnd !== null, null, { timeout: 240000, polling: 250 });
    const won = await page.evaluate(() => window.levelEnd);
    const seconds = (Date.now() - playStart) / 1000;
    console.log(`# level won after ${seconds.toFixed(0)} s: ${((won.frames - begin.frames) / seconds).toFixed(1)} frames/s ` +
                `at 390 x 844 (SwiftShader), ${won.coins} coins`);
    assert.equal(won.gameState, "GameFinished", `the built-in player lost: ${JSON.stringify(won)}`);
    assert.equal(won.currentLevel, 2);
    assert.ok(won.coins > 0, `no coins for the win: ${JSON.stringify(won)}`);
    // The game vibrated through the browser (gates, cuts), as on a phone.
    assert.ok((await page.evaluate(() => window.vibrations.length)) > 0, "no vibration reached the browser");

    const saved = await savedSettings(page);
    assert.equal(saved.key_lvl, 2);
    assert.equal(saved.key_coins, won.coins);
    assert.ok(!(await page.evaluate(() => localStorage.getItem("buzzline:/data/settings.json.tmp"))),
              "a temporary settings file reached the storage");
    const analytics = await page.evaluate(() => localStorage.getItem("buzzline:/data/analytics.jsonl"));
    assert.ok(analytics.includes('"event":"complete","level":1'), `analytics: ${analytics}`);

    // A reload, now without the built-in player: level 2 waits on the menu, coins kept.
    await page.goto(base);
    await page.waitForFunction(() => window.buzzline && window.buzzline.firstFrameMs !== null, null, { timeout: 30000 });
    const next = await state(page);
    assert.equal(next.gameState, "NotStarted");
    assert.equal(next.currentLevel, 2);
    assert.equal(next.coins, saved.key_coins);
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test("the saved level and coins survive a reload", async () => {
    const { context, page } = await newPhone();
    await load(page);
    // What a won level leaves behind: the next level and the coins, as the game saves them.
    await page.evaluate(() => localStorage.setItem("buzzline:/data/settings.json", '{"key_coins": 250, "key_lvl": 3}'));
    await page.reload();
    await page.waitForFunction(() => window.buzzline && window.buzzline.firstFrameMs !== null);
    const s = await state(page);
    assert.equal(s.currentLevel, 3);
    assert.equal(s.coins, 250);
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test("a corrupt settings file is kept aside and the game starts afresh", async () => {
    const { context, page } = await newPhone();
    await load(page);
    await page.evaluate(() => localStorage.setItem("buzzline:/data/settings.json", '{"key_lvl": 3'));
    await page.reload();
    await page.waitForFunction(() => window.buzzline && window.buzzline.firstFrameMs !== null);
    const s = await state(page);
    assert.equal(s.currentLevel, 1);
    const kept = await page.evaluate(() => localStorage.getItem("buzzline:/data/settings.json.corrupt-1"));
    assert.equal(kept, '{"key_lvl": 3');
    await context.close();
  });

  // Fills the page's storage up, with other entries of this site and, when asked, a stale
  // one of the game's own (an older build's temporary file).
  const fillStorage = (page, withStaleEntry) => page.evaluate((stale) => {
    if (stale) localStorage.setItem("buzzline:/data/settings.json.tmp-old", "x".repeat(64 * 1024));
    let i = 0;
    for (let size = 1 << 20; size >= 8; ) {
      try {
        localStorage.setItem("elsewhere:" + i++, "y".repeat(size));
      } catch (e) {
        size /= 2;
      }
    }
  }, withStaleEntry);

  // A change of a setting is saved at once: the sound switch on the settings panel.
  async function flipSound(page) {
    await tapControl(page, "SettingsButton");
    await tapControl(page, "SoundRow");
  }

  for (const { what, stale, saved } of [
    { what: "the game frees its own stale entry and saves", stale: true, saved: true },
    { what: "with nothing of its own to free, the player is told and nothing counts as saved", stale: false, saved: false },
  ]) {
    test(`a full storage: ${what}`, async () => {
      const { context, page } = await newPhone(1);
      await load(page);
      const before = await savedSettings(page);
      await fillStorage(page, stale);
      await flipSound(page);
      await page.waitForTimeout(500);
      const after = await savedSettings(page);
      const banner = "Canvas/SaveNotice/Banner";
      const notice = (await state(page, [banner])).positions[banner] !== null;  // found only while shown
      if (saved) {
        assert.equal(after.key_sound, 0, `the change was not saved: ${JSON.stringify(after)}`);
        assert.equal(notice, false, "a notice though the save went through");
        assert.equal(await page.evaluate(() => localStorage.getItem("buzzline:/data/settings.json.tmp-old")), null,
                     "the stale entry is still there");
      } else {
        assert.deepEqual(after, before, "the storage changed though it was full");
        assert.equal(notice, true, "no notice that progress is not saved");
        await keepShot(page, "storage-notice");
        // The program was told that its save did not happen.
        assert.ok(page.warnings.some((w) => w.includes("settings not saved")), `warnings: ${page.warnings}`);
        // The page adds no notice of its own: the game's says it (the page's is for a storage
        // switched off).
        assert.equal(await page.isVisible("#storage-notice"), false);
        // Room again: the page's retry stores the change; the game's next save goes through
        // and its notice goes.
        await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("elsewhere:"))
                                                           .forEach((k) => localStorage.removeItem(k)));
        await page.waitForFunction(() => window.buzzline.storageTrouble === false, null, { timeout: 10000 });
        assert.equal((await savedSettings(page)).key_sound, 0);
        await tapControl(page, "SoundRow");
        await waitForState(page, (st) => st.positions[banner] === null, "the game's notice to go", 10000, [banner]);
        assert.equal((await savedSettings(page)).key_sound, 1);
      }
      // Entries of other sites' pages are never the game's to free.
      assert.ok((await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("elsewhere:")).length)) > 0 || !saved);
      assert.deepEqual(page.problems, []);
      await context.close();
    });
  }

  test("no storage at all: the player is told at once", async () => {
    const { context, page } = await newPhone(1);
    await context.addInitScript(() => {
      Object.defineProperty(window, "localStorage", { get() { throw new DOMException("denied", "SecurityError"); } });
    });
    await load(page);
    assert.equal(await page.isVisible("#storage-notice"), true);
    await keepShot(page, "storage-missing");
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test("only the settings and the analytics go to the key/value storage; the glyph cache is kept as bytes", async () => {
    const { context, page } = await newPhone(1);
    await startLevel(page);
    const keys = await page.evaluate(() => Object.keys(localStorage).sort());
    const ours = keys.filter((k) => k.startsWith("buzzline:"));
    assert.ok(ours.includes("buzzline:/data/analytics.jsonl"), `keys: ${ours}`);
    assert.deepEqual(ours.filter((k) => !/^buzzline:\/data\/(settings\.json|analytics\.jsonl)$/.test(k)), []);
    const glyphs = () => page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open("buzzline", 1);
      open.onsuccess = () => {
        const all = {};
        const cursor = open.result.transaction("files").objectStore("files").openCursor();
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) return resolve(all);
          all[c.key] = c.value.byteLength;
          c.continue();
        };
      };
    }));
    const stored = await glyphs();
    const names = Object.keys(stored);
    assert.ok(names.length > 0 && names.every((n) => /^glyphs-.*\.bin$/.test(n)), `stored: ${JSON.stringify(stored)}`);
    const onDisk = await page.evaluate((n) => n.map((name) => FS.stat("/data/" + name).size), names);
    assert.deepEqual(names.map((n) => stored[n]), onDisk);
    // At the next start the cache is back whole.
    await page.reload();
    await page.waitForFunction(() => window.buzzline && window.buzzline.firstFrameMs !== null);
    assert.deepEqual(await page.evaluate((n) => n.map((name) => FS.stat("/data/" + name).size), names), onDisk);
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  test("two tabs: only one plays, the other says so and can take over", async () => {
    const context = await browser.newContext({ viewport, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
    const first = await context.newPage();
    watchConsole(first);
    await load(first);
    const second = await context.newPage();
    watchConsole(second);
    await second.goto(base);
    await second.waitForSelector("#elsewhere", { state: "visible", timeout: 30000 });
    assert.equal(await second.evaluate(() => window.buzzline.frames), 0, "the second tab plays too");
    const framesGo = async (page) => {
      const f0 = (await state(page)).frames;
      await page.waitForTimeout(600);
      return (await state(page)).frames > f0;
    };
    assert.ok(await framesGo(first), "the first tab stopped");

    // The second takes over: it plays, the first stops and says so.
    await second.tap("#play-here");
    await second.waitForFunction(() => window.buzzline.firstFrameMs !== null, null, { timeout: 30000 });
    await first.waitForSelector("#elsewhere", { state: "visible", timeout: 10000 });
    assert.equal(await framesGo(first), false, "the first tab plays on after the take-over");
    assert.ok(await framesGo(second), "the second tab does not play");
    // What the first writes from now on is not stored over the second's progress.
    await second.evaluate(() => localStorage.setItem("buzzline:/data/settings.json", '{"key_lvl": 4}'));
    await first.evaluate(() => FS.writeFile("/data/settings.json.tmp-x", '{"key_lvl": 1}'));
    await first.evaluate(() => { try { FS.rename("/data/settings.json.tmp-x", "/data/settings.json"); } catch (e) {} });
    assert.equal((await savedSettings(second)).key_lvl, 4);

    // And back: the first takes over again, from what the second saved.
    await first.tap("#play-here");
    await first.waitForFunction(() => window.buzzline && window.buzzline.firstFrameMs !== null, null, { timeout: 30000 });
    await second.waitForSelector("#elsewhere", { state: "visible", timeout: 10000 });
    assert.equal((await state(first)).currentLevel, 4);
    await keepShot(second, "other-tab");  // last: a screenshot brings its tab to the front
    assert.deepEqual(first.problems, []);
    assert.deepEqual(second.problems, []);
    await context.close();
  });

  for (const how of ["stalled", "frozen"]) {
    test(`a page ${how} for over a second without a hide comes back paused`, async () => {
      const { context, page } = await newPhone(1);
      await startLevel(page);
      const before = await state(page);
      if (how === "stalled") {
        await page.evaluate(() => {
          const t = performance.now();
          while (performance.now() - t < 1500) {}
        });
      } else {
        // What the browser sends around a freeze of a page it keeps shown (headless Chromium
        // freezes only hidden pages, so the events are sent by hand, the time away is real).
        await page.evaluate(() => document.dispatchEvent(new Event("freeze")));
        await page.waitForTimeout(1500);
        await page.evaluate(() => document.dispatchEvent(new Event("resume")));
      }
      // The pause panel is up and game time stands still; it went on by one frame at most.
      await waitForState(page, (s) => s.controls.ResumeButton != null, "the pause panel", 10000, ["ResumeButton"]);
      const paused = await state(page);
      await page.waitForTimeout(500);
      const later = await state(page);
      assert.equal(later.time, paused.time, "game time goes on after the stall");
      assert.ok(paused.time - before.time < 1.0, `game time jumped by ${paused.time - before.time} s`);
      assert.deepEqual(page.problems, []);
      await context.close();
    });
  }

  // What a phone fetches: the page, the program, its data, the manifest, icons and worker.
  const served = ["index.html", "buzzline.js", "buzzline.wasm", "buzzline.data", "manifest.webmanifest",
                  "icon-192.png", "icon-512.png", "sw.js"];
  const MB = 1e6;

  test("every served file has its brotli and gzip copy, and all of them together stay within 1.8 MB", () => {
    const missing = served.flatMap((f) => [".br", ".gz"].map((e) => f + e)).filter((f) => !existsSync(join(root, f)));
    assert.deepEqual(missing, []);
    const sizes = Object.fromEntries(served.map((f) => [f, [statSync(join(root, f)).size, statSync(join(root, f + ".br")).size]]));
    const total = served.reduce((sum, f) => sum + sizes[f][1], 0);
    console.log("# served (bytes, then brotli): " + served.map((f) => `${f} ${sizes[f][0]} / ${sizes[f][1]}`).join(", ") +
                `; all ${(total / MB).toFixed(3)} MB`);
    assert.ok(total <= 1.8 * MB, `${total} bytes`);
  });

  test("the fonts are cut down to the game's letters, not two whole DejaVu files (1.47 MB)", async () => {
    const { context, page } = await newPhone(1);
    await load(page);
    const sizes = await page.evaluate(() => ["DejaVuSans", "DejaVuSans-Bold"].map(
      (name) => FS.stat(`/usr/share/fonts/truetype/dejavu/${name}.ttf`).size));
    console.log(`# fonts in the data: ${sizes.join(" and ")} bytes`);
    for (const size of sizes) assert.ok(size > 0 && size < 64 * 1024, `a font of ${size} bytes`);
    await context.close();
  });

  test("at 10 Mbit/s and 40 ms the first frame comes within 2.5 s, behind a loading screen with real progress", async () => {
    const { context, page } = await newPhone(1);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    await cdp.send("Network.emulateNetworkConditions",
                   { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
    const responses = new Map();
    let bytes = 0;
    let bytesAtFirstFrame = null;
    cdp.on("Network.responseReceived", (e) => responses.set(e.requestId, e.response));
    cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
    // The loading bar as the player sees it, sampled while the files arrive.
    await context.addInitScript(() => {
      window.barSamples = [];
      const sample = () => {
        const bar = document.getElementById("bar");
        if (bar) window.barSamples.push(parseFloat(bar.style.width) || 0);
        if (!window.buzzline || window.buzzline.firstFrameMs === null) setTimeout(sample, 50);
      };
      setTimeout(sample, 0);
    });
    await page.goto(base);
    await page.waitForFunction(() => window.buzzline && window.buzzline.loaded > window.buzzline.total / 3, null,
                               { timeout: 30000, polling: 20 });
    assert.equal(await page.isVisible("#loading"), true, "no loading screen while the files arrive");
    await keepShot(page, "loading-screen");
    await page.waitForFunction(() => window.buzzline.firstFrameAt !== null || window.buzzline.error, null, { timeout: 30000, polling: 20 });
    bytesAtFirstFrame = bytes;
    const at = await page.evaluate(() => ({ ms: window.buzzline.firstFrameAt, error: window.buzzline.error, samples: window.barSamples }));
    assert.equal(at.error, null);
    const encodings = [...responses.values()].filter((r) => /buzzline\.(js|wasm|data)/.test(r.url))
                                              .map((r) => r.headers["content-encoding"] || r.headers["Content-Encoding"]);
    console.log(`# throttled (10 Mbit/s, 40 ms): first frame at ${Math.round(at.ms)} ms after ${(bytesAtFirstFrame / MB).toFixed(3)} MB; ` +
                `bar samples ${at.samples.length}`);
    assert.deepEqual(encodings, ["br", "br", "br"]);
    assert.ok(bytesAtFirstFrame <= 1.2 * MB, `${bytesAtFirstFrame} bytes before the first frame`);
    assert.ok(at.ms <= 2500, `first frame after ${at.ms} ms`);
    // Real progress: the bar moved through values between empty and full.
    const between = new Set(at.samples.filter((w) => w > 0 && w < 100).map((w) => Math.round(w)));
    assert.ok(between.size >= 3, `the bar only showed ${[...new Set(at.samples)]}`);
    assert.equal(await page.isVisible("#loading"), false, "the loading screen stays over the game");
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  // The size of a PNG file, from its header.
  const pngSize = (file) => {
    const b = readFileSync(file);
    return [b.readUInt32BE(16), b.readUInt32BE(20)];
  };

  test("installable: a manifest with the game's icons at 192 and 512 pixels", async () => {
    const manifest = JSON.parse(readFileSync(join(root, "manifest.webmanifest"), "utf8"));
    assert.equal(manifest.name, "Buzzline");
    assert.ok(["standalone", "fullscreen"].includes(manifest.display));
    const icons = manifest.icons.map((i) => [i.sizes, pngSize(join(root, i.src)).join("x")]);
    assert.deepEqual(icons, [["192x192", "192x192"], ["512x512", "512x512"]]);
    const { context, page } = await newPhone(1);
    await load(page);
    assert.equal(await page.evaluate(() => document.querySelector("link[rel=manifest]").href), base + "manifest.webmanifest");
    await context.close();
  });

  // A copy of the build as its next version would be: another version written into the page
  // and the worker (their compressed copies go, so the copies served are these).
  function nextVersion() {
    const dir = mkdtempSync(join(tmpdir(), "buzzline-web-"));
    cpSync(builtRoot, dir, { recursive: true });
    const page = readFileSync(join(dir, "index.html"), "utf8");
    const old = JSON.parse(page.match(/\/\*build\*\/(.*?)\/\*end\*\//)[1]).version;
    for (const name of ["index.html", "sw.js"]) {
      writeFileSync(join(dir, name), readFileSync(join(dir, name), "utf8").replaceAll(old, "next" + old.slice(4)));
      for (const ext of [".br", ".gz"]) unlinkSync(join(dir, name + ext));
    }
    return { dir, version: "next" + old.slice(4) };
  }

  test("offline: a reload without a network plays, and an update replaces the old cache", async () => {
    const { context, page } = await newPhone(1);
    await load(page);
    // The worker takes the page over once it has kept the files.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
    const cached = () => page.evaluate(() => caches.keys());
    const first = await cached();
    assert.equal(first.length, 1, `caches: ${first}`);
    const playsOffline = async (shot) => {
      offline = true;
      try {
        await page.reload();
        await page.waitForFunction(() => window.buzzline && (window.buzzline.firstFrameMs !== null || window.buzzline.error),
                                   null, { timeout: 30000 });
        assert.equal(await page.evaluate(() => window.buzzline.error), null);
        const f0 = (await state(page)).frames;
        await tapControl(page, "PlayButton");
        await waitForState(page, (s) => s.gameState === "Started" && s.frames > f0 + 10, "the level to start offline");
        if (shot) await keepShot(page, shot);
      } finally {
        offline = false;
      }
    };
    await playsOffline("installed-app-offline");

    // The next version: the page, found online, brings its worker, which drops the old cache.
    const next = nextVersion();
    root = next.dir;
    try {
      await page.reload();
      await page.waitForFunction(() => window.buzzline && window.buzzline.firstFrameMs !== null, null, { timeout: 30000 });
      const end = Date.now() + 20000;
      let names = await cached();
      while (Date.now() < end && !(names.length === 1 && names[0] === "buzzline-" + next.version)) {
        await page.waitForTimeout(200);
        names = await cached();
      }
      assert.deepEqual(names, ["buzzline-" + next.version]);
      await playsOffline(null);
      assert.equal(await page.evaluate(() => build.version), next.version);
    } finally {
      root = builtRoot;
      rmSync(next.dir, { recursive: true, force: true });
    }
    assert.deepEqual(page.problems.filter((p) => !/ERR_INTERNET_DISCONNECTED|ERR_EMPTY_RESPONSE|ERR_CONNECTION/.test(p)), []);
    await context.close();
  });

  // The same seeded level with the built-in player at device pixel ratios 1, 3 and 1 again,
  // one after the other (two pages drawing at once share the browser's one GPU thread, which
  // would tie their frame rates together); ratio 1's rate is the mean of its two runs.
  async function levelFrameRate(ratio) {
    const { context, page } = await newPhone(ratio);
    await load(page, "?autoplay=1&seed=1");
    await waitForState(page, (s) => s.gameState === "Started", "the level to start");
    await page.waitForTimeout(3000);  // the 3D picture settles at its size
    const before = await state(page);
    const t0 = Date.now();
    await page.waitForTimeout(6000);
    const after = await state(page);
    const fps = (after.frames - before.frames) / ((Date.now() - t0) / 1000);
    const canvas = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
    assert.equal(after.gameState, "Started", "the level ended while it was measured");
    assert.deepEqual(page.problems, []);
    await context.close();
    return { fps, scale: after.renderScale, canvas };
  }

  test("at a device pixel ratio of 3 the 3D picture is drawn smaller, the interface at every pixel", async () => {
    const one = await levelFrameRate(1);
    const three = await levelFrameRate(3);
    const oneAgain = await levelFrameRate(1);
    const fps1 = (one.fps + oneAgain.fps) / 2;
    console.log(`# level frames/s: ratio 1 ${one.fps.toFixed(1)} and ${oneAgain.fps.toFixed(1)} (3D scale ${one.scale}), ` +
                `ratio 3 ${three.fps.toFixed(1)} (3D scale ${three.scale.toFixed(2)}, canvas ${three.canvas.join(" x ")}); ` +
                `${(three.fps / fps1).toFixed(2)}x`);
    // The canvas keeps the device's pixels (the interface is drawn at them); only the 3D
    // picture is drawn smaller, and never on a phone of one pixel per CSS pixel.
    assert.deepEqual(three.canvas, [viewport.width * 3, viewport.height * 3]);
    assert.equal(one.scale, 1);
    assert.ok(three.scale < 1, `the 3D picture kept its full size at ratio 3: ${three.scale}`);
    // The frame rates are printed above as a figure to read, not held to a bound: the same
    // build measured 0.82x and 0.79x on two runs of one idle machine, so a bound fails by chance.
  });
});
