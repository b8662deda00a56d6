// Play: the photos one after another in the order they were taken, the map following each,
// with pause and a choice of speed.
(function (parts) {
  'use strict';

  function create(hooks) {
    var button = document.getElementById('play');
    var icon = document.getElementById('play-icon');
    var label = document.getElementById('play-label');
    var speed = document.getElementById('play-speed');
    var timer = null;
    var playing = false;

    function seconds() { return Math.max(1, +speed.value || 4); }

    function render() {
      button.setAttribute('aria-pressed', playing ? 'true' : 'false');
      icon.textContent = '';
      icon.appendChild(parts.dom.icon(playing ? 'pause' : 'play'));
      label.textContent = playing ? 'Pause' : 'Play';
      button.title = (playing ? 'Pause' : 'Play the photos along the route') + ' (P)';
    }

    function schedule() {
      clearTimeout(timer);
      timer = setTimeout(advance, seconds() * 1000);
    }

    function advance() {
      if (!playing) return;
      if (!hooks.next()) { pause(); return; }
      schedule();
    }

    function play() {
      if (playing) return;
      playing = true;
      speed.hidden = false;
      render();
      if (!hooks.start()) { pause(); return; }
      schedule();
    }

    function pause() {
      playing = false;
      clearTimeout(timer);
      render();
    }

    button.addEventListener('click', function () { if (playing) pause(); else play(); });
    speed.addEventListener('change', function () { if (playing) schedule(); });
    render();

    return {
      toggle: function () { if (playing) pause(); else play(); },
      pause: pause,
      isPlaying: function () { return playing; }
    };
  }

  parts.playback = { create: create };
})(this.AlbumParts = this.AlbumParts || {});
