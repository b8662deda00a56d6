// Texts and numbers as the page shows them. Nothing here touches the page or the map, so the
// same file runs under node's test runner.
(function (parts) {
  'use strict';

  // ---- Names -------------------------------------------------------------------------

  // Bytes of a file name that were not UTF-8 arrive as U+DC80..U+DCFF (one per byte).
  function isByteStandIn(code) { return code >= 0xDC80 && code <= 0xDCFF; }

  function displayText(text) {
    if (!/[\uD800-\uDFFF]/.test(text)) return text;
    var out = '';
    for (var i = 0; i < text.length; i++) {
      var code = text.charCodeAt(i);
      if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.length) {
        var next = text.charCodeAt(i + 1);
        if (next >= 0xDC00 && next <= 0xDFFF) { out += text.slice(i, i + 2); i++; continue; }
      }
      out += code >= 0xD800 && code <= 0xDFFF ? '\uFFFD' : text.charAt(i);
    }
    return out;
  }

  function encodedName(name) {
    if (!/[\uD800-\uDFFF]/.test(name)) return encodeURIComponent(name);
    var url = '';
    for (var i = 0; i < name.length; i++) {
      var code = name.charCodeAt(i);
      if (code >= 0xD800 && code <= 0xDBFF && i + 1 < name.length) {
        var next = name.charCodeAt(i + 1);
        if (next >= 0xDC00 && next <= 0xDFFF) { url += encodeURIComponent(name.slice(i, i + 2)); i++; continue; }
      }
      if (isByteStandIn(code)) {
        url += '%' + (code - 0xDC00).toString(16).toUpperCase();
      } else if (code >= 0xD800 && code <= 0xDFFF) {
        url += '%EF%BF%BD';
      } else {
        url += encodeURIComponent(name.charAt(i));
      }
    }
    return url;
  }

  // The photo's address relative to the page, which sits in the photos' folder. Every
  // character is percent-encoded as UTF-8, a stand-in byte as itself, so the browser asks
  // the file system for exactly the name the photo has.
  function fileUrl(name) {
    return './' + encodedName(name).replace(/[!'()*]/g, function (c) {
      return '%' + c.charCodeAt(0).toString(16).toUpperCase();
    });
  }

  // HEIC and HEIF photos by their names' ends: only to word what the page says about a photo
  // the browser could not show, never to decide whether it tries.
  function isHeicName(name) { return /\.(heic|heif|hif)$/i.test(name); }

  // A long name is cut in its middle, not at its end: camera names differ in their last
  // characters ("IMG_20230514_101502.jpg"). The page shows the head with an ellipsis where
  // the space runs out and the tail always; this picks the tail, never splitting a pair.
  var TailLength = 10;
  function nameParts(label) {
    if (label.length <= TailLength + 6) return { head: label, tail: '' };
    var cut = label.length - TailLength;
    var code = label.charCodeAt(cut);
    if (code >= 0xDC00 && code <= 0xDFFF) cut--;
    return { head: label.slice(0, cut), tail: label.slice(cut) };
  }

  // The longest "head...tail" of `label` that `fits` (a test of a text's width): the tail is kept
  // whole while the head can give way, and the head loses its last blanks, so the cut never
  // reads as a space between two words. A text that fits is left whole.
  var Ellipsis = '\u2026';
  function middleCut(label, fits) {
    if (fits(label)) return label;
    var pieces = nameParts(label);
    var head = pieces.head, tail = pieces.tail;
    if (!tail) { tail = head; head = ''; }
    function joined(n) {
      if (n > 0 && n < head.length && /[\uD800-\uDBFF]/.test(head.charAt(n - 1))) n--;
      return head.slice(0, n).replace(/\s+$/, '') + Ellipsis + tail;
    }
    var low = 0, high = head.length;
    if (fits(joined(0))) {
      while (low < high) {
        var middle = Math.ceil((low + high) / 2);
        if (fits(joined(middle))) low = middle; else high = middle - 1;
      }
      return joined(low);
    }
    // Not even the tail fits: it gives way from its start, never splitting a pair.
    for (var from = 1; from < tail.length; from++) {
      if (/[\uDC00-\uDFFF]/.test(tail.charAt(from))) continue;
      var text = Ellipsis + tail.slice(from).replace(/^\s+/, '');
      if (fits(text)) return text;
    }
    return Ellipsis;
  }

  // The album's title from the page's own address: the name of the folder it was saved in.
  function folderTitle(pathname) {
    var segments = String(pathname || '').split('/').filter(function (s) { return s; });
    if (segments.length < 2) return '';
    var folder = segments[segments.length - 2];
    try {
      folder = decodeURIComponent(folder);
    } catch (e) {
      // A name that is not UTF-8 stays as the browser wrote it.
    }
    if (/^[A-Za-z]:$/.test(folder)) return '';
    return folder;
  }

  // ---- Times -------------------------------------------------------------------------

  // A capture time is the camera's clock without a zone; it is shown as it was written.
  function parseCaptureTime(text) {
    var m = /^(\d{4}):(\d{2}):(\d{2})[ T](\d{2}):(\d{2}):(\d{2})/.exec(text);
    if (!m) return null;
    var y = +m[1], mo = +m[2], d = +m[3], h = +m[4], mi = +m[5], s = +m[6];
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return null;
    return new Date(Date.UTC(y, mo - 1, d, h, mi, Math.min(s, 59)));
  }

  // Each format is made once, when it is first needed: making one costs far more than using
  // it, and a page shows some of them only when a view or a day is chosen.
  function once(make) {
    var made = null;
    return { format: function (value) { return (made || (made = make())).format(value); } };
  }
  function dates(options) {
    options.timeZone = 'UTC';
    return once(function () { return new Intl.DateTimeFormat(undefined, options); });
  }
  var dateFormat = dates({ dateStyle: 'medium', timeStyle: 'short' });
  var dayFormat = dates({ dateStyle: 'medium' });
  var weekdayFormat = dates({ weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' });
  var clockFormat = dates({ timeStyle: 'short' });
  var secondsFormat = dates({ timeStyle: 'medium' });
  var dateSecondsFormat = dates({ dateStyle: 'medium', timeStyle: 'medium' });
  var monthDayFormat = dates({ month: 'short', day: 'numeric' });

  function dateText(when) { return dateFormat.format(when); }
  function dayText(when) { return weekdayFormat.format(when); }
  // Short enough for a phone's toolbar; the year where the album spans more than one.
  function shortDayText(when, withYear) { return (withYear ? dayFormat : monthDayFormat).format(when); }
  // To the second, for photos of one minute told apart; the day too where `withDay`.
  function secondsText(when, withDay) { return (withDay ? dateSecondsFormat : secondsFormat).format(when); }

  // The calendar day of a capture time, as "YYYY-MM-DD".
  function dayKey(when) { return when.toISOString().slice(0, 10); }

  function spanText(first, last) {
    if (!first) return '';
    if (first.getTime() === last.getTime()) return dateFormat.format(first);
    if (dayFormat.format(first) === dayFormat.format(last)) {
      return dateFormat.format(first) + ' \u2013 ' + clockFormat.format(last);
    }
    return dateFormat.format(first) + ' \u2013 ' + dateFormat.format(last);
  }

  // Calendar days from the first capture time to the last, both counted.
  function dayCount(first, last) {
    if (!first) return 0;
    return Math.round((Date.parse(dayKey(last)) - Date.parse(dayKey(first))) / 86400000) + 1;
  }

  function plural(n, one, many) { return n === 1 ? '1 ' + one : n + ' ' + many; }

  // ---- Positions ---------------------------------------------------------------------

  function isPair(pair) {
    return Array.isArray(pair) && pair.length === 2 && typeof pair[0] === 'number' &&
        typeof pair[1] === 'number' && isFinite(pair[0]) && isFinite(pair[1]);
  }

  function inRange(pair) {
    return isPair(pair) && Math.abs(pair[0]) <= 90 && Math.abs(pair[1]) <= 180;
  }

  // Five decimals are about a metre: as exact as a camera's position is.
  function degreesText(value, positive, negative) {
    var text = Math.abs(value).toFixed(5);
    if (/^0\.0+$/.test(text)) return text + '\u00B0';
    return text + '\u00B0\u202F' + (value < 0 ? negative : positive);
  }

  function positionText(pair) {
    if (!isPair(pair)) return 'No position';
    return degreesText(pair[0], 'N', 'S') + ', ' + degreesText(pair[1], 'E', 'W');
  }

  // Great-circle distance in metres on a sphere of the Earth's mean radius.
  function distance(a, b) {
    var rad = Math.PI / 180;
    var dLat = (b[0] - a[0]) * rad;
    var dLng = (b[1] - a[1]) * rad;
    var h = Math.sin(dLat / 2) * Math.sin(dLat / 2) +
        Math.cos(a[0] * rad) * Math.cos(b[0] * rad) * Math.sin(dLng / 2) * Math.sin(dLng / 2);
    return 2 * 6371008.8 * Math.asin(Math.min(1, Math.sqrt(h)));
  }

  function routeLength(positions) {
    var total = 0;
    for (var i = 1; i < positions.length; i++) total += distance(positions[i - 1], positions[i]);
    return total;
  }

  var wholeNumber = once(function () { return new Intl.NumberFormat(undefined, { maximumFractionDigits: 0 }); });
  var oneDecimal = once(function () {
    return new Intl.NumberFormat(undefined, { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  });

  function distanceText(metres) {
    if (metres < 1000) return wholeNumber.format(Math.round(metres)) + ' m';
    if (metres < 100000) return oneDecimal.format(metres / 1000) + ' km';
    return wholeNumber.format(metres / 1000) + ' km';
  }

  // ---- Links -------------------------------------------------------------------------

  // "#12" names the twelfth photo; anything else names none.
  function photoNumberOf(hash, count) {
    var m = /^#(\d{1,4})$/.exec(hash || '');
    if (!m) return -1;
    var n = +m[1];
    return n >= 1 && n <= count ? n - 1 : -1;
  }

  parts.texts = {
    displayText: displayText,
    fileUrl: fileUrl,
    isHeicName: isHeicName,
    nameParts: nameParts,
    middleCut: middleCut,
    folderTitle: folderTitle,
    parseCaptureTime: parseCaptureTime,
    dateText: dateText,
    dayText: dayText,
    shortDayText: shortDayText,
    secondsText: secondsText,
    dayKey: dayKey,
    spanText: spanText,
    dayCount: dayCount,
    plural: plural,
    isPair: isPair,
    inRange: inRange,
    positionText: positionText,
    distance: distance,
    routeLength: routeLength,
    distanceText: distanceText,
    photoNumberOf: photoNumberOf
  };
})(this.AlbumParts = this.AlbumParts || {});
