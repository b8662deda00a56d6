// Making the page's own elements: one way, so that every text goes in as text, never as markup.
(function (parts) {
  'use strict';

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // ---- Icons ---------------------------------------------------------------------------

  // Drawn, not borrowed from a font: a symbol that the reader's fonts lack shows as an empty
  // box. Each is a path on a 16-unit square, stroked or filled in the text's colour.
  var Icons = {
    play: { fill: 'M4 2.2v11.6L13.5 8z' },
    pause: { fill: 'M3.5 2h3.2v12H3.5zM9.3 2h3.2v12H9.3z' },
    fit: { stroke: 'M9.5 1.5h5v5M14.5 1.5L9 7M6.5 14.5h-5v-5M1.5 14.5L7 9' },
    previous: { stroke: 'M10.5 2.5L5 8l5.5 5.5' },
    next: { stroke: 'M5.5 2.5L11 8l-5.5 5.5' },
    close: { stroke: 'M3 3l10 10M13 3L3 13' },
    fullscreen: { stroke: 'M1 5V1h4M11 1h4v4M15 11v4h-4M5 15H1v-4' },
    arrow: { fill: 'M1.5 2l13 6-13 6 3.5-6z' }
  };
  var SvgNs = 'http://www.w3.org/2000/svg';

  function icon(name, size) {
    var shape = Icons[name];
    var svg = document.createElementNS(SvgNs, 'svg');
    svg.setAttribute('width', String(size || 16));
    svg.setAttribute('height', String(size || 16));
    svg.setAttribute('viewBox', '0 0 16 16');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    svg.setAttribute('class', 'icon');
    var path = document.createElementNS(SvgNs, 'path');
    path.setAttribute('d', shape.fill || shape.stroke);
    if (shape.fill) {
      path.setAttribute('fill', 'currentColor');
    } else {
      path.setAttribute('fill', 'none');
      path.setAttribute('stroke', 'currentColor');
      path.setAttribute('stroke-width', '2');
      path.setAttribute('stroke-linecap', 'round');
      path.setAttribute('stroke-linejoin', 'round');
    }
    svg.appendChild(path);
    return svg;
  }

  // The same icon as markup, for the map's markers, which take their insides as HTML.
  function iconMarkup(name, size, style) {
    var shape = Icons[name];
    var paint = shape.fill ? 'fill="currentColor"'
        : 'fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"';
    return '<svg width="' + size + '" height="' + size + '" viewBox="0 0 16 16" aria-hidden="true" focusable="false"' +
        (style ? ' style="' + style + '"' : '') + '><path d="' + (shape.fill || shape.stroke) + '" ' + paint + '/></svg>';
  }

  // Puts its icon into every element of `root` that names one in data-icon.
  function drawIcons(root) {
    [].forEach.call(root.querySelectorAll('[data-icon]'), function (holder) {
      holder.textContent = '';
      holder.appendChild(icon(holder.getAttribute('data-icon')));
    });
  }

  // ---- Names cut in the middle ---------------------------------------------------------

  // A name is shown cut to the width it has ("IMG_2023...101502.jpg") and read whole by a
  // screen reader. The cut is made to the measured width: an ellipsis drawn by the browser at
  // a glyph's edge leaves a gap before the tail that reads as a space.
  var measure = null;
  function fontOf(node) {
    var s = getComputedStyle(node);
    return s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily;
  }
  function fit(name) {
    var width = name.clientWidth;
    var shown = name.lastChild;
    if (!width || +name.getAttribute('data-width') === width) return;
    name.setAttribute('data-width', String(width));
    if (!measure) measure = document.createElement('canvas').getContext('2d');
    measure.font = fontOf(shown);
    // A pixel to spare: the canvas and the layout round widths apart.
    var room = width - 1;
    shown.textContent = parts.texts.middleCut(name.firstChild.textContent, function (text) {
      return measure.measureText(text).width <= room;
    });
  }
  var resized = window.ResizeObserver ? new ResizeObserver(function (entries) {
    entries.forEach(function (entry) { fit(entry.target); });
  }) : null;

  function nameElement(label, className) {
    var name = element('span', 'cut-name' + (className ? ' ' + className : ''));
    name.appendChild(element('span', 'name-full visually-hidden', label));
    var shown = element('span', 'name-cut', label);
    shown.setAttribute('aria-hidden', 'true');
    name.appendChild(shown);
    if (resized) resized.observe(name);
    return name;
  }

  // A name element taken off the page is no longer watched.
  function releaseName(name) { if (resized) resized.unobserve(name); }

  parts.dom = {
    element: element, icon: icon, iconMarkup: iconMarkup, drawIcons: drawIcons,
    nameElement: nameElement, releaseName: releaseName
  };
})(this.AlbumParts = this.AlbumParts || {});
