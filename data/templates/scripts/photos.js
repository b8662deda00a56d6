// The album's photos as the page uses them, made from the lists the program wrote. Nothing
// here touches the page or the map, so the same file runs under node's test runner.
(function (parts) {
  'use strict';

  var ThumbnailPrefix = 'data:image/jpeg;base64,';

  function textAt(list, i) { return Array.isArray(list) && i < list.length ? String(list[i]) : ''; }

  // Only a JPEG data: address is used as a picture; anything else counts as no thumbnail.
  function thumbnailAt(list, i) {
    var text = textAt(list, i);
    return text.indexOf(ThumbnailPrefix) === 0 && text.length > ThumbnailPrefix.length ? text : '';
  }

  // An EXIF Orientation, 1 to 8; anything else, or a page without the list, leaves the
  // thumbnail as it is stored.
  function orientationAt(list, i) {
    var value = Array.isArray(list) && i < list.length ? list[i] : 1;
    return typeof value === 'number' && value % 1 === 0 && value >= 1 && value <= 8 ? value : 1;
  }

  // The direction the camera faced: { degrees from 0 up to 360, north: 'T' (true) or 'M'
  // (magnetic) }, or null.
  function directionAt(list, i) {
    var value = Array.isArray(list) && i < list.length ? list[i] : null;
    if (!Array.isArray(value) || typeof value[0] !== 'number' || !isFinite(value[0]) ||
        (value[1] !== 'T' && value[1] !== 'M')) {
      return null;
    }
    return { degrees: (value[0] % 360 + 360) % 360, north: value[1] };
  }

  // "Camera faced 124 degrees from true north" (with the degree sign): whole degrees, as a
  // compass reads them.
  function directionText(direction) {
    return 'Camera faced ' + Math.round(direction.degrees) % 360 + '\u00B0 from ' +
        (direction.north === 'M' ? 'magnetic' : 'true') + ' north';
  }

  // The photos in the page's order: those with a capture time and a position in the order they
  // were taken (which is the table's), then those without a capture time, then those whose
  // position is missing or outside the globe. Each kind is shown apart in the list; only the
  // first kind makes the route, and the last is not on the map.
  // A text of the photo made when first read: most are read only for the entries, popups and
  // markers that come into view, and formatting a thousand dates was part of the page's start.
  function lazyText(photo, key, make) {
    Object.defineProperty(photo, key, {
      configurable: true,
      enumerable: true,
      get: function () {
        var text = make(photo);
        Object.defineProperty(photo, key, { value: text, writable: true, enumerable: true, configurable: true });
        return text;
      }
    });
  }

  function buildAlbum(data, texts) {
    var timeLabelOf = function (photo) {
      return photo.when ? texts.dateText(photo.when) : texts.displayText(photo.time ? photo.time : 'No capture time');
    };
    var placeLabelOf = function (photo) { return texts.positionText(photo.position); };
    var lists = [data.names, data.times, data.positions];
    var count = Math.max(0, Math.floor(+data.count) || 0);
    lists.forEach(function (list) { count = Math.min(count, Array.isArray(list) ? list.length : 0); });
    var timed = [], untimed = [], outside = [];
    for (var i = 0; i < count; i++) {
      var raw = data.positions[i];
      var photo = {
        tableIndex: i,
        name: textAt(data.names, i),
        time: textAt(data.times, i),
        rawPosition: texts.isPair(raw) ? raw : null,
        position: texts.inRange(raw) ? [raw[0], raw[1]] : null,
        thumbnail: thumbnailAt(data.thumbnails, i),
        orientation: orientationAt(data.orientations, i),
        direction: directionAt(data.directions, i)
      };
      photo.directionLabel = photo.direction ? directionText(photo.direction) : '';
      photo.label = texts.displayText(photo.name);
      photo.when = texts.parseCaptureTime(photo.time);
      lazyText(photo, 'timeLabel', timeLabelOf);
      photo.day = photo.when ? texts.dayKey(photo.when) : '';
      photo.url = texts.fileUrl(photo.name);
      if (!photo.position) {
        photo.kind = 'outside';
        photo.placeLabel = photo.rawPosition
          ? 'Position out of range (' + photo.rawPosition.join(', ') + ')' : 'No position';
        outside.push(photo);
      } else {
        lazyText(photo, 'placeLabel', placeLabelOf);
        photo.kind = photo.when ? 'timed' : 'untimed';
        (photo.when ? timed : untimed).push(photo);
      }
    }
    var photos = timed.concat(untimed, outside);
    photos.forEach(function (photo, index) { photo.index = index; });

    // Photos at one identical position form a spot, shown as one marker where they were taken.
    var spots = [];
    var spotOf = Object.create(null);
    photos.forEach(function (photo) {
      if (!photo.position) return;
      var key = photo.position[0] + ',' + photo.position[1];
      var spot = spotOf[key];
      if (!spot) {
        spot = spotOf[key] = { index: spots.length, position: photo.position, photos: [] };
        spots.push(spot);
      }
      spot.photos.push(photo);
      photo.spot = spot;
    });

    var first = timed.length ? timed[0].when : null;
    var last = timed.length ? timed[timed.length - 1].when : null;
    var routePositions = timed.map(function (p) { return p.position; });
    // The days that have photos, in order: what the day filter offers and the title counts.
    var dayKeys = [];
    timed.forEach(function (p) { if (dayKeys.indexOf(p.day) < 0) dayKeys.push(p.day); });
    return {
      photos: photos,
      spots: spots,
      route: timed,
      untimed: untimed,
      outside: outside,
      onMap: timed.length + untimed.length,
      first: first,
      last: last,
      dayKeys: dayKeys,
      days: dayKeys.length,
      distance: texts.routeLength(routePositions)
    };
  }

  // The thumbnails' list from its text. The program writes ["...","",...] with nothing but
  // base64 inside the quotes; such a text is cut at the quotes, which takes well under a
  // millisecond where JSON.parse takes tens of them for a thousand thumbnails, and gives the
  // same strings (no item holds a quote or a backslash). Any other text is read as JSON; one
  // that is not a JSON list gives no thumbnails, and the photos stand in for them.
  function thumbnailList(text) {
    text = String(text).trim();
    if (text === '[]') return [];
    if (text.slice(0, 2) === '["' && text.slice(-2) === '"]' && text.indexOf('\\') < 0) {
      var items = text.slice(2, -2).split('","');
      if (items.every(function (item) { return item.indexOf('"') < 0; })) return items;
    }
    try {
      var list = JSON.parse(text);
      return Array.isArray(list) ? list : [];
    } catch (e) {
      return [];
    }
  }

  // The thumbnails when they come apart from the other lists (in the table's order, as those).
  function attachThumbnails(album, list) {
    album.photos.forEach(function (photo) { photo.thumbnail = thumbnailAt(list, photo.tableIndex); });
  }

  // The line under the title: how many photos, when, on how many days and how far; for the
  // chosen `day` ("YYYY-MM-DD") the same of that day and which of the days it is.
  function summaryText(album, texts, day) {
    var route = album.route;
    var count = album.photos.length;
    var distance = album.distance;
    if (day) {
      route = route.filter(function (p) { return p.day === day; });
      count = route.length;
      distance = texts.routeLength(route.map(function (p) { return p.position; }));
    }
    var out = [texts.plural(count, 'photo', 'photos')];
    if (route.length) out.push(texts.spanText(route[0].when, route[route.length - 1].when));
    if (day) out.push('Day ' + (album.dayKeys.indexOf(day) + 1) + ' of ' + album.days);
    else if (album.days > 1) out.push(album.days + ' days');
    if (route.length > 1 && distance >= 1) out.push(texts.distanceText(distance));
    return out.join(' \u00B7 ');
  }

  parts.photos = {
    buildAlbum: buildAlbum, thumbnailList: thumbnailList, attachThumbnails: attachThumbnails, summaryText: summaryText
  };
})(this.AlbumParts = this.AlbumParts || {});
