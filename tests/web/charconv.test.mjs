// The web build's stand-in for the floating-point to_chars / from_chars (cmake/web/compat/
// charconv) against the desktop C++ library's own: the same table of numbers, built once
// with each, must print the same lines (shortest round-trip texts, the choice between fixed
// and exponent forms, strict parsing and its errors).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const source = join(here, "charconv_check.cpp");
const compat = join(here, "../../cmake/web/compat");

test("the web build's charconv stand-in prints what the desktop library prints", () => {
  const dir = mkdtempSync(join(tmpdir(), "bz-charconv-"));
  try {
    const native = join(dir, "native");
    execFileSync("c++", ["-std=c++20", "-O1", source, "-o", native]);
    const expected = execFileSync(native, { encoding: "utf8" });

    const env = { ...process.env, NODE_PATH: ["/usr/share/nodejs", process.env.NODE_PATH].filter(Boolean).join(":") };
    const web = join(dir, "web.js");
    execFileSync("em++", ["-std=c++20", "-O1", "-isystem", compat, source, "-sSINGLE_FILE", "-o", web], { env });
    const actual = execFileSync(process.execPath, [web], { encoding: "utf8" });

    assert.ok(expected.split("\n").length > 40, "the check printed too little");
    assert.equal(actual, expected);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
