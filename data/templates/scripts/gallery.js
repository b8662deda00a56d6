// A spot's (or a group's) photos together, as a grid in the order they were taken; any of
// them opens in the large view.
(function (parts) {
  'use strict';

  var element = parts.dom.element;

  function create(album, hooks) {
    var texts = parts.texts;
    var gallery = document.getElementById('gallery');
    var grid = document.getElementById('gallery-grid');
    var title = document.getElementById('gallery-title');
    var place = document.getElementById('gallery-place');
    var closeButton = document.getElementById('gallery-close');
    var lazy = parts.thumbs.lazy(grid);
    var focusBefore = null;
    var shown = [];

    function open(photos) {
      if (!photos.length) return;
      shown = photos;
      focusBefore = gallery.hidden ? document.activeElement : focusBefore;
      [].forEach.call(grid.querySelectorAll('.cut-name'), parts.dom.releaseName);
      grid.textContent = '';
      var sameSpot = photos.every(function (p) { return p.spot === photos[0].spot; });
      title.textContent = texts.plural(photos.length, 'photo', 'photos') + (sameSpot ? ' at this spot' : ' in this group');
      var whenText = photos[0].when && photos[photos.length - 1].when
        ? texts.spanText(photos[0].when, photos[photos.length - 1].when) : '';
      place.textContent = (sameSpot ? photos[0].placeLabel : '') + (sameSpot && whenText ? ' \u00B7 ' : '') + whenText;
      // The heading gives the day when all are of one day; the tiles then need the time alone.
      var oneDay = photos.every(function (p) { return p.when && p.day === photos[0].day; });
      var fragment = document.createDocumentFragment();
      photos.forEach(function (photo, i) {
        var li = element('li');
        var button = element('button', 'gallery-item');
        button.type = 'button';
        button.setAttribute('data-index', String(photo.index));
        var when = photo.when ? texts.secondsText(photo.when, !oneDay) : photo.timeLabel;
        button.title = photo.label + ' \u00B7 ' + when;
        var holder = parts.thumbs.holder(photo);
        button.appendChild(holder);
        // The name tells photos of one second apart, the time those of one name's burst.
        button.appendChild(parts.dom.nameElement(photo.label, 'gallery-name'));
        button.appendChild(element('small', 'gallery-time', when));
        button.addEventListener('click', function () { hooks.openViewer(photo.index, shown); });
        li.appendChild(button);
        fragment.appendChild(li);
        // Watched once in the document, so the grid's own scrolling decides what loads.
        setTimeout(function () { lazy.watch(holder, photo); }, 0);
        if (i === 0) button.tabIndex = 0;
      });
      grid.appendChild(fragment);
      gallery.hidden = false;
      grid.scrollTop = 0;
      var first = grid.querySelector('.gallery-item');
      if (first) first.focus({ preventScroll: true });
    }

    function close() {
      if (gallery.hidden) return;
      gallery.hidden = true;
      [].forEach.call(grid.querySelectorAll('.cut-name'), parts.dom.releaseName);
      grid.textContent = '';
      if (focusBefore && document.contains(focusBefore) && focusBefore !== document.body) focusBefore.focus();
      focusBefore = null;
    }

    closeButton.addEventListener('click', close);
    gallery.addEventListener('click', function (event) { if (event.target === gallery) close(); });

    // Arrow keys move between the tiles, row by row as laid out.
    function move(key) {
      var tiles = [].slice.call(grid.querySelectorAll('.gallery-item'));
      var at = tiles.indexOf(document.activeElement);
      if (at < 0) { if (tiles[0]) tiles[0].focus(); return; }
      var perRow = 1;
      var top = tiles[0].getBoundingClientRect().top;
      while (perRow < tiles.length && Math.abs(tiles[perRow].getBoundingClientRect().top - top) < 2) perRow++;
      var next = key === 'ArrowRight' ? at + 1 : key === 'ArrowLeft' ? at - 1
          : key === 'ArrowDown' ? at + perRow : key === 'ArrowUp' ? at - perRow
          : key === 'Home' ? 0 : tiles.length - 1;
      next = Math.max(0, Math.min(tiles.length - 1, next));
      tiles[next].focus();
    }

    return {
      open: open,
      close: close,
      isOpen: function () { return !gallery.hidden; },
      move: move,
      element: gallery
    };
  }

  parts.gallery = { create: create };
})(this.AlbumParts = this.AlbumParts || {});
