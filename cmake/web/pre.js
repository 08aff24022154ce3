// Runs inside the program's module before main: keeps the player's files of the data folder
// (/data) in the browser, so that they survive a reload.
//
// Where each file goes:
//  - settings.json (with the copies of a corrupt one kept aside, settings.json.corrupt-<n>) and
//    analytics.jsonl, small text, go to the key/value storage (localStorage), one entry each
//    under "buzzline:/data/<name>";
//  - the glyph cache (glyphs-<font>.bin) is binary and goes to IndexedDB, which keeps bytes;
//  - nothing else is kept: temporary files of a save and the cache's .part-<n> stay in memory.
// A file is stored whole when it is renamed into /data (the settings' atomic save, the glyph
// cache) or closed after writing (the analytics' append). Before main, the stored files are
// written back into /data.
//
// A save the storage refuses (full, switched off, or the game taken over by another tab) is
// not a save: the settings' rename fails with "no space", so the program reports it as not
// saved. On a full storage the page first frees its own stale entries (entries of files it no
// longer keeps, then the older half of the analytics) and tries again; when that fails too, the
// page is told (Module.onStorageTrouble; the game shows its own notice of the failed save), and the write is tried
// again every few seconds until it succeeds or a newer save replaces it. Without any storage
// (switched off) the page shows a notice of its own.
var bzStorage = (function () {
  var dir = "/data";
  var prefix = "buzzline:";
  var database = "buzzline";
  var binaryStore = "files";
  // Analytics is a log: past this size its oldest lines go, so it never fills the storage.
  var maxAnalyticsBytes = 256 * 1024;
  var retrySeconds = 3;
  var ENOSPC = 51;  // the file system's "no space left" error number
  var blocked = false;  // this page no longer holds the game: it stores nothing
  var waiting = {};  // key -> text not stored yet
  var retryTimer = null;
  var warned = {};

  function store() {
    try {
      return window.localStorage || null;
    } catch (e) {
      return null;  // storage switched off (private mode, a sandboxed frame)
    }
  }

  function warnOnce(what, text) {
    if (warned[what]) return;
    warned[what] = true;
    console.warn("buzzline: " + text);
  }

  // The file's name when path is a file directly in /data, else null.
  function nameOf(path) {
    if (typeof path != "string") return null;
    path = PATH.normalize(path);
    if (path.indexOf(dir + "/") != 0) return null;
    var name = path.substr(dir.length + 1);
    return name.length > 0 && name.indexOf("/") < 0 && name[0] != "." ? name : null;
  }
  function isText(name) {
    return name == "settings.json" || name == "analytics.jsonl" || /^settings\.json\.corrupt-\d+$/.test(name);
  }
  function isBinary(name) {
    return /^glyphs-[A-Za-z0-9_-]+\.bin$/.test(name);
  }
  function keyOf(name) {
    return prefix + dir + "/" + name;
  }
  var analyticsKey = prefix + dir + "/analytics.jsonl";

  // The newest lines of a log that fit in maxBytes characters.
  function trimLog(text, maxBytes) {
    if (text.length <= maxBytes) return text;
    var cut = text.indexOf("\n", text.length - maxBytes);
    return cut < 0 ? "" : text.substr(cut + 1);
  }

  // Frees this game's entries that are not needed, keeping `keep`: entries of files it no
  // longer keeps as text (an older build's glyph cache, temporary files), then the older half
  // of the analytics. True when anything was freed.
  function freeStale(s, keep) {
    var freed = false;
    var keys = [];
    for (var i = 0; i < s.length; ++i) keys.push(s.key(i));
    keys.forEach(function (key) {
      if (!key || key.indexOf(prefix) != 0 || key == keep) return;
      var name = nameOf(key.substr(prefix.length));
      if (name && isText(name)) return;
      s.removeItem(key);
      freed = true;
    });
    if (keep != analyticsKey) {
      var log = s.getItem(analyticsKey);
      if (log) {
        var half = trimLog(log, Math.floor(log.length / 2));
        s.removeItem(analyticsKey);
        try {
          if (half) s.setItem(analyticsKey, half);
        } catch (e) {}
        freed = true;
      }
    }
    return freed;
  }

  // Stores text under key; a full storage is made room in once. True when stored.
  function put(key, text) {
    var s = store();
    if (!s || blocked) return false;
    try {
      s.setItem(key, text);
      return true;
    } catch (e) {}
    if (!freeStale(s, key)) return false;
    try {
      s.setItem(key, text);
      return true;
    } catch (e) {
      return false;
    }
  }

  // trouble: a save is waiting for the storage; missing: there is no storage at all (the
  // game's own notice tells of a refused save; only a storage that is switched off needs the
  // page to say more).
  function tell(trouble, missing) {
    if (Module["onStorageTrouble"]) Module["onStorageTrouble"](trouble, !!missing);
  }

  function retry() {
    retryTimer = null;
    Object.keys(waiting).forEach(function (key) {
      if (put(key, waiting[key])) delete waiting[key];
    });
    if (Object.keys(waiting).length == 0) {
      tell(false);
    } else if (!blocked) {
      retryTimer = setTimeout(retry, retrySeconds * 1000);
    }
  }

  function refused(key, text) {
    waiting[key] = text;
    if (blocked) return;
    tell(true);
    if (retryTimer === null) retryTimer = setTimeout(retry, retrySeconds * 1000);
  }

  function stored(key) {
    if (!(key in waiting)) return;
    delete waiting[key];
    if (Object.keys(waiting).length == 0) tell(false);
  }

  function forget(name) {
    var s = store();
    if (s && !blocked) s.removeItem(keyOf(name));
  }

  // --- the binary store (IndexedDB), for the glyph cache ------------------------------------
  function openDatabase(done) {
    try {
      var request = indexedDB.open(database, 1);
      request.onupgradeneeded = function () {
        request.result.createObjectStore(binaryStore);
      };
      request.onsuccess = function () {
        done(request.result);
      };
      request.onerror = request.onblocked = function () {
        done(null);
      };
    } catch (e) {
      done(null);  // no IndexedDB: the cache is made afresh at each start
    }
  }

  function putBinary(name, bytes) {
    if (blocked) return;
    openDatabase(function (db) {
      if (!db) return;
      try {
        var tx = db.transaction(binaryStore, "readwrite");
        tx.objectStore(binaryStore).put(bytes, name);
        tx.oncomplete = tx.onerror = tx.onabort = function () {
          db.close();
        };
      } catch (e) {
        db.close();
      }
    });
  }

  // Writes the stored glyph caches into /data; `done` runs when they are there (or none are).
  function restoreBinary(done) {
    var finished = false;
    function finish(db) {
      if (finished) return;
      finished = true;
      if (db) db.close();
      done();
    }
    // A store that never answers must not keep the game from starting.
    setTimeout(finish, 2000);
    openDatabase(function (db) {
      if (!db) return finish(null);
      try {
        var os = db.transaction(binaryStore, "readonly").objectStore(binaryStore);
        var cursor = os.openCursor();
        cursor.onsuccess = function () {
          var c = cursor.result;
          if (!c) return finish(db);
          if (!finished && isBinary(String(c.key)) && c.value instanceof Uint8Array) {
            FS.writeFile(dir + "/" + c.key, c.value);
          }
          c.continue();
        };
        cursor.onerror = function () {
          finish(db);
        };
      } catch (e) {
        finish(db);
      }
    });
  }

  // --- at start and at every write ---------------------------------------------------------
  function restore() {
    try {
      FS.mkdir(dir);
    } catch (e) {}
    var s = store();
    if (!s) {
      warnOnce("none", "no browser storage: progress will not survive a reload");
      tell(true, true);
    } else {
      var keys = [];
      for (var i = 0; i < s.length; ++i) keys.push(s.key(i));
      keys.forEach(function (key) {
        if (!key || key.indexOf(prefix) != 0) return;
        var name = nameOf(key.substr(prefix.length));
        if (!name || !isText(name)) {
          s.removeItem(key);  // an entry this game no longer keeps
          return;
        }
        var text = s.getItem(key);
        if (key == analyticsKey) {
          var trimmed = trimLog(text, maxAnalyticsBytes);
          if (trimmed.length != text.length) {
            text = trimmed;
            put(key, text);
          }
        }
        FS.writeFile(dir + "/" + name, text);
      });
    }
    Module["addRunDependency"]("bz-glyph-cache");
    restoreBinary(function () {
      Module["removeRunDependency"]("bz-glyph-cache");
    });
  }

  function readText(path) {
    try {
      return FS.readFile(path, { encoding: "utf8" });
    } catch (e) {
      return null;
    }
  }

  // Wraps the file system calls that end a write.
  function watch() {
    var rename = FS.rename;
    FS.rename = function (oldPath, newPath) {
      var to = nameOf(newPath);
      var from = nameOf(oldPath);
      if (to && isText(to)) {
        var text = readText(oldPath);
        if (text !== null) {
          var key = keyOf(to);
          if (!put(key, text)) {
            refused(key, text);
            throw new FS.ErrnoError(ENOSPC);
          }
          stored(key);
        }
      }
      var result = rename.apply(this, arguments);
      if (from && (isText(from) || isBinary(from))) forget(from);
      if (to && isBinary(to)) putBinary(to, FS.readFile(newPath));
      return result;
    };
    var close = FS.close;
    FS.close = function (stream) {
      var name = stream && nameOf(stream.path);
      var wrote = stream && (stream.flags & 3) != 0;  // O_WRONLY or O_RDWR
      var result = close.apply(this, arguments);
      if (wrote && name && isText(name)) {
        var key = keyOf(name);
        var text = readText(stream.path);
        if (key == analyticsKey) text = trimLog(text, maxAnalyticsBytes);
        if (put(key, text)) {
          stored(key);
        } else if (key == analyticsKey) {
          // The log is not the player's progress: it only goes when the storage is full.
          warnOnce("analytics", "the browser storage is full: analytics are kept for this visit only");
        } else {
          refused(key, text);
        }
      }
      return result;
    };
    var unlink = FS.unlink;
    FS.unlink = function (path) {
      var result = unlink.apply(this, arguments);
      var name = nameOf(path);
      if (name && isText(name)) forget(name);
      return result;
    };
  }

  // Another page took the game over: from now on this one stores nothing.
  function block() {
    blocked = true;
    if (retryTimer !== null) clearTimeout(retryTimer);
    retryTimer = null;
    tell(false);
  }

  return { dir: dir, restore: restore, watch: watch, block: block };
})();

// Browsers let sound start only from a tap, a click or a key, and a touch start does not count
// on every phone: every audio context the program makes (OpenAL's) resumes on the first
// touch end, pointer up, click or key after it was made.
(function () {
  var Base = typeof window != "undefined" && (window.AudioContext || window.webkitAudioContext);
  if (!Base) return;
  var made = [];
  function Tracked(options) {
    var ctx = options === undefined ? new Base() : new Base(options);
    made.push(ctx);
    return ctx;
  }
  Tracked.prototype = Base.prototype;
  window.AudioContext = Tracked;
  function resume() {
    made.forEach(function (ctx) {
      if (ctx.state === "suspended") ctx.resume();
    });
  }
  ["touchend", "pointerup", "click", "keydown"].forEach(function (type) {
    document.addEventListener(type, resume, true);
  });
})();

Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  bzStorage.restore();
  bzStorage.watch();
});
Module["blockStorage"] = function () {
  bzStorage.block();
};
