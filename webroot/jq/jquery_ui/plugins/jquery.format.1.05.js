/*! zqjq input format: $(input).format(options) keeps a field to one kind of
    text as it is typed and when it loses the focus. type: "decimal" (digits,
    one decimal separator options.decimal, at most options.precision places,
    a leading "-" when allow_negative), "alphabet" (letters and blanks),
    "phone-number" (digits, blanks, + - ( )), "email" (no blanks). autofix
    cleans the text on blur instead of refusing keys. MIT licence. */
(function ($) {
  "use strict";
  function esc(s) { return String(s).replace(/[\\^$.*+?()[\]{}|-]/g, "\\$&"); }
  function cleaner(o) {
    if (o.type === "alphabet") { return function (t) { return t.replace(/[^\p{L}\s]/gu, ""); }; }
    if (o.type === "phone-number") { return function (t) { return t.replace(/[^0-9+\-() ]/g, ""); }; }
    if (o.type === "email") { return function (t) { return t.replace(/\s/g, ""); }; }
    var d = o.decimal || ".";
    return function (t) {
      var neg = o.allow_negative && /^\s*-/.test(t);
      var s = t.replace(new RegExp("[^0-9" + esc(d) + "]", "g"), "");
      var i = s.indexOf(d);
      if (i >= 0) {
        var frac = s.slice(i + d.length).split(d).join("");
        s = s.slice(0, i) + (o.precision > 0 ? d + frac.slice(0, o.precision) : "");
      }
      return (neg ? "-" : "") + s;
    };
  }
  $.fn.format = function (options) {
    var o = $.extend({ type: "decimal", precision: 5, decimal: ".", allow_negative: true, autofix: false }, options || {});
    var clean = cleaner(o);
    return this.each(function () {
      var input = this;
      function fix() {
        var c = clean(input.value);
        if (c !== input.value) { input.value = c; }
      }
      if (!o.autofix) { $(input).on("input", fix); }
      $(input).on("blur", fix);
    });
  };
})(jQuery);
