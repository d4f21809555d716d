/* The library's additions to the jQuery contextMenu plug-in: the "zqcustom"
   item type, which shows a control of the page inside an item
   ("zqcustomId": the control's selector), and the "uiTheme" option, which
   gives the menu and its sub-menus the jQuery UI widget classes; on a touch
   screen a long press opens a menu where a right click would. */
(function ($) {
  'use strict';
  if (!$.contextMenu || $.contextMenu.zqExtended) return;

  $('<style>.context-menu-list .ui-helper-hidden{display:none !important}' +
    '.context-menu-item.zq-cm-has-icon{padding-left:2em}' +
    '.context-menu-item .zq-cm-icon{position:absolute;left:.5em;top:50%;margin-top:-8px;background-repeat:no-repeat}' +
    '.context-menu-item.context-menu-zqcustom{padding:.25em .5em}</style>').appendTo('head');

  $.contextMenu.types.zqcustom = function (item) {
    var $control = item.zqcustomId ? $(item.zqcustomId) : $();
    this.addClass('context-menu-zqcustom context-menu-not-selectable');
    if ($control.length) $control.css({ position: 'static', left: '', top: '' }).show().appendTo(this);
  };

  var themeClasses = 'ui-widget ui-widget-content ui-corner-all';
  function applyTheme(opt) {
    if (opt && opt.$menu) opt.$menu.addClass(themeClasses).find('ul.context-menu-list').addClass(themeClasses);
  }
  // Wraps the options' show event (and the options a build function returns).
  function prepare(o) {
    if (!o || typeof o !== 'object') return o;
    if (typeof o.build === 'function' && !o.build.zqWrapped) {
      var build = o.build, uiTheme = o.uiTheme;
      o.build = function () {
        var r = build.apply(this, arguments);
        if (r && typeof r === 'object') {
          if (uiTheme && r.uiTheme === undefined) r.uiTheme = uiTheme;
          prepare(r);
        }
        return r;
      };
      o.build.zqWrapped = true;
    }
    if (o.uiTheme) {
      o.events = $.extend({}, o.events);
      var show = o.events.show;
      o.events.show = function (opt) {
        applyTheme(opt);
        return typeof show === 'function' ? show.apply(this, arguments) : undefined;
      };
    }
    return o;
  }

  // Touch screens have no right click: a finger held still for about half
  // a second on an element of a menu's selectors opens the menu there, as a
  // right click would. Moving, lifting or a second finger cancels it. The
  // mouse events and the click the browser may send when that finger is
  // lifted do not reach the page (they would close the menu at once).
  var longPressMs = 500, slop = 10, pressed = {}, holding = false, quietUntil = 0;
  function swallow(e) {
    if (holding || Date.now() < quietUntil) { e.preventDefault(); e.stopImmediatePropagation(); }
  }
  function lifted() {
    if (holding) { holding = false; quietUntil = Date.now() + 400; }
  }
  if (window.PointerEvent) {
    ['mousedown', 'mouseup', 'click', 'contextmenu'].forEach(function (t) { document.addEventListener(t, swallow, true); });
    document.addEventListener('pointerup', lifted, true);
    document.addEventListener('pointercancel', lifted, true);
  }
  function bindLongPress(selector) {
    if (!selector || pressed[selector] || !window.PointerEvent) return;
    pressed[selector] = true;
    var timer = null, start = null;
    function cancel() { if (timer) { clearTimeout(timer); timer = null; } }
    $(document).on('pointerdown.zqlongpress', selector, function (e) {
      var o = e.originalEvent;
      cancel();
      if (!o || o.pointerType !== 'touch' || !o.isPrimary) return;
      var $trigger = $(this), x = o.pageX, y = o.pageY;
      start = { x: o.clientX, y: o.clientY };
      timer = setTimeout(function () {
        timer = null;
        holding = true;
        $trigger.contextMenu({ x: x, y: y, button: 2 });
      }, longPressMs);
    }).on('pointermove.zqlongpress', selector, function (e) {
      var o = e.originalEvent;
      if (timer && start && o && (Math.abs(o.clientX - start.x) > slop || Math.abs(o.clientY - start.y) > slop)) cancel();
    }).on('pointerup.zqlongpress pointercancel.zqlongpress', selector, cancel);
  }

  var base = $.contextMenu;
  var extended = function (operation, options) {
    if (typeof operation === 'object') prepare(operation);
    else if (typeof options === 'object') prepare(options);
    var o = typeof operation === 'object' ? operation : null;
    if (o && o.selector && (!o.trigger || o.trigger === 'right')) bindLongPress(o.selector);
    return base.apply(this, arguments);
  };
  $.extend(extended, base);
  extended.zqExtended = true;
  $.contextMenu = extended;
})(window.ZQJQuery || window.jQuery);
