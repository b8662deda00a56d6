// Small pictures of the photos for the list, the map's previews, the popups and the gallery.
// A photo's thumbnail from its file comes with the page; a photo without one is decoded from
// its full file only when its picture comes into view, straight down to a small canvas, a
// couple at a time, so memory stays bounded however many photos the album holds.
(function (parts) {
  'use strict';

  var MaxSide = 192;
  var Running = 2;
  var MissingTitle = 'Not found next to the album page';

  var queue = [];
  var running = 0;

  function next() {
    while (running < Running && queue.length) {
      var job = queue.shift();
      if (!job.holder.isConnected && !job.force) { job.holder.setAttribute('data-state', 'waiting'); continue; }
      running++;
      decodeSmall(job.holder, job.photo).then(done, done);
    }
  }
  function done() { running--; next(); }

  function setMissing(holder) {
    holder.setAttribute('data-state', 'missing');
    holder.title = MissingTitle;
  }

  function decodeSmall(holder, photo) {
    return new Promise(function (resolve) {
      var img = new Image();
      img.decoding = 'async';
      img.onerror = function () { setMissing(holder); resolve(); };
      img.onload = function () {
        var w = img.naturalWidth, h = img.naturalHeight;
        var scale = Math.min(1, MaxSide / Math.max(w, h, 1));
        var width = Math.max(1, Math.round(w * scale));
        var height = Math.max(1, Math.round(h * scale));
        var canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        var finish = function () {
          img.removeAttribute('src');
          holder.textContent = '';
          holder.appendChild(canvas);
          holder.setAttribute('data-state', 'loaded');
          resolve();
        };
        if (window.createImageBitmap) {
          createImageBitmap(img, { resizeWidth: width, resizeHeight: height, resizeQuality: 'medium' })
            .then(function (bitmap) {
              canvas.getContext('2d').drawImage(bitmap, 0, 0);
              bitmap.close();
              finish();
            }, function () {
              canvas.getContext('2d').drawImage(img, 0, 0, width, height);
              finish();
            });
        } else {
          canvas.getContext('2d').drawImage(img, 0, 0, width, height);
          finish();
        }
      };
      img.src = photo.url;
    });
  }

  // Puts the photo's small picture into `holder` (an element of class "thumb") now.
  function fill(holder, photo, force) {
    var state = holder.getAttribute('data-state');
    if (state === 'loaded' || state === 'loading' || state === 'missing') return;
    holder.setAttribute('data-state', 'loading');
    if (photo.thumbnail) {
      var img = document.createElement('img');
      img.alt = '';
      img.decoding = 'async';
      img.onload = function () { holder.setAttribute('data-state', 'loaded'); };
      // A thumbnail the browser cannot read: the photo itself stands in.
      img.onerror = function () {
        img.remove();
        holder.setAttribute('data-state', 'loading');
        queue.push({ holder: holder, photo: photo, force: force });
        next();
      };
      img.src = photo.thumbnail;
      holder.appendChild(img);
    } else {
      queue.push({ holder: holder, photo: photo, force: force });
      next();
    }
  }

  // An empty holder for the photo's small picture.
  function holder(photo) {
    var span = document.createElement('span');
    span.className = 'thumb';
    span.setAttribute('data-src', photo.url);
    span.setAttribute('data-state', 'empty');
    return span;
  }

  // Fills the holders inside `root` as they scroll into its view.
  function lazy(root) {
    if (!('IntersectionObserver' in window)) {
      return { watch: function (h, photo) { fill(h, photo); } };
    }
    var photoOf = new WeakMap();
    var observer = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) {
        if (!entry.isIntersecting) return;
        observer.unobserve(entry.target);
        fill(entry.target, photoOf.get(entry.target));
      });
    }, { root: root, rootMargin: '48px' });
    return {
      watch: function (h, photo) {
        photoOf.set(h, photo);
        observer.observe(h);
      }
    };
  }

  parts.thumbs = { holder: holder, fill: fill, lazy: lazy, MissingTitle: MissingTitle };
})(this.AlbumParts = this.AlbumParts || {});
