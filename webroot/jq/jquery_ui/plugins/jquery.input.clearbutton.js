/*! zqjq input clear button: $(input).inputClearBtn(options) puts a small
    button at the right end of a text input or text area that empties it.
    Options: returnFocus, showOnLoad, hideOnBlur, onClear(input), uiicon (a
    jQuery UI icon class), iconurl (an image instead), skipTabFocus.
    $(input).data("inputMethods") gives showbutton(checkLength),
    hidebutton() and adjustPosition(). Clearing fires "input" and "change"
    on the field, so listeners (and the server) hear of it. MIT licence. */
(function ($) {
  "use strict";
  var defaults = {
    returnFocus: true, showOnLoad: false, hideOnBlur: false, onClear: null,
    uiicon: "ui-icon-circle-close", iconurl: "", skipTabFocus: true
  };

  function fire(el, type) {
    var ev;
    if (typeof Event === "function") {
      ev = new Event(type, { bubbles: true });
    } else {
      ev = document.createEvent("Event");
      ev.initEvent(type, true, false);
    }
    el.dispatchEvent(ev);
  }

  $.fn.inputClearBtn = function (options) {
    var o = $.extend({}, defaults, options || {});
    return this.each(function () {
      var input = this, $input = $(input);
      if ($input.data("inputMethods")) {
        return;
      }
      var $btn = $("<span class='zq-clearbtn' role='button'></span>");
      $btn.attr("aria-label", "Clear").attr("title", "Clear");
      if (!o.skipTabFocus) {
        $btn.attr("tabindex", "0");
      }
      if (o.iconurl) {
        $("<img alt=''>").attr("src", o.iconurl).appendTo($btn);
      } else {
        $btn.addClass("ui-icon").addClass(o.uiicon);
      }
      $btn.css({ position: "absolute", cursor: "pointer", display: "none", zIndex: 2 });
      $btn.insertAfter($input);

      function adjustPosition() {
        var pos = $input.position();
        var top = pos.top + ($input.outerHeight() - ($btn.outerHeight() || 16)) / 2;
        if (input.tagName.toLowerCase() === "textarea") {
          top = pos.top + 4;
        }
        $btn.css({ left: pos.left + $input.outerWidth() - ($btn.outerWidth() || 16) - 4, top: top });
      }
      function showbutton(checkLength) {
        if (checkLength && !input.value) {
          $btn.hide();
          return;
        }
        $btn.show();
        adjustPosition();
      }
      function hidebutton() {
        $btn.hide();
      }
      $btn.on("mousedown", function (e) { e.preventDefault(); });
      $btn.on("click keydown", function (e) {
        if (e.type === "keydown" && e.key !== "Enter" && e.key !== " ") {
          return;
        }
        input.value = "";
        fire(input, "input");
        fire(input, "change");
        hidebutton();
        if (typeof o.onClear === "function") {
          o.onClear.call(input, input);
        }
        if (o.returnFocus) {
          input.focus();
        }
      });
      $input.on("input keyup", function () { showbutton(true); });
      $input.on("focus", function () { showbutton(true); });
      if (o.hideOnBlur) {
        $input.on("blur", function () { window.setTimeout(hidebutton, 150); });
      }
      $(window).on("resize", function () { if ($btn.is(":visible")) { adjustPosition(); } });
      $input.data("inputMethods", { showbutton: showbutton, hidebutton: hidebutton, adjustPosition: adjustPosition });
      if (o.showOnLoad) {
        showbutton(false);
      } else {
        showbutton(true);
      }
    });
  };
})(jQuery);
