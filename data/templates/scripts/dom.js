// Making the page's own elements: one way, so that every text goes in as text, never as markup.
(function (parts) {
  'use strict';

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  parts.dom = { element: element };
})(this.AlbumParts = this.AlbumParts || {});
