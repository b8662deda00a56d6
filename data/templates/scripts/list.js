// The list of photos beside the map: a heading for each day, then the photos without a
// capture time and those whose position is out of range, each kind apart.
(function (parts) {
  'use strict';

  var element = parts.dom.element;

  function create(album, hooks) {
    var texts = parts.texts;
    var list = document.getElementById('photo-list');
    var strip = document.getElementById('strip');
    var lazy = parts.thumbs.lazy(strip);
    var fragment = document.createDocumentFragment();
    var items = [];
    var rows = [];
    var headings = [];
    var lastDay = null;
    var lastKind = 'timed';

    function heading(text, day) {
      var li = element('li', 'list-heading', text);
      li.setAttribute('data-day', day);
      fragment.appendChild(li);
      headings.push(li);
    }

    album.photos.forEach(function (photo) {
      if (photo.kind === 'timed' && album.days > 1 && photo.day !== lastDay) {
        heading(texts.dayText(photo.when), photo.day);
        lastDay = photo.day;
      }
      if (photo.kind !== lastKind) {
        lastKind = photo.kind;
        heading(photo.kind === 'untimed' ? 'No capture time' : 'Position out of range', '');
      }
      var li = element('li');
      li.setAttribute('data-day', photo.day);
      var button = element('button', 'photo-item');
      button.type = 'button';
      button.setAttribute('data-index', String(photo.index));
      // One stop in the tab order for the whole list; the arrow keys move within it.
      button.tabIndex = photo.index === 0 ? 0 : -1;
      button.title = photo.label;
      var holder = parts.thumbs.holder(photo);
      lazy.watch(holder, photo);
      var text = element('span', 'photo-text');
      text.appendChild(parts.dom.nameElement(photo.label, 'photo-name'));
      text.appendChild(element('span', 'photo-time',
          photo.kind === 'outside' ? photo.placeLabel : photo.timeLabel));
      button.appendChild(holder);
      button.appendChild(text);
      button.appendChild(element('span', 'photo-number', String(photo.index + 1)));
      button.addEventListener('click', function () { hooks.choose(photo.index, 'list'); });
      li.appendChild(button);
      fragment.appendChild(li);
      items.push(button);
      rows.push(li);
    });
    list.appendChild(fragment);

    var current = -1;
    function mark(index, scroll) {
      (items[current < 0 ? 0 : current] || {}).tabIndex = -1;
      if (current >= 0 && items[current]) items[current].removeAttribute('aria-current');
      current = index;
      if (!items[index]) return;
      items[index].setAttribute('aria-current', 'true');
      items[index].tabIndex = 0;
      if (scroll) {
        items[index].scrollIntoView({ block: 'nearest', inline: 'nearest',
          behavior: hooks.reduceMotion ? 'auto' : 'smooth' });
      }
    }

    // Shows only one day's photos (and its heading); "" shows all.
    function filter(day) {
      rows.forEach(function (li, i) { li.hidden = !!day && album.photos[i].day !== day; });
      headings.forEach(function (li) { li.hidden = !!day && li.getAttribute('data-day') !== day; });
    }

    return {
      items: items,
      mark: mark,
      filter: filter,
      focus: function (index) { if (items[index]) items[index].focus({ preventScroll: false }); },
      visible: function (index) { return !!items[index] && !rows[index].hidden; }
    };
  }

  parts.list = { create: create };
})(this.AlbumParts = this.AlbumParts || {});
