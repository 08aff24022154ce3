// Keeps this version of Buzzline's files, so that the game loads and plays without a network.
// The build writes the version and the file list in (scripts/web). A new version installs
// beside the old one, takes over at once and deletes the old version's cache.
var version = "@VERSION@";
var files = @FILES@;
var cacheName = "buzzline-" + version;

self.addEventListener("install", function (event) {
  event.waitUntil(
    caches.open(cacheName).then(function (cache) {
      return cache.addAll(files);
    }).then(function () {
      return self.skipWaiting();
    })
  );
});

self.addEventListener("activate", function (event) {
  event.waitUntil(
    caches.keys().then(function (names) {
      return Promise.all(names.filter(function (name) {
        return name.indexOf("buzzline-") == 0 && name != cacheName;
      }).map(function (name) {
        return caches.delete(name);
      }));
    }).then(function () {
      return self.clients.claim();
    })
  );
});

// This version's files come from its cache; the page itself is asked of the network first
// (so that a new version is seen), and from the cache without one.
self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method != "GET") return;
  var url = new URL(request.url);
  if (url.origin != self.location.origin) return;
  var page = request.mode == "navigate";
  if (page) {
    event.respondWith(
      fetch(request).catch(function () {
        return caches.open(cacheName).then(function (cache) {
          return cache.match("./");
        });
      })
    );
    return;
  }
  event.respondWith(
    caches.open(cacheName).then(function (cache) {
      return cache.match(request).then(function (hit) {
        return hit || fetch(request);
      });
    })
  );
});
