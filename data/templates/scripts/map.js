// The map: tiles with the world outline beneath them, a marker per spot where photos were
// taken, groups of nearby spots, the route with its direction, and the chosen photo's popup.
(function (parts) {
  'use strict';

  var StreetZoom = 16;
  // After this many failed tiles and none loaded the page stops asking and draws the outline.
  var FailuresBeforeOffline = 6;
  var reduceMotion = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  var canHover = window.matchMedia && window.matchMedia('(hover: hover)').matches;

  var element = parts.dom.element;

  // The world outline's rings with their longitudes made continuous, so that a shape across
  // the date line (Chukotka, Fiji) is drawn as itself and not as a band round the globe; the
  // page draws it again one world to each side.
  function continuousRings(geometry) {
    var polygons = geometry.type === 'Polygon' ? [geometry.coordinates]
        : geometry.type === 'MultiPolygon' ? geometry.coordinates : [];
    var out = [];
    polygons.forEach(function (polygon) {
      out.push(polygon.map(function (ring) {
        var shift = 0;
        var previous = null;
        return ring.map(function (point) {
          var lng = point[0] + shift;
          if (previous !== null) {
            while (lng - previous > 180) { shift -= 360; lng -= 360; }
            while (lng - previous < -180) { shift += 360; lng += 360; }
          }
          previous = lng;
          return [point[1], lng];
        });
      }));
    });
    return out;
  }

  function fitView(map, photos, animate, deepest) {
    var bounds = L.latLngBounds(photos.map(function (p) { return p.position; }));
    if (!bounds.isValid()) {
      map.setView([20, 0], 1, { animate: animate });
    } else if (bounds.getNorthEast().equals(bounds.getSouthWest())) {
      map.setView(bounds.getCenter(), deepest, { animate: animate });
    } else {
      map.fitBounds(bounds, { padding: [36, 36], maxZoom: deepest, animate: animate });
    }
  }

  function create(album, hooks) {
    var texts = parts.texts;
    var thumbs = parts.thumbs;
    var map = L.map('map', {
      maxZoom: 19, minZoom: 0, worldCopyJump: true, zoomSnap: 0.25, zoomDelta: 1
    });
    // The photos' view from the start, before any layer asks for tiles.
    fitView(map, album.photos.filter(function (p) { return p.position; }), false, StreetZoom);
    map.attributionControl.addAttribution('World outline: Natural Earth');
    var attribution = map.attributionControl.getContainer();
    // On a small screen the credits take one line; a tap shows them whole.
    attribution.addEventListener('click', function (event) {
      if (event.target.closest('a')) return;
      attribution.classList.toggle('is-open');
    });

    // ---- The outline, under the tiles and alone when there are none --------------------

    map.createPane('outline');
    map.getPane('outline').style.zIndex = 150;
    map.getPane('outline').style.pointerEvents = 'none';
    var outlineRenderer = L.canvas({ pane: 'outline', padding: 0.5 });
    var outlineDrawn = false;
    function drawOutline() {
      if (outlineDrawn) return;
      outlineDrawn = true;
      var world = JSON.parse(window.ALBUM_WORLD_OUTLINE);
      var land = topojson.feature(world, world.objects.land);
      var shapes = [];
      (land.features || [land]).forEach(function (feature) {
        continuousRings(feature.geometry || feature).forEach(function (polygon) { shapes.push(polygon); });
      });
      var borders = topojson.mesh(world, world.objects.countries, function (a, b) { return a !== b; });
      var lines = continuousRings({ type: 'Polygon', coordinates: borders.coordinates })[0] || [];
      [-360, 0, 360].forEach(function (offset) {
        var moved = function (ring) { return ring.map(function (p) { return [p[0], p[1] + offset]; }); };
        L.polygon(shapes.map(function (polygon) { return polygon.map(moved); }), {
          pane: 'outline', renderer: outlineRenderer, interactive: false,
          color: '#aab8a6', weight: 1, fillColor: '#f1f0e8', fillOpacity: 1
        }).addTo(map);
        L.polyline(lines.map(moved), {
          pane: 'outline', renderer: outlineRenderer, interactive: false,
          color: '#c4bba5', weight: 0.8
        }).addTo(map);
      });
    }

    // A grid of degrees over the outline, so a map without tiles still shows scale and
    // direction at street zoom.
    var graticule = L.layerGroup();
    function drawGraticule() {
      graticule.clearLayers();
      var bounds = map.getBounds();
      var span = Math.max(bounds.getNorth() - bounds.getSouth(), 1e-6);
      var steps = [30, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0005, 0.0002, 0.0001];
      var step = steps.filter(function (s) { return span / s >= 3; })[0] || 0.0001;
      var style = { pane: 'outline', renderer: outlineRenderer, interactive: false, color: '#c9c4b4', weight: 1, dashArray: '4 4' };
      var west = Math.floor(bounds.getWest() / step) * step;
      var south = Math.floor(Math.max(bounds.getSouth(), -85) / step) * step;
      for (var lng = west, n = 0; lng <= bounds.getEast() && n < 60; lng += step, n++) {
        graticule.addLayer(L.polyline([[Math.max(bounds.getSouth(), -85), lng], [Math.min(bounds.getNorth(), 85), lng]], style));
      }
      for (var lat = south, m = 0; lat <= Math.min(bounds.getNorth(), 85) && m < 60; lat += step, m++) {
        graticule.addLayer(L.polyline([[lat, bounds.getWest()], [lat, bounds.getEast()]], style));
      }
    }
    function showGraticule(on) {
      if (on && !map.hasLayer(graticule)) {
        graticule.addTo(map);
        map.on('moveend', drawGraticule);
        drawGraticule();
      } else if (!on && map.hasLayer(graticule)) {
        graticule.remove();
        map.off('moveend', drawGraticule);
      }
    }

    // ---- Tiles ---------------------------------------------------------------------------

    var notice = element('div', 'map-notice');
    notice.setAttribute('role', 'status');
    notice.appendChild(element('span', 'notice-long', 'Map tiles cannot be loaded now; the world outline is shown instead.'));
    notice.appendChild(element('span', 'notice-short', 'No map tiles now: the world outline is shown.'));
    var retry = element('button', null, 'Try again');
    retry.type = 'button';
    notice.appendChild(retry);
    notice.hidden = true;
    map.getContainer().appendChild(notice);
    L.DomEvent.disableClickPropagation(notice);

    var baseLayers = {};
    var tileLayers = [];
    var lastTileLayer = null;
    var outlineOnly = L.layerGroup();
    outlineOnly.options = { maxNativeZoom: 17 };
    (window.ALBUM_TILE_SOURCES || []).forEach(function (source) {
      var layer = L.tileLayer(source.url, {
        attribution: source.attribution,
        maxNativeZoom: source.maxNativeZoom || 18,
        maxZoom: source.maxNativeZoom || 18,
        subdomains: source.subdomains || 'abc'
      });
      var loaded = 0;
      var failed = 0;
      layer.on('add', function () { loaded = 0; failed = 0; lastTileLayer = layer; });
      layer.on('tileload', function () { loaded++; });
      layer.on('tileerror', function () {
        drawOutline();
        failed++;
        if (!loaded && failed >= FailuresBeforeOffline && map.hasLayer(layer)) goOffline();
      });
      baseLayers[source.name] = layer;
      tileLayers.push(layer);
    });
    baseLayers['Outline only'] = outlineOnly;

    function goOffline() {
      tileLayers.forEach(function (layer) { if (map.hasLayer(layer)) map.removeLayer(layer); });
      map.addLayer(outlineOnly);
      notice.hidden = false;
    }
    retry.addEventListener('click', function () {
      notice.hidden = true;
      map.removeLayer(outlineOnly);
      map.addLayer(lastTileLayer || tileLayers[0]);
    });
    outlineOnly.on('add', function () { drawOutline(); showGraticule(true); });
    outlineOnly.on('remove', function () { showGraticule(false); });

    // The deepest zoom is the one the shown layer has tiles for: deeper would only enlarge.
    function limitZoom(layer) {
      var deepest = layer.options.maxNativeZoom || 18;
      map.setMaxZoom(deepest);
      if (map.getZoom() > deepest) map.setZoom(deepest);
    }
    map.on('baselayerchange', function (event) {
      limitZoom(event.layer);
      if (event.layer !== outlineOnly) notice.hidden = true;
    });
    var firstLayer = baseLayers[Object.keys(baseLayers)[0]];
    firstLayer.addTo(map);
    limitZoom(firstLayer);
    L.control.layers(baseLayers, null, { position: 'topright' }).addTo(map);
    L.control.scale({ position: 'bottomleft' }).addTo(map);

    function streetZoom() { return Math.min(StreetZoom, map.getMaxZoom()); }

    // ---- Markers -------------------------------------------------------------------------

    // A group's marker is a button: its name says what the number counts.
    var GroupIcon = L.DivIcon.extend({
      createIcon: function (old) {
        var div = L.DivIcon.prototype.createIcon.call(this, old);
        div.setAttribute('aria-label', this.options.label);
        return div;
      }
    });
    var pinIcon = L.divIcon({ className: 'photo-pin', iconSize: [16, 16], html: '' });
    var currentIcon = L.divIcon({ className: 'current-pin', iconSize: [22, 22], html: '' });

    // A cone out of the marker towards where the camera faced, north up. It starts clear of
    // the marker's disc, so it never covers it; a dashed edge where the degrees count from
    // magnetic north, which is not the map's.
    var ConePath = 'M-5.9 -11.6L-14.6 -27.4A31 31 0 0 1 14.6 -27.4L5.9 -11.6A13 13 0 0 0 -5.9 -11.6Z';
    function cone(direction) {
      return '<svg class="photo-cone' + (direction.north === 'M' ? ' is-magnetic' : '') +
          '" viewBox="-32 -32 64 64" aria-hidden="true" focusable="false" style="transform: ' +
          'translate(-50%, -50%) rotate(' + direction.degrees.toFixed(1) + 'deg)"><path d="' +
          ConePath + '"/></svg>';
    }
    function photoIcon(photo) {
      if (!photo.direction) return pinIcon;
      return L.divIcon({ className: 'photo-pin has-cone', iconSize: [16, 16], html: cone(photo.direction) });
    }
    function chosenIcon(photo) {
      if (!photo.direction) return currentIcon;
      return L.divIcon({ className: 'current-pin has-cone', iconSize: [22, 22], html: cone(photo.direction) });
    }
    function spotIcon(n) {
      return L.divIcon({ className: 'photo-pin photo-spot', iconSize: [26, 26], html: '<span>' + n + '</span>' });
    }

    function previewContent(photos) {
      var box = element('div', 'preview');
      var holder = thumbs.holder(photos[0]);
      box.appendChild(holder);
      thumbs.fill(holder, photos[0], true);
      box.appendChild(element('span', 'preview-name', photos.length > 1
          ? photos.length + ' photos here' : photos[0].label));
      if (photos.length === 1) box.appendChild(element('span', 'preview-time', photos[0].timeLabel));
      return box;
    }

    var cluster = L.markerClusterGroup({
      maxClusterRadius: 44,
      showCoverageOnHover: false,
      spiderfyOnMaxZoom: false,
      zoomToBoundsOnClick: false,
      // Groups change at once with the zoom: an animation of 1000 markers costs more than it
      // shows, and leaves markers half-drawn when a flight follows it.
      animate: false,
      chunkedLoading: true,
      chunkProgress: function (processed, total) {
        if (processed === total && hooks.onMarkersReady) setTimeout(hooks.onMarkersReady, 0);
      },
      iconCreateFunction: function (group) {
        var n = 0;
        group.getAllChildMarkers().forEach(function (m) { n += m.options.photos.length; });
        var size = n < 10 ? 34 : n < 100 ? 40 : 48;
        return new GroupIcon({ html: '<span>' + n + '</span>', className: 'photo-cluster', iconSize: L.point(size, size),
          label: n + ' photos in this group' });
      }
    });
    // A marker's preview is bound when the pointer first comes over it: most markers are
    // never hovered, and binding a thousand of them cost the page's start.
    if (canHover) {
      cluster.on('mouseover', function (event) {
        var marker = event.layer;
        if (!marker || !marker.options.photos || marker.getTooltip()) return;
        marker.bindTooltip(function () { return previewContent(marker.options.photos); },
          { direction: 'top', offset: [0, -12], opacity: 1, className: 'photo-preview' });
        marker.openTooltip();
      });
    }

    // A group opens as a gallery of its photos once zooming in would not part them.
    cluster.on('clusterclick', function (event) {
      var group = event.layer;
      var bounds = group.getBounds();
      var photos = [];
      group.getAllChildMarkers().forEach(function (m) { photos = photos.concat(m.options.photos); });
      photos.sort(function (a, b) { return a.index - b.index; });
      if (map.getZoom() >= map.getMaxZoom() || map.getBoundsZoom(bounds) >= map.getMaxZoom() ||
          bounds.getNorthEast().equals(bounds.getSouthWest())) {
        hooks.openGallery(photos);
      } else {
        map.fitBounds(bounds, { padding: [40, 40], maxZoom: map.getMaxZoom(), animate: !reduceMotion });
      }
    });

    var markers = [];
    function makeMarkers(photos) {
      var bySpot = new Map();
      photos.forEach(function (photo) {
        if (!photo.position) return;
        if (!bySpot.has(photo.spot)) bySpot.set(photo.spot, []);
        bySpot.get(photo.spot).push(photo);
      });
      var made = [];
      bySpot.forEach(function (spotPhotos, spot) {
        var first = spotPhotos[0];
        var marker = L.marker(spot.position, {
          icon: spotPhotos.length > 1 ? spotIcon(spotPhotos.length) : photoIcon(first),
          riseOnHover: true,
          keyboard: true,
          photos: spotPhotos
        });
        // Its name, read when the marker is first drawn: most are inside a group at first.
        Object.defineProperty(marker.options, 'title', {
          enumerable: true,
          get: function () {
            return spotPhotos.length > 1
              ? spotPhotos.length + ' photos here \u00B7 ' + first.timeLabel
              : first.label + ' \u00B7 ' + first.timeLabel;
          }
        });
        marker.on('click', function () {
          if (spotPhotos.length > 1) hooks.openGallery(spotPhotos);
          else hooks.choose(first.index, 'map');
        });
        made.push(marker);
      });
      return made;
    }

    // ---- The route -------------------------------------------------------------------------

    var routeLayer = L.layerGroup();
    var routeLine = L.polyline([], { color: '#264c73', weight: 3, opacity: 0.75, lineJoin: 'round', interactive: false });
    var arrows = L.layerGroup();
    var ends = L.layerGroup();
    routeLayer.addLayer(routeLine).addLayer(arrows).addLayer(ends);
    var routePhotos = [];

    // Beside the photo's own marker, up and to the right, so both show.
    function endIcon(text) { return L.divIcon({ className: 'end-pin', iconSize: [18, 18], iconAnchor: [-4, 24], html: text }); }

    // Arrowheads halfway along the legs that are long enough on screen to hold one.
    function drawArrows() {
      arrows.clearLayers();
      if (!map.hasLayer(routeLayer)) return;
      var made = 0;
      for (var i = 1; i < routePhotos.length && made < 300; i++) {
        var a = map.latLngToLayerPoint(routePhotos[i - 1].position);
        var b = map.latLngToLayerPoint(routePhotos[i].position);
        if (a.distanceTo(b) < 70) continue;
        var angle = Math.atan2(b.y - a.y, b.x - a.x) * 180 / Math.PI;
        var middle = map.layerPointToLatLng(a.add(b).divideBy(2));
        arrows.addLayer(L.marker(middle, {
          interactive: false, keyboard: false,
          icon: L.divIcon({ className: 'route-arrow', iconSize: [14, 14],
            html: parts.dom.iconMarkup('arrow', 14, 'transform: rotate(' + angle.toFixed(1) + 'deg)') })
        }));
        made++;
      }
    }
    map.on('zoomend', drawArrows);

    function setRoute(photos) {
      routePhotos = photos;
      routeLine.setLatLngs(photos.map(function (p) { return p.position; }));
      ends.clearLayers();
      if (photos.length > 1) {
        // Under the photos' markers and groups, which matter more where they meet.
        var flag = { interactive: false, keyboard: false, zIndexOffset: -1000 };
        ends.addLayer(L.marker(photos[0].position, L.extend({ icon: endIcon('S'), title: 'Start' }, flag)));
        ends.addLayer(L.marker(photos[photos.length - 1].position, L.extend({ icon: endIcon('E'), title: 'End' }, flag)));
      }
      drawArrows();
    }
    function showRoute(on) {
      if (on) routeLayer.addTo(map); else routeLayer.remove();
      drawArrows();
    }

    // ---- What is shown -------------------------------------------------------------------

    var shownPhotos = [];
    function showPhotos(photos) {
      shownPhotos = photos.filter(function (p) { return p.position; });
      cluster.clearLayers();
      markers = makeMarkers(shownPhotos);
      setRoute(photos.filter(function (p) { return p.kind === 'timed'; }));
      cluster.addLayers(markers);
      if (!markers.length && hooks.onMarkersReady) setTimeout(hooks.onMarkersReady, 0);
    }

    function showAll(animate) {
      flight++;
      whenSettled(function () { fitView(map, shownPhotos, animate, streetZoom()); });
    }

    // ---- The chosen photo ----------------------------------------------------------------

    var currentMarker = L.marker([0, 0], { icon: currentIcon, interactive: false, keyboard: false, zIndexOffset: 10000 });
    var popup = L.popup({ maxWidth: 264, minWidth: 200, autoPan: false, closeButton: true, className: 'photo-popup' });
    var flight = 0;

    function popupContent(photo) {
      var box = element('div', 'popup');
      var open = element('button', 'popup-photo');
      open.type = 'button';
      open.title = 'Show large';
      open.setAttribute('data-name', photo.name);
      var holder = thumbs.holder(photo);
      open.appendChild(holder);
      thumbs.fill(holder, photo, true);
      open.addEventListener('click', function () { hooks.openViewer(photo.index); });
      box.appendChild(open);
      box.appendChild(element('p', 'popup-name', photo.label));
      box.appendChild(element('p', 'popup-line', photo.timeLabel));
      box.appendChild(element('p', 'popup-line', photo.placeLabel));
      var actions = element('div', 'popup-actions');
      var large = element('button', null, 'Large view');
      large.type = 'button';
      large.addEventListener('click', function () { hooks.openViewer(photo.index); });
      actions.appendChild(large);
      var link = element('a', null, 'Open original');
      link.href = photo.url;
      link.target = '_blank';
      link.rel = 'noopener';
      actions.appendChild(link);
      if (photo.spot && photo.spot.photos.length > 1) {
        var all = element('button', null, 'All ' + photo.spot.photos.length + ' here');
        all.type = 'button';
        all.addEventListener('click', function () { hooks.openGallery(photo.spot.photos); });
        actions.appendChild(all);
      }
      box.appendChild(actions);
      return box;
    }

    // Moves the map so the open popup lies wholly inside it, clear of the credits line.
    function keepPopupInView() {
      if (!map.hasLayer(popup)) return;
      var box = popup.getElement().getBoundingClientRect();
      var area = map.getContainer().getBoundingClientRect();
      var credits = attribution.getBoundingClientRect();
      var margin = 8;
      var bottom = area.bottom - Math.max(credits.height, 16) - margin;
      var dx = 0, dy = 0;
      if (box.top < area.top + margin) dy = box.top - area.top - margin;
      else if (box.bottom > bottom) dy = Math.min(box.bottom - bottom, box.top - area.top - margin);
      if (box.left < area.left + margin) dx = box.left - area.left - margin;
      else if (box.right > area.right - margin) dx = box.right - area.right + margin;
      if (dx || dy) map.panBy([dx, dy], { animate: false });
    }

    // Leaflet drops a change of zoom asked for while a zoom animation runs (a wheel turn, the
    // last step of "Show all"): such a change waits for the animation's end.
    var zooming = false;
    map.on('zoomanim', function () { zooming = true; });
    map.on('zoomend', function () { zooming = false; });
    function whenSettled(action) {
      if (zooming) map.once('zoomend', function () { setTimeout(action, 0); });
      else action();
    }

    // Shows the photo on the map with its popup, whatever the map is doing. The chosen photo
    // is drawn above every group and its popup is a layer of its own, so no regrouping of the
    // markers can hide or close them; the map then moves by plain pans and zooms, which always
    // end with the events the groups need to be drawn again.
    function showPhoto(photo) {
      if (!photo.position) return;
      flight++;
      var mine = flight;
      currentMarker.setLatLng(photo.position);
      currentMarker.setIcon(chosenIcon(photo));
      if (!map.hasLayer(currentMarker)) currentMarker.addTo(map);
      popup.setLatLng(photo.position).setContent(popupContent(photo));
      popup.openOn(map);
      whenSettled(function () {
        if (mine !== flight) return;
        var zoom = Math.max(map.getZoom(), streetZoom());
        if (map.getZoom() >= zoom && map.getBounds().pad(-0.15).contains(photo.position)) {
          keepPopupInView();
          return;
        }
        // The popup stands above its photo: the photo goes below the middle of the map.
        var lift = Math.min(140, map.getSize().y * 0.3);
        var centre = map.unproject(map.project(photo.position, zoom).subtract([0, lift]), zoom);
        map.once('moveend', function () { if (mine === flight) keepPopupInView(); });
        map.setView(centre, zoom, { animate: !reduceMotion });
      });
    }

    function clearChoice() {
      flight++;
      map.closePopup();
      currentMarker.remove();
    }

    cluster.addTo(map);
    return {
      map: map,
      showPhotos: showPhotos,
      showAll: showAll,
      showRoute: showRoute,
      showPhoto: showPhoto,
      clearChoice: clearChoice,
      closePopup: function () { map.closePopup(); }
    };
  }

  parts.map = { create: create, continuousRings: continuousRings };
})(this.AlbumParts = this.AlbumParts || {});
