// Small pictures of the photos for the list, the map's previews, the popups and the gallery.
// A photo's thumbnail from its file comes with the page; a photo without one is decoded from
// its full file only when its picture comes into view, straight down to a small canvas, a
// couple at a time, so memory stays bounded however many photos the album holds.
//
// Every small picture of a photo is made by fill(), and shows the photo as the large view
// does: the browser turns a full photo by its EXIF Orientation itself, but a thumbnail is
// stored as the sensor saw it (an upright phone photo lies on its side), so one that needs a
// turn is drawn turned onto a canvas (upright()), and never shown as stored.
(function (parts) {
  'use strict';

  var MaxSide = 192;
  var Running = 2;
  var MissingTitle = 'Not found next to the album page';

  var queue = [];
  var running = 0;
  // The thumbnails come last in the page, after the parts that make it usable; until they are
  // there a picture waits for them instead of decoding its full photo.
  var arrived = false;
  var waiting = [];

  // The newest wish first: the pictures in view now, not those scrolled past a moment ago.
  function next() {
    while (running < Running && queue.length) {
      var job = queue.pop();
      if (!job.holder.isConnected && !job.force) { job.holder.setAttribute('data-state', 'empty'); continue; }
      running++;
      job.holder.setAttribute('data-state', 'loading');
      decodeSmall(job.holder, job.photo).then(done, done);
    }
  }

  // A picture that left the view before its turn is not decoded; it waits to come back.
  function forget(holder) {
    [queue, waiting].forEach(function (jobs) {
      for (var i = jobs.length - 1; i >= 0; i--) {
        if (jobs[i].holder === holder) {
          jobs.splice(i, 1);
          holder.setAttribute('data-state', 'empty');
        }
      }
    });
  }
  function done() { running--; next(); }

  // The small pictures made from full photos, the newest last: a list makes its entries anew
  // as they come back into view, and a photo read a moment ago is not read again. Bounded, so
  // memory stays bounded however far the list is scrolled.
  var Kept = 200;
  var madeSmall = new Map();
  function keepSmall(photo, canvas) {
    madeSmall.delete(photo);
    madeSmall.set(photo, canvas);
    if (madeSmall.size > Kept) madeSmall.delete(madeSmall.keys().next().value);
  }
  // The kept picture of the photo for a new holder: itself if no other holder shows it, else a
  // copy.
  function keptSmall(photo) {
    var canvas = madeSmall.get(photo);
    if (!canvas) return null;
    if (canvas.isConnected) {
      var copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      copy.getContext('2d').drawImage(canvas, 0, 0);
      return copy;
    }
    keepSmall(photo, canvas);
    return canvas;
  }

  // A HEIC photo is there but cannot be shown here: it is not said to be missing.
  function setMissing(holder, photo) {
    holder.setAttribute('data-state', 'missing');
    holder.title = parts.texts.isHeicName(photo.name) ? 'This browser cannot show HEIC photos' : MissingTitle;
  }

  function decodeSmall(holder, photo) {
    return new Promise(function (resolve) {
      var img = new Image();
      img.decoding = 'async';
      img.onerror = function () { setMissing(holder, photo); resolve(); };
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
          keepSmall(photo, canvas);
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

  // How each EXIF Orientation maps the stored picture (w x h) onto the upright one: the
  // canvas transform [a, b, c, d, e, f], its offsets in units of the stored width and
  // height. 5 to 8 swap the sides.
  var Turns = {
    2: function (w, h) { return [-1, 0, 0, 1, w, 0]; },   // mirrored left to right
    3: function (w, h) { return [-1, 0, 0, -1, w, h]; },  // half a turn
    4: function (w, h) { return [1, 0, 0, -1, 0, h]; },   // mirrored top to bottom
    5: function (w, h) { return [0, 1, 1, 0, 0, 0]; },    // mirrored along the falling diagonal
    6: function (w, h) { return [0, 1, -1, 0, h, 0]; },   // a quarter turn clockwise
    7: function (w, h) { return [0, -1, -1, 0, h, w]; },  // mirrored along the rising diagonal
    8: function (w, h) { return [0, -1, 1, 0, 0, w]; }    // a quarter turn anticlockwise
  };

  // A canvas with `source` (an image of `width` x `height` as stored) turned and mirrored as
  // EXIF Orientation `orientation` says.
  function upright(source, width, height, orientation) {
    var sideways = orientation >= 5;
    var canvas = document.createElement('canvas');
    canvas.width = sideways ? height : width;
    canvas.height = sideways ? width : height;
    var g = canvas.getContext('2d');
    var turn = Turns[orientation];
    if (turn) g.setTransform.apply(g, turn(width, height));
    g.drawImage(source, 0, 0, width, height);
    return canvas;
  }

  // Puts the photo's small picture into `holder` (an element of class "thumb") now.
  function fill(holder, photo, force) {
    var state = holder.getAttribute('data-state');
    if (state !== 'empty') return;
    if (!arrived) {
      holder.setAttribute('data-state', 'waiting');
      waiting.push({ holder: holder, photo: photo, force: force });
      return;
    }
    var kept = photo.thumbnail ? null : keptSmall(photo);
    if (kept) {
      holder.appendChild(kept);
      holder.setAttribute('data-state', 'loaded');
      return;
    }
    holder.setAttribute('data-state', 'loading');
    if (photo.thumbnail) {
      // A thumbnail that needs a turn is read off the page and only its turned canvas shown.
      var turned = photo.orientation > 1;
      var img = document.createElement('img');
      img.alt = '';
      img.decoding = 'async';
      img.onload = function () {
        if (turned) {
          holder.appendChild(upright(img, img.naturalWidth, img.naturalHeight, photo.orientation));
          img.removeAttribute('src');
        }
        holder.setAttribute('data-state', 'loaded');
      };
      // A thumbnail the browser cannot read: the photo itself stands in.
      img.onerror = function () {
        img.remove();
        holder.setAttribute('data-state', 'queued');
        queue.push({ holder: holder, photo: photo, force: force });
        next();
      };
      img.src = photo.thumbnail;
      if (!turned) holder.appendChild(img);
    } else {
      holder.setAttribute('data-state', 'queued');
      queue.push({ holder: holder, photo: photo, force: force });
      next();
    }
  }

  // The thumbnails are known now (photos without one have ""): the pictures that waited for
  // them and are still shown are filled.
  function thumbnailsArrived() {
    if (arrived) return;
    arrived = true;
    waiting.splice(0).forEach(function (job) {
      job.holder.setAttribute('data-state', 'empty');
      if (job.holder.isConnected || job.force) fill(job.holder, job.photo, job.force);
    });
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
      return { watch: function (h, photo) { fill(h, photo); }, unwatch: forget };
    }
    var photoOf = new WeakMap();
    var observer = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) {
        var holder = entry.target;
        if (!entry.isIntersecting) {
          var waits = holder.getAttribute('data-state');
          if (waits === 'queued' || waits === 'waiting') forget(holder);
          return;
        }
        fill(holder, photoOf.get(holder));
        var state = holder.getAttribute('data-state');
        if (state === 'loaded' || state === 'missing' || holder.querySelector('img')) observer.unobserve(holder);
      });
    }, { root: root, rootMargin: '48px' });
    // Watched until the picture is there, so one scrolled past comes back to the queue. One
    // watcher for all: a list makes and takes away its entries as it scrolls.
    var settled = new MutationObserver(function (changes) {
      changes.forEach(function (change) {
        if (!photoOf.has(change.target)) return;
        var state = change.target.getAttribute('data-state');
        if (state === 'loaded' || state === 'missing') observer.unobserve(change.target);
      });
    });
    settled.observe(root, { attributes: true, attributeFilter: ['data-state'], subtree: true });
    return {
      watch: function (h, photo) {
        photoOf.set(h, photo);
        observer.observe(h);
      },
      // A holder taken off the page: no longer watched, and not decoded for.
      unwatch: function (h) {
        observer.unobserve(h);
        forget(h);
      }
    };
  }

  parts.thumbs = {
    holder: holder, fill: fill, lazy: lazy, thumbnailsArrived: thumbnailsArrived, upright: upright,
    MissingTitle: MissingTitle
  };
})(this.AlbumParts = this.AlbumParts || {});
