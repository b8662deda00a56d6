// Puts the parts together: the album from the program's lists, the title, the map, the list,
// the gallery, the large view, playing and the keys, and a link (#12) for the chosen photo.
(function (parts) {
  'use strict';

  var data = window.albumData;
  if (!data || !window.L || !parts.texts) {
    document.querySelector('.layout').innerHTML =
        '<p class="page-message">This page is the album template; the program fills it with photos.</p>';
    return;
  }
  var texts = parts.texts;
  var reduceMotion = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  var album = parts.photos.buildAlbum(data, texts);
  var photos = album.photos;

  // ---- Title -----------------------------------------------------------------------------

  var folder = texts.folderTitle(location.pathname);
  var title = folder || 'Photo album';
  var summary = document.getElementById('album-summary');
  document.getElementById('album-title').textContent = title;
  summary.textContent = parts.photos.summaryText(album, texts);
  parts.dom.drawIcons(document);
  document.title = title + ' \u00B7 ' + texts.plural(photos.length, 'photo', 'photos');

  // ---- The parts ---------------------------------------------------------------------------

  var current = -1;
  var isReady = false;

  var mapView = parts.map.create(album, {
    choose: function (index, from) { choose(index, from); },
    openGallery: function (list) { gallery.open(list); },
    openViewer: function (index) { openViewer(index); },
    onMarkersReady: function () { ready(); }
  });
  var list = parts.list.create(album, {
    choose: function (index, from) { choose(index, from); },
    reduceMotion: reduceMotion
  });
  var gallery = parts.gallery.create(album, {
    openViewer: function (index, sequence) { openViewer(index, sequence); }
  });
  var viewer = parts.viewer.create(album, {
    onShow: function (photo) { mark(photo.index, true); },
    onClose: function (photo) {
      if (gallery.isOpen()) return;
      if (photo.position) mapView.showPhoto(photo);
      // Back in the list, the focus is on the photo last shown, where the arrow keys go on
      // from; not on the entry the view was opened from.
      var focused = document.activeElement;
      if (!focused || focused === document.body || (focused.closest && focused.closest('#photo-list'))) {
        list.focus(photo.index);
      }
    }
  });

  function visible(index) { return index >= 0 && index < photos.length && list.visible(index); }
  function nextVisible(from, delta) {
    for (var i = from + delta; i >= 0 && i < photos.length; i += delta) if (visible(i)) return i;
    return -1;
  }

  // Marks the photo as the chosen one in the list and in the page's address.
  function mark(index, scroll) {
    current = index;
    list.mark(index, scroll);
    if (history.replaceState) {
      try { history.replaceState(null, '', '#' + (index + 1)); } catch (e) { /* a page from a sandbox */ }
    }
  }

  function choose(index, from) {
    if (index < 0 || index >= photos.length) return;
    var photo = photos[index];
    mark(index, from !== 'list');
    if (!photo.position) {
      // Nothing to show on the map: the photo itself is shown.
      mapView.clearChoice();
      openViewer(index);
      return;
    }
    mapView.showPhoto(photo);
  }

  function openViewer(index, sequence) {
    mapView.closePopup();
    viewer.open(index, sequence);
  }

  var playback = parts.playback.create({
    start: function () {
      var from = current >= 0 && photos[current].kind === 'timed' && visible(current) ? current : nextVisible(-1, 1);
      if (from < 0) return false;
      choose(from, 'play');
      return true;
    },
    next: function () {
      var to = nextVisible(current, 1);
      if (to < 0 || photos[to].kind !== 'timed') return false;
      choose(to, 'play');
      return true;
    }
  });

  // ---- Tools -----------------------------------------------------------------------------

  var routeToggle = document.getElementById('route-toggle');
  routeToggle.addEventListener('change', function () { mapView.showRoute(routeToggle.checked); });
  document.getElementById('show-all').addEventListener('click', function () {
    mapView.closePopup();
    mapView.showAll(!reduceMotion);
  });

  function toggleMapFullscreen() {
    if (document.fullscreenElement) {
      if (document.exitFullscreen) document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }
  var fullscreenButton = document.getElementById('map-fullscreen');
  fullscreenButton.hidden = !document.fullscreenEnabled;
  fullscreenButton.addEventListener('click', toggleMapFullscreen);
  document.addEventListener('fullscreenchange', function () {
    fullscreenButton.setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
    setTimeout(function () { mapView.map.invalidateSize(); }, 50);
  });

  // One day at a time, on the map and in the list.
  var dayFilter = document.getElementById('day-filter');
  if (album.days > 1) {
    var all = document.createElement('option');
    all.value = '';
    all.textContent = 'All ' + album.days + ' days';
    dayFilter.appendChild(all);
    var manyYears = album.dayKeys[0].slice(0, 4) !== album.dayKeys[album.dayKeys.length - 1].slice(0, 4);
    var firstOfDay = {};
    album.route.forEach(function (p) { if (!firstOfDay[p.day]) firstOfDay[p.day] = p; });
    album.dayKeys.forEach(function (day, i) {
      var option = document.createElement('option');
      option.value = day;
      option.textContent = 'Day ' + (i + 1) + ': ' + texts.shortDayText(firstOfDay[day].when, manyYears);
      dayFilter.appendChild(option);
    });
    dayFilter.hidden = false;
    dayFilter.addEventListener('change', function () { showDay(dayFilter.value); });
  }
  function showDay(day) {
    summary.textContent = parts.photos.summaryText(album, texts, day);
    list.filter(day);
    mapView.clearChoice();
    mapView.showPhotos(day ? photos.filter(function (p) { return p.day === day; }) : photos);
    mapView.showAll(false);
    var first = nextVisible(-1, 1);
    if (first >= 0) list.focus(first);
  }

  var skip = document.getElementById('skip-link');
  skip.addEventListener('click', function (event) {
    event.preventDefault();
    list.focus(current >= 0 && visible(current) ? current : nextVisible(-1, 1));
  });

  parts.keys.install({
    viewer: viewer,
    gallery: gallery,
    current: function () { return current; },
    choose: choose,
    openViewer: openViewer,
    closePopup: function () { mapView.closePopup(); },
    focusItem: function (index) { list.focus(index); },
    firstVisible: function () { return nextVisible(-1, 1); },
    lastVisible: function () { return nextVisible(photos.length, -1); },
    nextVisible: nextVisible,
    togglePlay: function () { playback.toggle(); },
    toggleMapFullscreen: toggleMapFullscreen
  });

  // ---- A link to a photo -----------------------------------------------------------------

  function photoOfAddress() { return texts.photoNumberOf(location.hash, photos.length); }
  window.addEventListener('hashchange', function () {
    var index = photoOfAddress();
    if (index >= 0 && index !== current) choose(index, 'link');
  });

  // ---- Ready -----------------------------------------------------------------------------

  function ready() {
    if (isReady) return;
    isReady = true;
    var linked = photoOfAddress();
    if (linked >= 0) choose(linked, 'link');
    document.documentElement.setAttribute('data-album-ready', 'true');
    if (window.performance && performance.mark) performance.mark('album-ready');
  }

  // ---- Thumbnails ------------------------------------------------------------------------

  // They are most of the page's size and come after its scripts, so that the map and the list
  // work while the browser is still reading them; a page that has them among the other lists
  // has them now.
  function takeThumbnails() {
    if (!Array.isArray(data.thumbnails)) {
      var element = document.getElementById('album-thumbnails');
      var list = element ? parts.photos.thumbnailList(element.textContent) : [];
      if (element) element.textContent = '';
      parts.photos.attachThumbnails(album, list);
    }
    parts.thumbs.thumbnailsArrived();
  }
  if (Array.isArray(data.thumbnails) || document.readyState !== 'loading') {
    takeThumbnails();
  } else {
    document.addEventListener('DOMContentLoaded', takeThumbnails);
  }

  mapView.showRoute(true);
  mapView.showPhotos(photos);
  mapView.showAll(false);
})(this.AlbumParts = this.AlbumParts || {});
