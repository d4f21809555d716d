/*! zqjq popup box: $(selector).popupbox(options) opens the element
    options.popboxElem in a box beside the element options.control when that
    element is clicked (triggerType "element"), closes it on a click on an
    element matching options.close inside the box, on Escape or on a click
    elsewhere. Options: popboxWidth, popboxHeight, popboxZIndex (-1: auto),
    positionOptions (jQuery UI position), showEffect, hideEffect, onOpen,
    onClose, removePBElemStyle. MIT licence. */
(function ($) {
  "use strict";
  $.fn.popupbox = function (options) {
    var o = $.extend({ close: ".closepopbox", popboxWidth: 0, popboxHeight: 0, popboxZIndex: -1,
                       triggerType: "element", removePBElemStyle: true }, options || {});
    return this.each(function () {
      var $control = o.control ? $("#" + o.control) : $(this);
      var $box = o.popboxElem ? $(o.popboxElem) : $();
      if (!$box.length) {
        return;
      }
      if (o.removePBElemStyle) {
        $box.removeAttr("style");
      }
      $box.addClass("zq-popbox").attr("role", "dialog").hide();
      $box.css({ position: "absolute", zIndex: o.popboxZIndex >= 0 ? o.popboxZIndex : 1000 });
      if (o.popboxWidth > 0) { $box.css("width", o.popboxWidth); }
      if (o.popboxHeight > 0) { $box.css("height", o.popboxHeight); }
      $box.appendTo(document.body);
      function open() {
        $box.show();
        var at = $.extend({ my: "left top", at: "left bottom+4", of: $control, collision: "flipfit" }, o.positionOptions || {});
        if ($.fn.position && $.ui) { $box.position(at); } else {
          var off = $control.offset();
          $box.css({ left: off.left, top: off.top + $control.outerHeight() + 4 });
        }
        if (typeof o.onOpen === "function") { o.onOpen.call($box[0]); }
      }
      function close() {
        if (!$box.is(":visible")) { return; }
        $box.hide();
        if (typeof o.onClose === "function") { o.onClose.call($box[0]); }
      }
      $control.on("click", function (e) {
        e.stopPropagation();
        if ($box.is(":visible")) { close(); } else { open(); }
      });
      $box.on("click", o.close, function (e) { e.preventDefault(); close(); });
      $box.on("click", function (e) { e.stopPropagation(); });
      $(document).on("click", close).on("keydown", function (e) { if (e.key === "Escape") { close(); } });
    });
  };
})(jQuery);
