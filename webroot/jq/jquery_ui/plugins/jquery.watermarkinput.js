/*! zqjq watermark: $(input).watermark(text, options) shows a hint in an empty
    field. With useNative (the default) it is the field's placeholder;
    otherwise the text is drawn in the field with the class className and the
    colour color, and taken out before the form is sent (and, with
    hideBeforeUnload, before the page is left). $.watermark.ShowAll() and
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
    this.shown = false;
  }
  Mark.prototype.show = function () {
    if (!this.active) {
      return;
    }
    if (this.o.useNative) {
      this.input.setAttribute("placeholder", this.text);
      return;
    }
    if (!this.input.value && document.activeElement !== this.input) {
      this.input.value = this.text;
      $(this.input).addClass(this.o.className).css("color", this.o.color);
      this.shown = true;
    }
  };
  Mark.prototype.hide = function () {
    if (this.o.useNative) {
      this.input.removeAttribute("placeholder");
      return;
    }
    if (this.shown) {
      this.input.value = "";
      $(this.input).removeClass(this.o.className).css("color", "");
      this.shown = false;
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
        $(this).on("focus", function () { m.hide(); }).on("blur", function () { m.show(); });
        $(this.form).on("submit", function () { m.hide(); });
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
