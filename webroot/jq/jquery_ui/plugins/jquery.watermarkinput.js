/*! zqjq watermark: $(input).watermark(text, options) shows a hint in an empty
    field. With useNative (the default) it is the field's placeholder;
    otherwise the text is drawn over the empty field (an element with the
    class className and the colour color; the field's value is never
    touched, so the form never sends the hint), hidden while the field has
    the focus or a text (and, with hideBeforeUnload, before the page is
    left). $.watermark.ShowAll() and
    HideAll(); $(input).WatermarkActivate() and WatermarkUnactivate().
    MIT licence. */
(function ($) {
  "use strict";
  var fields = [];

  function Mark(input, text, o) {
    this.input = input;
    this.text = text;
    this.o = o;
    this.active = true;
    this.label = null;
  }
  /* The drawn hint is an element over the field, never the field's value:
     the value the form sends stays the user's. */
  Mark.prototype.overlay = function () {
    if (!this.label) {
      var $in = $(this.input);
      this.label = $("<span aria-hidden='true'></span>").addClass(this.o.className).text(this.text)
        .css({ position: "absolute", color: this.o.color, pointerEvents: "none", overflow: "hidden",
               whiteSpace: "nowrap", font: $in.css("font") })
        .insertAfter($in);
    }
    var pos = $(this.input).position();
    this.label.css({ left: pos.left + 4 + "px", top: pos.top + 3 + "px", maxWidth: $(this.input).width() + "px" });
    return this.label;
  };
  Mark.prototype.show = function () {
    if (!this.active) {
      return;
    }
    if (this.o.useNative) {
      this.input.setAttribute("placeholder", this.text);
      return;
    }
    if (!this.input.value && document.activeElement !== this.input) {
      this.overlay().show();
    } else if (this.label) {
      this.label.hide();
    }
  };
  Mark.prototype.hide = function () {
    if (this.o.useNative) {
      this.input.removeAttribute("placeholder");
      return;
    }
    if (this.label) {
      this.label.hide();
    }
  };

  $.fn.watermark = function (text, options) {
    var o = $.extend({ className: "watermark", useNative: true, hideBeforeUnload: true, color: "#aaa" }, options || {});
    if (o.useNative && !("placeholder" in document.createElement("input"))) {
      o.useNative = false;
    }
    return this.each(function () {
      var m = new Mark(this, String(text == null ? "" : text), o);
      $(this).data("zqWatermark", m);
      fields.push(m);
      if (!o.useNative) {
        $(this).on("focus input", function () { m.hide(); }).on("blur change", function () { m.show(); });
        if (o.hideBeforeUnload) {
          $(window).on("beforeunload", function () { m.hide(); });
        }
      }
      m.show();
    });
  };
  $.fn.WatermarkActivate = function () {
    return this.each(function () {
      var m = $(this).data("zqWatermark");
      if (m) { m.active = true; m.show(); }
    });
  };
  $.fn.WatermarkUnactivate = function () {
    return this.each(function () {
      var m = $(this).data("zqWatermark");
      if (m) { m.hide(); m.active = false; }
    });
  };
  $.watermark = {
    ShowAll: function () { fields.forEach(function (m) { m.show(); }); },
    HideAll: function () { fields.forEach(function (m) { m.hide(); }); }
  };
})(jQuery);
