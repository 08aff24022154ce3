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
import { existsSync, readFileSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const root = process.env.BUZZLINE_WEB_ROOT || fileURLToPath(new URL("../../build/web/", import.meta.url));
const chromiumPath = process.env.BUZZLINE_CHROMIUM || "/usr/bin/chromium";
const viewport = { width: 390, height: 844 };
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };

let server;
let base;
let browser;

function serve() {
  return new Promise((resolve) => {
    server = createServer((req, res) => {
      const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname));
      const file = join(root, path === "/" ? "index.html" : path);
      if (!file.startsWith(root) || !existsSync(file)) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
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
  page.problems = [];
  page.on("pageerror", (e) => page.problems.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") page.problems.push(m.text());
  });
  return { context, page };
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

const isYellow = ([r, g, b]) => r > 200 && g > 150 && b < 120;

before(async () => {
  assert.ok(existsSync(join(root, "buzzline.wasm")), `no web build in ${root}: run ./scripts/web --build-only`);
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
    await load(page);
    await tapControl(page, "PlayButton");
    await waitForState(page, (s) => s.gameState === "Started", "the level to start");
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
});
