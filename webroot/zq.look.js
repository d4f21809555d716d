/* The library's default look (host/look.h): gives the host's controls and the
   input controls the jQuery UI theme's classes, on the page and on every
   element a callback puts in later, so that their colours follow the theme
   the page links. */
(function () {
  "use strict";
  var BUTTONS = "input[type=button],input[type=submit],input[type=reset],button";
  var INPUTS = "input[type=text],input[type=password],input[type=number],input[type=email]," +
    "input[type=date],input[type=search],input[type=tel],input[type=url],input:not([type]),select,textarea";
  function add(list, classes) {
    for (var i = 0; i < list.length; i++) {
      var el = list[i];
      // A widget's own elements keep their widget's look.
      if (el.closest && el.closest(".ui-widget:not(body)") && !el.classList.contains("ui-button")) continue;
      for (var j = 0; j < classes.length; j++) el.classList.add(classes[j]);
    }
  }
  function dress(root) {
    if (!root.querySelectorAll) return;
    add(root.querySelectorAll(BUTTONS), ["ui-button", "ui-widget", "ui-corner-all"]);
    add(root.querySelectorAll(INPUTS), ["ui-widget-content", "ui-corner-all"]);
  }
  function start() {
    dress(document);
    if (window.MutationObserver) {
      new MutationObserver(function (changes) {
        for (var i = 0; i < changes.length; i++) {
          var added = changes[i].addedNodes;
          for (var j = 0; j < added.length; j++) {
            if (added[j].nodeType !== 1) continue;
            dress(added[j].parentNode || added[j]);
          }
        }
      }).observe(document.body, { childList: true, subtree: true });
    }
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
