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
     gets a new one the same way;
   - validation (ZQInputs.validate, written by each input with rules): the
     first input of a form sets the form's validator up with its options,
     the others add their rules and messages to it (the plug-in keeps only
     the first validator of a form); a click on an element marked
     data-zq-validate checks the form first, fills each "_ISVALID" input
     (data-zq-isvalid names the validated field) and stops the click when a
     field is invalid (the plug-in shows the messages);
   - ZQInputs.showErrors shows the server's messages where the plug-in
     shows its own and takes away those of the fields that passed. */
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
  /* A field the plug-in already judged is judged again on a change (a
     select changed by keyboard or script never gets the click the plug-in
     listens to). */
  function recheck(el) {
    var $ = window.jQuery;
    var v = $ && el.form && el.name ? $.data(el.form, "validator") : null;
    if (v && (el.name in v.submitted || v.invalid[el.name])) {
      v.element(el);
    }
  }

  listen("change", function (el) {
    changed(el, true);
    recheck(el);
  });

  function attachDatepicker(el) {
    var $ = window.jQuery;
    if (!$ || !$.fn || !$.fn.datepicker || $(el).hasClass("hasDatepicker")) {
      return false;
    }
    var settings = {
      dateFormat: el.getAttribute("data-zq-dateformat") || "yy-mm-dd",
      onSelect: function () {
        changed(el, true);
        /* a picked day is checked at once (the field kept its focus or lost
           it without a focusout the plug-in hears) */
        if ($(el).closest("form").data("validator")) {
          $(el).valid();
        }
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
  /* ---- validation */
  var ZQInputs = window.ZQInputs = window.ZQInputs || {};

  function formOf(id) {
    var $ = window.jQuery;
    var el = document.getElementById(id);
    if (!$ || !$.fn || !$.fn.validate || !el) {
      return null;
    }
    var $form = $(el).closest("form");
    return $form.length ? $form : null;
  }

  /* The field of that name (the first of a radio group), or null. */
  function fieldOf($form, name) {
    var found = $form[0].elements.namedItem(name);
    if (found && !found.nodeType && found.length) {
      found = found[0];
    }
    return found && found.nodeType === 1 ? found : null;
  }

  ZQInputs.validate = function (id, name, options) {
    var $form = formOf(id);
    if (!$form) {
      return;
    }
    if (!$form.data("validator")) {
      $form.validate(options);
      return;
    }
    var field = fieldOf($form, name);
    if (!field) {
      return;
    }
    var rules = window.jQuery.extend({}, options.rules && options.rules[name]);
    if (options.messages && options.messages[name]) {
      rules.messages = options.messages[name];
    }
    window.jQuery(field).rules("add", rules);
  };

  ZQInputs.showErrors = function (id, errors, passed) {
    var $form = formOf(id);
    var v = $form && $form.data("validator");
    if (!v) {
      return;
    }
    var s = v.settings, shown = {}, i, name, field;
    for (i = 0; i < passed.length; i++) {
      field = fieldOf($form, passed[i]);
      if (field) {
        if (s.unhighlight) {
          s.unhighlight.call(v, field, s.errorClass, s.validClass);
        }
        v.errorsFor(field).hide();
        delete v.invalid[passed[i]];
        delete v.errorMap[passed[i]];  /* showErrors would show it again */
      }
    }
    for (name in errors) {
      if (Object.prototype.hasOwnProperty.call(errors, name) && fieldOf($form, name)) {
        shown[name] = errors[name];
      }
    }
    v.showErrors(shown);
  };

  /* Capturing at the window: before the runtime's handlers at the document,
     so that an invalid form's click never sends its callback. */
  window.addEventListener("click", function (e) {
    var target = e.target && e.target.closest ? e.target.closest("[data-zq-validate]") : null;
    var $form = target && target.id ? formOf(target.id) : null;
    var v = $form && $form.data("validator");
    if (!v) {
      return;
    }
    var ok = $form.valid();
    $form.find("input[data-zq-isvalid]").each(function () {
      var field = this.getAttribute("data-zq-isvalid");
      this.value = v.invalid[field] ? "false" : "true";
      if (typeof AddChangedControl === "function") {
        AddChangedControl(this.name);
      }
    });
    if (!ok) {
      e.preventDefault();
      e.stopPropagation();
    }
  }, true);
})(window, document);
