/* zqjq input controls (controls/inputs.h): one delegated listener for every
   element marked data-zq-input, so that the page carries no inline handlers.

   - "input" marks the control as changed: its value goes with the next
     callback or submit;
   - "change" marks it too and, when the element names a change callback in
     data-zq-change, sends it at once;
   - a check box and a multiple select post through a hidden input named by
     data-zq-field (so that "unchecked" and "nothing selected" are posted);
     the listener keeps that input in step;
   - a date input gets its jQuery UI datepicker when first focused (its
     settings come from data- attributes), so a field replaced by a callback
     gets a new one the same way. */
(function (window, document) {
  "use strict";

  function marked(target) {
    while (target && target.nodeType === 1) {
      if (target.hasAttribute("data-zq-input")) {
        return target;
      }
      target = target.parentNode;
    }
    return null;
  }

  function hiddenField(el) {
    var name = el.getAttribute("data-zq-field");
    var wrap = el.parentNode;
    if (!name || !wrap) {
      return null;
    }
    var inputs = wrap.querySelectorAll("input[type='hidden']");
    for (var i = 0; i < inputs.length; i++) {
      if (inputs[i].name === name) {
        return inputs[i];
      }
    }
    return null;
  }

  /* Brings the posted field up to date; answers its name. */
  function sync(el) {
    var kind = el.getAttribute("data-zq-input");
    var hidden = hiddenField(el);
    if (kind === "check" && hidden) {
      hidden.value = el.checked ? "1" : "0";
      return hidden.name;
    }
    if (kind === "multiple" && hidden) {
      var picked = [];
      for (var i = 0; i < el.options.length; i++) {
        if (el.options[i].selected) {
          picked.push(el.options[i].value);
        }
      }
      hidden.value = picked.join(",");
      return hidden.name;
    }
    return el.name || el.id;
  }

  function changed(el, sendNow) {
    var name = sync(el);
    if (typeof AddChangedControl === "function") {
      AddChangedControl(name);
    }
    var callback = el.getAttribute("data-zq-change");
    if (sendNow && callback && typeof executeAjaxEvent === "function") {
      executeAjaxEvent("", null, callback, true, null, true);
    }
  }

  /* Plug-ins (the mask, the datepicker) announce their changes with jQuery's
     trigger, which native listeners do not hear: with jQuery, listen through
     it (it hears native events too). */
  function listen(type, handler) {
    var $ = window.jQuery;
    if ($ && $.fn && $.fn.on) {
      $(document).on(type, "[data-zq-input]", function (e) { handler(this, e); });
    } else {
      document.addEventListener(type, function (e) {
        var el = marked(e.target);
        if (el) {
          handler(el, e);
        }
      }, true);
    }
  }

  listen("input", function (el) { changed(el, false); });
  listen("change", function (el) { changed(el, true); });

  function attachDatepicker(el) {
    var $ = window.jQuery;
    if (!$ || !$.fn || !$.fn.datepicker || $(el).hasClass("hasDatepicker")) {
      return false;
    }
    var settings = {
      dateFormat: el.getAttribute("data-zq-dateformat") || "yy-mm-dd",
      onSelect: function () {
        changed(el, true);
      }
    };
    var min = el.getAttribute("data-zq-mindate");
    var max = el.getAttribute("data-zq-maxdate");
    if (min) {
      settings.minDate = $.datepicker.parseDate("yy-mm-dd", min);
    }
    if (max) {
      settings.maxDate = $.datepicker.parseDate("yy-mm-dd", max);
    }
    $(el).datepicker(settings);
    return true;
  }

  listen("focusin", function (el) {
    if (el.getAttribute("data-zq-input") === "date" && attachDatepicker(el)) {
      window.jQuery(el).datepicker("show");
    }
  });
})(window, document);
