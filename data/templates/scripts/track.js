// The track the program drew from the trip's track logs: its segments, where each photo of the
// route lies on it, which legs between photos it covers and how long they are along it.
// Nothing here touches the page or the map, so the same file runs under node's test runner.
(function (parts) {
  'use strict';

  // A photo farther than this from the track is not on it: its legs are drawn straight. A photo
  // placed from the track lies on it within the track's tolerance; a camera's own GPS and a
  // phone's track of the same walk differ by some tens of metres.
  var NearMetres = 100;
  var MetresPerDegree = 6371008.8 * Math.PI / 180;

  function isPoint(p) {
    return Array.isArray(p) && typeof p[0] === 'number' && typeof p[1] === 'number' &&
        Math.abs(p[0]) <= 90 && Math.abs(p[1]) <= 180;
  }

  // [[lat, lon, seconds], ...] lists as the program writes them; anything else is left out, and
  // a segment of fewer than two points draws nothing. Segments in the order of their times.
  // The program's own lists are used as they are (a third number is an altitude to the map,
  // which it ignores): a route of 20,000 points is read at the page's start.
  function readSegments(list) {
    var segments = [];
    (Array.isArray(list) ? list : []).forEach(function (raw) {
      if (!Array.isArray(raw)) return;
      var points = raw.every(isPoint) ? raw : raw.filter(isPoint);
      if (points.length >= 2) segments.push({ points: points });
    });
    var startOf = function (segment) { return typeof segment.points[0][2] === 'number' ? segment.points[0][2] : 0; };
    segments.sort(function (a, b) { return startOf(a) - startOf(b); });
    segments.forEach(function (segment) {
      // The longitudes made continuous, so that a segment across the 180th meridian is drawn
      // the short way.
      var shift = 0;
      var copied = false;
      for (var i = 1; i < segment.points.length; i++) {
        var lng = segment.points[i][1] + shift;
        var previous = segment.points[i - 1][1];
        if (!shift && Math.abs(lng - previous) <= 180) continue;
        while (lng - previous > 180) { shift -= 360; lng -= 360; }
        while (lng - previous < -180) { shift += 360; lng += 360; }
        if (!copied) { segment.points = segment.points.slice(); copied = true; }
        segment.points[i] = [segment.points[i][0], lng, segment.points[i][2]];
      }
      var south = 90, north = -90, west = Infinity, east = -Infinity;
      segment.points.forEach(function (p) {
        south = Math.min(south, p[0]); north = Math.max(north, p[0]);
        west = Math.min(west, p[1]); east = Math.max(east, p[1]);
      });
      segment.box = [south, west, north, east];
    });
    return segments;
  }

  function wrap(lng) { return ((lng + 180) % 360 + 360) % 360 - 180; }

  // Where `position` meets the edge from a to b on a plane touching the earth there: the
  // fraction along the edge and the metres to it.
  function onEdge(a, b, position) {
    var k = Math.cos(position[0] * Math.PI / 180);
    var ax = wrap(a[1] - position[1]) * k, ay = a[0] - position[0];
    var bx = ax + (b[1] - a[1]) * k, by = b[0] - position[0];
    var dx = bx - ax, dy = by - ay;
    var length2 = dx * dx + dy * dy;
    var t = length2 > 0 ? Math.max(0, Math.min(1, -(ax * dx + ay * dy) / length2)) : 0;
    return { t: t, metres: Math.sqrt(Math.pow(ax + t * dx, 2) + Math.pow(ay + t * dy, 2)) * MetresPerDegree };
  }

  function near(box, position) {
    var margin = NearMetres / MetresPerDegree;
    var lngMargin = margin / Math.max(0.01, Math.cos(position[0] * Math.PI / 180));
    var lng = position[1];
    // The box's longitudes may run past 180 where the segment crosses it.
    while (lng < box[1] - lngMargin) lng += 360;
    return position[0] >= box[0] - margin && position[0] <= box[2] + margin &&
        lng >= box[1] - lngMargin && lng <= box[3] + lngMargin;
  }

  // Each photo's place on the track, { segment, at } with `at` an index and a fraction along
  // it, or null. The photos are in the order they were taken, and so is the track: each photo
  // is looked for from the last one's place on, on the first stretch that passes near it (a
  // walk that comes back past the same place passes it twice), at the point of that stretch
  // nearest to it.
  function anchor(segments, photos) {
    var from = { segment: 0, edge: 0 };
    return photos.map(function (photo) {
      var position = photo.position;
      if (!position) return null;
      for (var s = from.segment; s < segments.length; s++) {
        var segment = segments[s];
        if (!near(segment.box, position)) continue;
        var best = null;
        for (var e = s === from.segment ? from.edge : 0; e < segment.points.length - 1; e++) {
          var hit = onEdge(segment.points[e], segment.points[e + 1], position);
          if (hit.metres <= NearMetres) {
            if (!best || hit.metres < best.metres) best = { segment: s, at: e + hit.t, metres: hit.metres };
          } else if (best) {
            break;
          }
        }
        if (best) {
          from = { segment: s, edge: Math.floor(best.at) };
          return best;
        }
      }
      return null;
    });
  }

  // The points of a segment from one place on it to a later one, the places themselves
  // included.
  function between(segment, from, to) {
    function at(x) {
      var i = Math.min(Math.floor(x), segment.points.length - 2);
      var t = x - i, a = segment.points[i], b = segment.points[i + 1];
      return [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
    }
    var out = [at(from)];
    for (var i = Math.floor(from) + 1; i <= to; i++) out.push(segment.points[i]);
    out.push(at(to));
    return out;
  }

  // The track of the album: `route` are the photos of the route in the order they were taken.
  function build(list, route, texts) {
    var segments = readSegments(list);
    var anchors = segments.length ? anchor(segments, route) : route.map(function () { return null; });
    route.forEach(function (photo, i) { photo.trackAnchor = anchors[i]; });
    // The length along each segment up to each of its points, so that the length between two
    // places on it is a subtraction.
    segments.forEach(function (segment) {
      var along = segment.along = new Float64Array(segment.points.length);
      for (var i = 1; i < segment.points.length; i++) {
        along[i] = along[i - 1] + texts.distance(segment.points[i - 1], segment.points[i]);
      }
    });
    function alongAt(segment, x) {
      var i = Math.min(Math.floor(x), segment.points.length - 2);
      return segment.along[i] + (segment.along[i + 1] - segment.along[i]) * (x - i);
    }
    function covered(a, b) {
      var from = a.trackAnchor, to = b.trackAnchor;
      return from && to && from.segment === to.segment && to.at >= from.at;
    }

    // The track between two photos of the route, when both lie on one segment of it.
    function leg(a, b) {
      if (!covered(a, b)) return null;
      return between(segments[a.trackAnchor.segment], a.trackAnchor.at, b.trackAnchor.at);
    }
    // The length of the route through `photos` (in the order taken): along the track where it
    // covers a leg, straight where it does not.
    function length(photos) {
      var total = 0;
      for (var i = 1; i < photos.length; i++) {
        var a = photos[i - 1], b = photos[i];
        if (covered(a, b)) {
          var segment = segments[a.trackAnchor.segment];
          total += alongAt(segment, b.trackAnchor.at) - alongAt(segment, a.trackAnchor.at);
        } else {
          total += texts.distance(a.position, b.position);
        }
      }
      return total;
    }
    return { segments: segments, leg: leg, covered: covered, length: length };
  }

  parts.track = { build: build, readSegments: readSegments, NearMetres: NearMetres };
})(this.AlbumParts = this.AlbumParts || {});
