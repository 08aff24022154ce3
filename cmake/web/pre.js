// Runs inside the program's module before main: keeps the data folder (settings.json,
// analytics.jsonl) in the browser's localStorage, so that it survives a reload.
//
// The program writes its files in /data as on a desktop (the settings through a temporary
// file and a rename). Each file that is renamed into /data or closed after writing is stored
// whole, with one setItem, under "buzzline:<path>": a rename of the temporary file is one
// atomic replacement, as on disk, so a reload or a crash finds either the old settings or the
// new ones. Temporary and hidden files (*.tmp, .write-check-*) are never stored. Before main,
// the stored files are written back into /data.
var bzStorage = (function () {
  var dir = "/data";
  var prefix = "buzzline:";
  // Analytics is a log: past this size its oldest lines go, so it never fills the storage.
  var maxAnalyticsBytes = 256 * 1024;
  var warned = false;

  function store() {
    try {
      return window.localStorage || null;
    } catch (e) {
      return null;  // storage switched off (private mode, a sandboxed frame)
    }
  }

  function warn(text) {
    if (warned) return;
    warned = true;
    console.warn("buzzline: " + text + "; progress will not survive a reload");
  }

  function kept(path) {
    if (typeof path != "string") return false;
    path = PATH.normalize(path);
    if (path.indexOf(dir + "/") != 0) return false;
    var name = path.substr(dir.length + 1);
    return name.length > 0 && name.indexOf("/") < 0 && name[0] != "." && !/\.tmp$/.test(name);
  }

  function save(path) {
    var s = store();
    if (!s) return warn("no browser storage");
    path = PATH.normalize(path);
    try {
      s.setItem(prefix + path, FS.readFile(path, { encoding: "utf8" }));
    } catch (e) {
      warn("cannot keep " + path + " in browser storage (" + e + ")");
    }
  }

  function forget(path) {
    var s = store();
    if (s) s.removeItem(prefix + PATH.normalize(path));
  }

  function trimLog(text) {
    if (text.length <= maxAnalyticsBytes) return text;
    var cut = text.indexOf("\n", text.length - maxAnalyticsBytes);
    return cut < 0 ? "" : text.substr(cut + 1);
  }

  function restore() {
    try {
      FS.mkdir(dir);
    } catch (e) {}
    var s = store();
    if (!s) return;
    for (var i = 0; i < s.length; ++i) {
      var key = s.key(i);
      if (!key || key.indexOf(prefix) != 0) continue;
      var path = key.substr(prefix.length);
      if (!kept(path)) continue;
      var text = s.getItem(key);
      if (/\/analytics\.jsonl$/.test(path)) {
        var trimmed = trimLog(text);
        if (trimmed.length != text.length) {
          text = trimmed;
          try {
            s.setItem(key, text);
          } catch (e) {}
        }
      }
      FS.writeFile(path, text);
    }
  }

  // Wraps the file system calls that end a write.
  function watch() {
    var rename = FS.rename;
    FS.rename = function (oldPath, newPath) {
      var result = rename.apply(this, arguments);
      if (kept(newPath)) save(newPath);
      if (kept(oldPath)) forget(oldPath);
      return result;
    };
    var close = FS.close;
    FS.close = function (stream) {
      var path = stream && stream.path;
      var wrote = stream && (stream.flags & 3) != 0;  // O_WRONLY or O_RDWR
      var result = close.apply(this, arguments);
      if (wrote && kept(path)) save(path);
      return result;
    };
    var unlink = FS.unlink;
    FS.unlink = function (path) {
      var result = unlink.apply(this, arguments);
      if (kept(path)) forget(path);
      return result;
    };
  }

  return { dir: dir, restore: restore, watch: watch };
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
