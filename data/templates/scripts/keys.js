// The keyboard: the arrow keys move through the list or the large view, Enter opens the large
// view and Escape closes what is open; Tab stays inside an open view.
(function (parts) {
  'use strict';

  function trapTab(event, stops) {
    if (!stops.length) return;
    var at = stops.indexOf(document.activeElement);
    event.preventDefault();
    var next = at < 0 ? (event.shiftKey ? stops.length - 1 : 0)
        : (at + (event.shiftKey ? stops.length - 1 : 1)) % stops.length;
    stops[next].focus();
  }

  function install(page) {
    document.addEventListener('keydown', function (event) {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      var key = event.key;

      if (page.viewer.isOpen()) {
        if (key === 'Escape') { event.preventDefault(); page.viewer.close(); }
        else if (key === 'ArrowLeft') { event.preventDefault(); page.viewer.step(-1); }
        else if (key === 'ArrowRight') { event.preventDefault(); page.viewer.step(1); }
        else if (key === 'f' || key === 'F') { event.preventDefault(); page.viewer.toggleFullscreen(); }
        else if (key === 'Tab') trapTab(event, page.viewer.stops());
        // A held Enter must not press the button that has the focus once the view opened.
        else if ((key === 'Enter' || key === ' ') && event.repeat) event.preventDefault();
        return;
      }

      if (page.gallery.isOpen()) {
        if (key === 'Escape') { event.preventDefault(); page.gallery.close(); }
        else if (/^(Arrow(Left|Right|Up|Down)|Home|End)$/.test(key)) { event.preventDefault(); page.gallery.move(key); }
        else if (key === 'Tab') {
          trapTab(event, [].slice.call(page.gallery.element.querySelectorAll('button')));
        } else if (key === 'Enter' && event.repeat) event.preventDefault();
        return;
      }

      var target = event.target;
      // Letters are typed into a text field and pick an option in a list of choices; a box to
      // tick or a map or list with the focus leaves them to the page.
      var typing = target && (/^(TEXTAREA|SELECT)$/.test(target.tagName) ||
          (target.tagName === 'INPUT' && !/^(checkbox|radio|button)$/.test(target.type)) || target.isContentEditable);
      if (!typing && !event.repeat && (key === 'p' || key === 'P')) {
        event.preventDefault();
        page.togglePlay();
        return;
      }
      if (!typing && !event.repeat && (key === 'f' || key === 'F')) {
        event.preventDefault();
        page.toggleMapFullscreen();
        return;
      }
      if (target && /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)) return;
      // The map pans with the arrow keys while it has the focus.
      if (target && target.closest && target.closest('#map')) {
        if (key === 'Escape') page.closePopup();
        return;
      }
      var item = target && target.closest && target.closest('#photo-list .photo-item');
      if (item) {
        var index = +item.getAttribute('data-index');
        if (key === 'Enter') {
          // Enter opens the large view; it does not also press the entry.
          event.preventDefault();
          if (!event.repeat) page.openViewer(index);
        } else if (/^Arrow(Up|Down|Left|Right)$/.test(key) || key === 'Home' || key === 'End') {
          event.preventDefault();
          var forward = key === 'ArrowDown' || key === 'ArrowRight';
          // The first arrow key chooses the entry that has the focus before moving on.
          var next = page.current() < 0 && (forward || key === 'ArrowUp' || key === 'ArrowLeft') ? index
              : key === 'Home' ? page.firstVisible()
              : key === 'End' ? page.lastVisible()
              : page.nextVisible(index, forward ? 1 : -1);
          if (next >= 0) {
            page.choose(next, 'keys');
            page.focusItem(next);
          }
        }
        return;
      }
      if (target && target.closest && target.closest('button, a, select, label, [tabindex]') &&
          target !== document.body && key === 'Enter') {
        return;
      }
      if (key === 'ArrowLeft' || key === 'ArrowRight') {
        event.preventDefault();
        var from = page.current();
        var to = from < 0 ? page.firstVisible() : page.nextVisible(from, key === 'ArrowRight' ? 1 : -1);
        if (to >= 0) page.choose(to, 'keys');
      } else if (key === 'Enter' && page.current() >= 0 && target === document.body) {
        event.preventDefault();
        page.openViewer(page.current());
      } else if (key === 'Escape') {
        page.closePopup();
      }
    });
  }

  parts.keys = { install: install };
})(this.AlbumParts = this.AlbumParts || {});
