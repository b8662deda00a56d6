// The large view: one photo at a time, whole, fitted inside the screen whatever its size and
// orientation, with its caption beside or below it. Only here does a photo's full file load.
(function (parts) {
  'use strict';

  function create(album, hooks) {
    var viewer = document.getElementById('viewer');
    var image = document.getElementById('viewer-image');
    var missing = document.getElementById('viewer-missing');
    var stage = document.getElementById('viewer-stage');
    var texts = parts.texts;
    var closeButton = document.getElementById('viewer-close');
    var fullscreenButton = document.getElementById('viewer-fullscreen');
    var link = document.getElementById('viewer-link');
    var prevButtons = [].slice.call(viewer.querySelectorAll('.viewer-prev'));
    var nextButtons = [].slice.call(viewer.querySelectorAll('.viewer-next'));
    var sequence = album.photos;
    var at = -1;
    var focusBefore = null;

    function text(id, value) { document.getElementById(id).textContent = value; }

    function showMissing(photo) {
      image.hidden = true;
      missing.textContent = '';
      var name = document.createElement('strong');
      name.textContent = photo.label;
      missing.appendChild(name);
      missing.appendChild(document.createTextNode(
          'This photo was not found next to the album page. The album shows each photo by its ' +
          'file name from the folder the page is saved in; keep the page beside its photos.'));
      missing.hidden = false;
    }

    // A photo the browser cannot show (HEIC in most browsers): its thumbnail enlarged where the
    // page has one, and a way to the file itself, which the system's viewer can open.
    function showStandIn(photo, thumbnail) {
      missing.textContent = '';
      if (thumbnail) {
        stage.classList.add('is-stand-in');
        image.onerror = function () { if (sequence[at] === photo) showStandIn(photo, ''); };
        image.src = thumbnail;
      } else {
        stage.classList.remove('is-stand-in');
        image.hidden = true;
        var name = document.createElement('strong');
        name.textContent = photo.label;
        missing.appendChild(name);
      }
      var note = document.createElement('p');
      note.textContent = 'This browser cannot show HEIC photos.';
      missing.appendChild(note);
      var original = document.createElement('a');
      original.href = photo.url;
      original.target = '_blank';
      original.rel = 'noopener';
      original.textContent = 'Open the original file';
      missing.appendChild(original);
      missing.hidden = false;
    }

    // Where the camera faced, with an arrow turned that way (north up, as on the map).
    var direction = document.getElementById('viewer-direction');
    function showDirection(facing, label) {
      direction.hidden = !facing;
      text('viewer-direction-text', label);
      if (facing) {
        document.getElementById('viewer-direction-arrow').style.transform = 'rotate(' + facing.degrees + 'deg)';
      }
    }

    function show(position) {
      at = position;
      var photo = sequence[at];
      missing.hidden = true;
      stage.classList.remove('is-stand-in');
      image.hidden = false;
      image.onerror = function () {
        if (sequence[at] !== photo) return;
        if (texts.isHeicName(photo.name)) showStandIn(photo, photo.thumbnail);
        else showMissing(photo);
      };
      image.src = photo.url;
      image.alt = photo.label;
      text('viewer-name', photo.label);
      text('viewer-time', photo.timeLabel);
      text('viewer-place', photo.fromTrack ? photo.placeLabel + ' \u00B7 position from the track' : photo.placeLabel);
      showDirection(photo.direction, photo.directionLabel);
      text('viewer-index', (at + 1) + ' / ' + sequence.length);
      link.href = photo.url;
      prevButtons.forEach(function (b) { b.disabled = at === 0; });
      nextButtons.forEach(function (b) { b.disabled = at === sequence.length - 1; });
      if (hooks.onShow) hooks.onShow(photo);
    }

    function open(index, photos) {
      sequence = photos && photos.length ? photos : album.photos;
      var position = sequence.indexOf(album.photos[index]);
      if (position < 0) { sequence = album.photos; position = index; }
      if (viewer.hidden) focusBefore = document.activeElement;
      viewer.hidden = false;
      show(position);
      if (!viewer.contains(document.activeElement)) closeButton.focus();
    }

    function isOpen() { return !viewer.hidden; }

    function step(delta) {
      if (!isOpen()) return false;
      var next = at + delta;
      if (next < 0 || next >= sequence.length) return false;
      show(next);
      return true;
    }

    function close() {
      if (!isOpen()) return;
      if (document.fullscreenElement === viewer && document.exitFullscreen) document.exitFullscreen();
      viewer.hidden = true;
      image.removeAttribute('src');
      var photo = sequence[at];
      if (focusBefore && document.contains(focusBefore) && focusBefore !== document.body &&
          !focusBefore.closest('#viewer')) {
        focusBefore.focus();
      }
      focusBefore = null;
      if (hooks.onClose) hooks.onClose(photo);
    }

    function toggleFullscreen() {
      if (document.fullscreenElement) {
        if (document.exitFullscreen) document.exitFullscreen();
      } else if (viewer.requestFullscreen) {
        viewer.requestFullscreen().catch(function () {});
      }
    }

    prevButtons.forEach(function (b) { b.addEventListener('click', function () { step(-1); }); });
    nextButtons.forEach(function (b) { b.addEventListener('click', function () { step(1); }); });
    closeButton.addEventListener('click', close);
    fullscreenButton.addEventListener('click', toggleFullscreen);
    fullscreenButton.hidden = !document.fullscreenEnabled;
    viewer.addEventListener('click', function (event) {
      if (event.target === viewer || event.target.classList.contains('viewer-stage')) close();
    });
    var touchStartX = null;
    viewer.addEventListener('touchstart', function (event) {
      touchStartX = event.touches.length === 1 ? event.touches[0].clientX : null;
    }, { passive: true });
    viewer.addEventListener('touchend', function (event) {
      if (touchStartX === null || event.changedTouches.length !== 1) return;
      var dx = event.changedTouches[0].clientX - touchStartX;
      if (Math.abs(dx) > 50) step(dx < 0 ? 1 : -1);
      touchStartX = null;
    });

    // The buttons that Tab moves between while the view is open.
    function stops() {
      return [].slice.call(viewer.querySelectorAll('button, a[href]')).filter(function (b) {
        return !b.disabled && !b.hidden && b.offsetParent !== null;
      });
    }

    return {
      open: open,
      close: close,
      step: step,
      isOpen: isOpen,
      stops: stops,
      toggleFullscreen: toggleFullscreen,
      current: function () { return sequence[at]; }
    };
  }

  parts.viewer = { create: create };
})(this.AlbumParts = this.AlbumParts || {});
