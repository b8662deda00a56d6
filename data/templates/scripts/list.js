// The list of photos beside the map: a heading for each day, then the photos without a
// capture time and those whose position is out of range, each kind apart.
//
// An album may hold thousands of photos, and making, styling and laying out an entry for each
// was most of the page's start. The list makes only the entries in and near its view, each at
// its place in a list as long as the whole one; the rest are made as they scroll into view.
// The entries made are always in the list's order in the page, and each tells a screen reader
// its place in the whole list. The entry that holds the list's one stop in the tab order, and
// the one with the focus, stay made wherever the view is.
(function (parts) {
  'use strict';

  var element = parts.dom.element;
  // How far beyond the view entries are made ahead, in pixels, on each side.
  var Ahead = 480;

  function create(album, hooks) {
    var texts = parts.texts;
    var list = document.getElementById('photo-list');
    var strip = document.getElementById('strip');
    var lazy = parts.thumbs.lazy(strip);
    var across = window.matchMedia ? window.matchMedia('(max-width: 760px)') : { matches: false };

    // Every row the list can show, in order: headings and one entry per photo.
    var rows = [];
    var rowOfPhoto = [];
    var lastDay = null;
    var lastKind = 'timed';
    album.photos.forEach(function (photo) {
      if (photo.kind === 'timed' && album.days > 1 && photo.day !== lastDay) {
        rows.push({ when: photo.when, day: photo.day });
        lastDay = photo.day;
      }
      if (photo.kind !== lastKind) {
        lastKind = photo.kind;
        rows.push({ text: photo.kind === 'untimed' ? 'No capture time' : 'Position out of range', day: '' });
      }
      rowOfPhoto[photo.index] = rows.length;
      rows.push({ photo: photo, day: photo.day });
    });

    // The rows shown (all, or one day's), where each begins along the list, and its length.
    var shown = [];
    var placeOf = new Array(rows.length);
    var startOf = [];
    var total = 0;
    var horizontal = false;
    var entrySize = 76;
    var headingSize = 32;
    var gap = 0;
    var padStart = 6;
    var made = new Map();
    var current = -1;
    var tabStop = 0;
    var pinned = -1;

    function sizeOf(row) { return row.photo ? entrySize : horizontal ? 0 : headingSize; }

    function makeRow(r) {
      var row = rows[r];
      var li;
      if (!row.photo) {
        li = element('li', 'list-heading', row.text || texts.dayText(row.when));
        li.setAttribute('data-day', row.day);
      } else {
        var photo = row.photo;
        li = element('li');
        li.setAttribute('data-day', photo.day);
        var button = element('button', 'photo-item');
        button.type = 'button';
        button.setAttribute('data-index', String(photo.index));
        // One stop in the tab order for the whole list; the arrow keys move within it.
        button.tabIndex = photo.index === tabStop ? 0 : -1;
        if (photo.index === current) button.setAttribute('aria-current', 'true');
        button.title = photo.label;
        var holder = parts.thumbs.holder(photo);
        var text = element('span', 'photo-text');
        text.appendChild(parts.dom.nameElement(photo.label, 'photo-name'));
        text.appendChild(element('span', 'photo-time',
            photo.kind === 'outside' ? photo.placeLabel : photo.timeLabel));
        button.appendChild(holder);
        button.appendChild(text);
        button.appendChild(element('span', 'photo-number', String(photo.index + 1)));
        li.appendChild(button);
        li.holder = holder;
        lazy.watch(holder, photo);
      }
      place(li, r);
      return li;
    }

    function place(li, r) {
      li.setAttribute('aria-posinset', String(placeOf[r] + 1));
      li.setAttribute('aria-setsize', String(shown.length));
      var at = (padStart + startOf[placeOf[r]]) + 'px';
      li.style.top = horizontal ? '' : at;
      li.style.left = horizontal ? at : '';
    }

    function unmake(li) {
      if (li.holder) {
        lazy.unwatch(li.holder);
        var name = li.querySelector('.cut-name');
        if (name) parts.dom.releaseName(name);
      }
      li.remove();
    }

    // The sizes the style sheet gives an entry and a heading, from one of each made aside.
    function measure() {
      horizontal = across.matches;
      var style = getComputedStyle(list);
      padStart = parseFloat(horizontal ? style.paddingLeft : style.paddingTop) || 0;
      gap = parseFloat(horizontal ? style.columnGap : style.rowGap) || 0;
      var entryRow = rowOfPhoto[0];
      var headingRow = -1;
      for (var r = 0; r < rows.length && headingRow < 0; r++) if (!rows[r].photo) headingRow = r;
      [entryRow, headingRow].forEach(function (r) {
        if (r === undefined || r < 0) return;
        var probe = rows[r].photo ? element('li') : element('li', 'list-heading', 'Probe');
        if (rows[r].photo) {
          var button = element('button', 'photo-item');
          button.appendChild(parts.thumbs.holder(rows[r].photo));
          var text = element('span', 'photo-text');
          text.appendChild(element('span', 'photo-name', 'Probe'));
          text.appendChild(element('span', 'photo-time', 'Probe'));
          button.appendChild(text);
          probe.appendChild(button);
        }
        probe.style.visibility = 'hidden';
        list.appendChild(probe);
        var box = probe.getBoundingClientRect();
        var size = horizontal ? box.width : box.height;
        probe.remove();
        if (!size) return;
        if (rows[r].photo) entrySize = size; else headingSize = size;
      });
    }

    function layout() {
      var at = 0;
      startOf = [];
      shown.forEach(function (r, k) {
        placeOf[r] = k;
        startOf.push(at);
        var size = sizeOf(rows[r]);
        if (size) at += size + gap;
      });
      total = Math.max(0, at - gap);
      var style = getComputedStyle(list);
      var ends = horizontal ? parseFloat(style.paddingLeft) + parseFloat(style.paddingRight)
          : parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
      list.style.height = horizontal ? '' : (total + ends) + 'px';
      list.style.width = horizontal ? (total + ends) + 'px' : '';
      made.forEach(function (li, r) {
        if (placeOf[r] === undefined || placeOf[r] < 0) return;
        place(li, r);
      });
    }

    // The first shown row that ends after `offset`.
    function firstAfter(offset) {
      var low = 0, high = shown.length;
      while (low < high) {
        var middle = (low + high) >> 1;
        if (startOf[middle] + sizeOf(rows[shown[middle]]) <= offset) low = middle + 1; else high = middle;
      }
      return low;
    }

    function isShown(r) { return r !== undefined && placeOf[r] >= 0; }

    // Makes the rows in and near the view and those that must stay, takes away the others, and
    // keeps the made ones in the list's order.
    function render() {
      var view = horizontal ? strip.scrollLeft : strip.scrollTop;
      var length = horizontal ? strip.clientWidth : strip.clientHeight;
      var from = view - padStart - Ahead;
      var to = view - padStart + length + Ahead;
      var wanted = [];
      for (var k = firstAfter(from); k < shown.length && startOf[k] < to; k++) {
        if (sizeOf(rows[shown[k]])) wanted.push(shown[k]);
      }
      var keep = [rowOfPhoto[tabStop], rowOfPhoto[pinned]];
      var focused = document.activeElement && list.contains(document.activeElement)
          ? document.activeElement.closest('li') : null;
      made.forEach(function (li, r) { if (li === focused) keep.push(r); });
      keep.forEach(function (r) { if (isShown(r) && wanted.indexOf(r) < 0) wanted.push(r); });
      wanted.sort(function (a, b) { return a - b; });
      var wantedSet = new Set(wanted);
      made.forEach(function (li, r) {
        if (!wantedSet.has(r)) { unmake(li); made.delete(r); }
      });
      var next = null;
      for (var i = wanted.length - 1; i >= 0; i--) {
        var li = made.get(wanted[i]);
        if (!li) { li = makeRow(wanted[i]); made.set(wanted[i], li); }
        if (li.parentNode !== list || li.nextSibling !== next) list.insertBefore(li, next);
        next = li;
      }
    }

    var scheduled = false;
    function soon() {
      if (scheduled) return;
      scheduled = true;
      requestAnimationFrame(function () { scheduled = false; render(); });
    }
    strip.addEventListener('scroll', soon, { passive: true });

    var lastSize = '';
    function relayout() {
      var size = strip.clientWidth + 'x' + strip.clientHeight + (across.matches ? 'h' : 'v');
      if (size === lastSize) return;
      var wasHorizontal = horizontal;
      lastSize = size;
      measure();
      if (wasHorizontal !== horizontal) made.forEach(function (li) { unmake(li); });
      if (wasHorizontal !== horizontal) made.clear();
      layout();
      render();
    }
    if (window.ResizeObserver) new ResizeObserver(relayout).observe(strip);
    else window.addEventListener('resize', relayout);

    list.addEventListener('click', function (event) {
      var button = event.target.closest && event.target.closest('.photo-item');
      if (button && list.contains(button)) hooks.choose(+button.getAttribute('data-index'), 'list');
    });

    function buttonOf(index) {
      var li = made.get(rowOfPhoto[index]);
      return li ? li.firstChild : null;
    }

    // Scrolls the list the least that shows the photo's entry whole.
    function reveal(index, instant) {
      var r = rowOfPhoto[index];
      if (!isShown(r)) return;
      var start = padStart + startOf[placeOf[r]];
      var end = start + entrySize;
      var view = horizontal ? strip.scrollLeft : strip.scrollTop;
      var length = horizontal ? strip.clientWidth : strip.clientHeight;
      var to = start < view ? start - padStart : end > view + length ? end + padStart - length : view;
      if (to === view) return;
      var options = { behavior: instant || hooks.reduceMotion ? 'auto' : 'smooth' };
      options[horizontal ? 'left' : 'top'] = to;
      strip.scrollTo(options);
    }

    function mark(index, scroll) {
      var before = buttonOf(current);
      if (before) before.removeAttribute('aria-current');
      var stopBefore = buttonOf(tabStop);
      if (stopBefore) stopBefore.tabIndex = -1;
      current = index;
      if (index < 0 || index >= album.photos.length) return;
      tabStop = index;
      render();
      var button = buttonOf(index);
      button.setAttribute('aria-current', 'true');
      button.tabIndex = 0;
      if (scroll) reveal(index);
    }

    // Shows only one day's photos (and its heading); "" shows all.
    function filter(day) {
      shown = [];
      placeOf = new Array(rows.length);
      rows.forEach(function (row, r) { if (!day || row.day === day) shown.push(r); });
      // The tab stop moves to the first entry shown when its own is not.
      if (!isShownAfter(rowOfPhoto[tabStop])) {
        var first = null;
        for (var k = 0; k < shown.length && !first; k++) if (rows[shown[k]].photo) first = rows[shown[k]].photo;
        var stop = buttonOf(tabStop);
        if (stop) stop.tabIndex = -1;
        if (first) tabStop = first.index;
      }
      layout();
      made.forEach(function (li, r) { if (!isShown(r)) { unmake(li); made.delete(r); } });
      var reset = { behavior: 'auto' };
      reset[horizontal ? 'left' : 'top'] = 0;
      strip.scrollTo(reset);
      render();
      var button = buttonOf(tabStop);
      if (button) button.tabIndex = 0;
    }
    function isShownAfter(r) {
      return shown.indexOf(r) >= 0;
    }

    shown = rows.map(function (row, r) { return r; });
    relayout();

    return {
      mark: mark,
      filter: filter,
      focus: function (index) {
        if (!isShown(rowOfPhoto[index])) return;
        pinned = index;
        render();
        reveal(index, true);
        buttonOf(index).focus({ preventScroll: true });
      },
      visible: function (index) { return isShown(rowOfPhoto[index]); }
    };
  }

  parts.list = { create: create };
})(this.AlbumParts = this.AlbumParts || {});
