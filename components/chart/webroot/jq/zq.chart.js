// The chart control's client (components/chart/chart.h): draws a jqPlot chart
// with the library's look and keeps it fitted to its element.
//
//   var plot = ZQChartPlot("CHART1", data, options);  // instead of $.jqplot(...)
//   var url = ZQChartImageURL("CHART1");               // PNG data URL of the chart
//
// ZQChartPlot fills in what the options leave open (it never changes a value
// the options give):
// - bar series, or x values that are texts, go on a category axis (bars side
//   by side, jqPlot sizes them from the number of series);
// - a linear axis whose values (and given min / max) are whole numbers gets
//   whole-number ticks, as many as the axis has room for;
// - colours from the page's jQuery UI theme (the computed style of a
//   "ui-widget-content" probe beside the chart): plot background, grid and
//   border lines, tick, label, title and legend text; again when a
//   stylesheet of the page loads (a theme switch);
// - after drawing, the right padding grows until the last x tick label lies
//   inside the element, and x tick labels that overlap are thinned;
// - the chart is drawn again (debounced) when its element's width changes.
// ZQChartImageURL draws the element's canvases, legend swatches and texts
// into one canvas at the device pixel ratio.
(function ($, window, document) {
  'use strict';
  // jqPlot may load after this file: it is looked up when a chart is drawn.
  if (!$ || window.ZQChartPlot) return;

  var charts = [];

  function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function child(o, key) {
    if (!isObject(o[key])) o[key] = {};
    return o[key];
  }
  function copyOptions(o) {
    return $.extend(true, {}, o);
  }

  // ---- the series and their values

  function rendererOf(opts, i) {
    var s = opts.series && opts.series[i];
    return (s && s.renderer) || (opts.seriesDefaults && opts.seriesDefaults.renderer) || null;
  }
  function isBar(r) { return !!r && r === $.jqplot.BarRenderer; }
  function isLineOrBar(r) { return !r || r === $.jqplot.LineRenderer || isBar(r); }
  function horizontal(opts, i) {
    var s = opts.series && opts.series[i];
    var ro = (s && s.rendererOptions) || (opts.seriesDefaults && opts.seriesDefaults.rendererOptions) || {};
    return ro.barDirection === 'horizontal';
  }

  // Series kinds drawn on x and y axes: the indexes of a point's y values
  // (x is index 0).
  function yIndexes(r) {
    if (isLineOrBar(r) || r === $.jqplot.BlockRenderer) return [1];
    if (r === $.jqplot.OHLCRenderer) return [1, 2, 3, 4];
    return null;
  }

  // The values of every series along "x" or "y"; null when a series is of a
  // kind without such axes or a value is not a number.
  function axisValues(data, opts, which) {
    var out = [];
    if (!Array.isArray(data)) return null;
    for (var i = 0; i < data.length; i++) {
      var ys = yIndexes(rendererOf(opts, i));
      if (!ys || !Array.isArray(data[i])) return null;
      var flip = horizontal(opts, i), alongX = (which === 'x') !== flip;
      for (var j = 0; j < data[i].length; j++) {
        var p = data[i][j];
        var vs = Array.isArray(p) ? (alongX ? [p[0]] : ys.map(function (k) { return p[k]; }))
          : [alongX ? j + 1 : p];
        for (var k = 0; k < vs.length; k++) {
          var v = vs[k];
          if (v === null || v === undefined) continue;
          if (typeof v !== 'number' || !isFinite(v)) return null;
          out.push(v);
        }
      }
    }
    return out;
  }

  // Sums per position of stacked series (their tallest bar is the sum).
  function stackedValues(data) {
    var sums = [];
    for (var i = 0; i < data.length; i++)
      for (var j = 0; j < data[i].length; j++) {
        var p = data[i][j], v = Array.isArray(p) ? p[1] : p;
        if (typeof v === 'number') sums[j] = (sums[j] || 0) + v;
      }
    return sums.filter(function (v) { return v !== undefined; });
  }

  function hasTextX(data, opts) {
    if (!Array.isArray(data)) return false;
    for (var i = 0; i < data.length; i++) {
      if (!isLineOrBar(rendererOf(opts, i)) || !Array.isArray(data[i])) continue;
      for (var j = 0; j < data[i].length; j++)
        if (Array.isArray(data[i][j]) && typeof data[i][j][0] === 'string') return true;
    }
    return false;
  }

  // ---- defaults

  function userSetTicks(a) {
    return a.ticks || a.numberTicks || a.tickInterval || (a.tickOptions && a.tickOptions.formatString);
  }

  // Bar series and text categories: a category axis, when none is given.
  function categoryDefault(data, opts) {
    if (!$.jqplot.CategoryAxisRenderer) return;
    var n = Math.max(Array.isArray(data) ? data.length : 0, 1), bars = false, flip = false;
    for (var i = 0; i < n; i++) if (isBar(rendererOf(opts, i))) { bars = true; flip = horizontal(opts, i); }
    if (!bars && !hasTextX(data, opts)) return;
    var axes = child(opts, 'axes'), a = child(axes, flip ? 'yaxis' : 'xaxis');
    if (a.renderer) return;
    a.renderer = $.jqplot.CategoryAxisRenderer;
  }

  // The smallest step of 1, 2, 5, 10, 20, 50... that divides the range into
  // at most AMax intervals (exactly, when AExact).
  function niceStep(range, max, exact) {
    for (var mag = 1; mag <= 1e12; mag *= 10)
      for (var k = 0; k < 3; k++) {
        var s = [1, 2, 5][k] * mag;
        if (range / s <= max && (!exact || range % s === 0)) return s;
      }
    return range;
  }

  function integerTicks(el, data, opts, name) {
    var axes = child(opts, 'axes'), a = axes[name] || {};
    if (a.renderer && a.renderer !== $.jqplot.LinearAxisRenderer) return;
    if (userSetTicks(a)) return;
    var which = name.charAt(0);
    var values = axisValues(data, opts, which);
    if (!values || values.length === 0) return;
    var bars = false, flip = horizontal(opts, 0);
    for (var i = 0; i < data.length; i++) if (isBar(rendererOf(opts, i))) bars = true;
    var valueAxis = bars && (which === 'y') !== flip;
    if (valueAxis && opts.stackSeries) values = values.concat(stackedValues(data));
    var isInt = function (v) { return v === undefined || v === null || (typeof v === 'number' && Math.floor(v) === v); };
    if (!values.every(isInt) || !isInt(a.min) || !isInt(a.max)) return;
    var lo = values[0], hi = values[0];
    for (var v = 1; v < values.length; v++) {  // no apply: a series can have 200,000 points
      if (values[v] < lo) lo = values[v];
      if (values[v] > hi) hi = values[v];
    }
    if (valueAxis) lo = Math.min(lo, 0);
    var px = which === 'x' ? $(el).width() - 60 : $(el).height() - 70;
    var maxTicks = Math.max(2, Math.min(11, Math.floor(px / (which === 'x' ? 55 : 30)) + 1));
    var min, max, step;
    if (a.min != null && a.max != null) {
      min = a.min; max = a.max;
      if (max <= min) return;
      step = niceStep(max - min, maxTicks - 1, true);
    } else {
      if (a.min != null) lo = a.min;
      if (a.max != null) hi = a.max;
      if (hi <= lo) hi = lo + 1;
      step = 1;
      for (var guard = 0; guard < 40; guard++) {
        step = niceStep(hi - lo, maxTicks - 1, false);
        min = a.min != null ? a.min : Math.floor(lo / step) * step;
        max = a.max != null ? a.max : Math.ceil(hi / step) * step;
        // Room around points that would sit on the plot's edge.
        if (a.min == null && min === lo && !(valueAxis && lo === 0)) min -= step;
        if (a.max == null && max === hi) max += step;
        if ((max - min) / step <= maxTicks - 1 || step >= hi - lo) break;
        lo = min; hi = max;
      }
      if ((max - min) % step !== 0) max = min + Math.ceil((max - min) / step) * step;
    }
    var out = child(axes, name);
    out.min = min;
    out.max = max;
    out.numberTicks = (max - min) / step + 1;
    child(out, 'tickOptions').formatString = '%d';
  }

  // ---- theme colours

  function parseColour(text) {
    var m = /rgba?\(\s*([\d.]+)[,\s]+([\d.]+)[,\s]+([\d.]+)(?:[,\s/]+([\d.]+%?))?/.exec(text || '');
    if (!m) return null;
    var alpha = m[4] === undefined ? 1 : (m[4].slice(-1) === '%' ? parseFloat(m[4]) / 100 : parseFloat(m[4]));
    return { r: +m[1], g: +m[2], b: +m[3], a: alpha };
  }
  function mix(a, b, t) {
    var c = function (x, y) { return Math.round(x + (y - x) * t); };
    return 'rgb(' + c(a.r, b.r) + ',' + c(a.g, b.g) + ',' + c(a.b, b.b) + ')';
  }
  function css(c) { return 'rgb(' + c.r + ',' + c.g + ',' + c.b + ')'; }

  // The theme's content colours where the chart stands.
  function themeColours(el) {
    var probe = document.createElement('div');
    probe.className = 'ui-widget ui-widget-content';
    probe.style.cssText = 'position:absolute;visibility:hidden;left:0;top:0;width:1px;height:1px;border:0;padding:0';
    (el.parentNode || document.body).appendChild(probe);
    var st = window.getComputedStyle(probe);
    var fg = parseColour(st.color), bg = parseColour(st.backgroundColor);
    probe.parentNode.removeChild(probe);
    // A transparent content background: the first painted ancestor's.
    for (var p = el.parentNode; (!bg || bg.a === 0) && p && p.nodeType === 1; p = p.parentNode)
      bg = parseColour(window.getComputedStyle(p).backgroundColor);
    if (!bg || bg.a === 0) bg = { r: 255, g: 255, b: 255, a: 1 };
    if (!fg) fg = { r: 51, g: 51, b: 51, a: 1 };
    return { text: css(fg), muted: mix(bg, fg, 0.75), grid: mix(bg, fg, 0.18), border: mix(bg, fg, 0.45),
      background: css(bg) };
  }

  // The theme's values for the options the chart's own options leave out.
  function themeOptions(el, given, entry) {
    var c = themeColours(el), t = {};
    if (entry) entry.colours = c;
    var put = function (path, value) {
      var src = given, dst = t;
      for (var i = 0; i < path.length - 1; i++) {
        src = src && isObject(src[path[i]]) ? src[path[i]] : null;
        dst = child(dst, path[i]);
      }
      var last = path[path.length - 1];
      if (!src || src[last] === undefined || src[last] === null || src[last] === '') dst[last] = value;
    };
    put(['grid', 'background'], c.background);
    put(['grid', 'gridLineColor'], c.grid);
    put(['grid', 'borderColor'], c.border);
    put(['axesDefaults', 'tickOptions', 'textColor'], c.muted);
    put(['axesDefaults', 'labelOptions', 'textColor'], c.text);
    put(['title', 'textColor'], c.text);
    put(['legend', 'textColor'], c.text);
    put(['legend', 'background'], c.background);
    return t;
  }

  // jqPlot's legend takes no text colour (it writes an unknown style) and
  // keeps its first background on a replot: the theme's, after each draw,
  // where the options give none.
  function paintLegend(entry) {
    var given = entry.user.legend || {}, c = entry.colours;
    if (!c) return;
    $(entry.el).find('table.jqplot-table-legend').each(function () {
      if (!given.background) this.style.backgroundColor = c.background;
      if (!given.border) this.style.borderColor = c.border;
      if (!given.textColor) $(this).find('td.jqplot-table-legend-label').addBack().css('color', c.text);
    });
  }

  // ---- after drawing: labels inside the element, no overlapping labels

  function fitLabels(entry) {
    var el = entry.el, plot = entry.plot;
    var box = el.getBoundingClientRect();
    var ticks = $(el).find('.jqplot-xaxis-tick').filter(function () { return this.textContent !== ''; }).get();
    if (ticks.length === 0) return false;
    var changed = false, extra = {};
    var pads = plot._gridPadding || {};
    var last = ticks[ticks.length - 1].getBoundingClientRect();
    if (last.right > box.right - 1) {
      extra.gridPadding = { right: Math.ceil((pads.right || 10) + last.right - box.right + 4) };
      changed = true;
    }
    var first = ticks[0].getBoundingClientRect();
    if (first.left < box.left + 1) {
      extra.gridPadding = extra.gridPadding || {};
      extra.gridPadding.left = Math.ceil((pads.left || 10) + box.left - first.left + 4);
      changed = true;
    }
    var given = (entry.user.axes && entry.user.axes.xaxis) || {};
    var isCategory = plot.axes.xaxis.renderer && $.jqplot.CategoryAxisRenderer &&
      plot.axes.xaxis.renderer.constructor === $.jqplot.CategoryAxisRenderer;
    if (!isCategory && !given.ticks && !given.numberTicks && !given.tickInterval && ticks.length > 2) {
      for (var i = 1; i < ticks.length; i++)
        if (ticks[i].getBoundingClientRect().left < ticks[i - 1].getBoundingClientRect().right + 4) {
          var n = Math.max(2, Math.ceil(ticks.length / 2));
          extra.axes = { xaxis: { numberTicks: n } };
          if (entry.options.axes && entry.options.axes.xaxis && entry.options.axes.xaxis.min != null &&
              entry.options.axes.xaxis.max != null && entry.options.axes.xaxis.numberTicks) {
            // Our whole-number ticks: every other one, still whole numbers.
            var a = entry.options.axes.xaxis, steps = (a.numberTicks - 1);
            var step = (a.max - a.min) / steps * (steps % 2 === 0 ? 2 : 1);
            extra.axes.xaxis.numberTicks = Math.round((a.max - a.min) / step) + 1;
          }
          changed = true;
          break;
        }
    }
    if (changed) {
      $.extend(true, entry.options, extra);
      replot(entry, extra);
    }
    return changed;
  }

  function replot(entry, extra) {
    // Bars are sized again for the new width.
    $.each(entry.plot.series, function (i, s) { s.barWidth = undefined; });
    entry.plot.replot($.extend(true, { resetAxes: true }, extra));
  }

  function fit(entry) {
    for (var i = 0; i < 3 && fitLabels(entry); i++) { /* at most three passes */ }
  }

  // ---- drawing

  function prepare(el, data, given, entry) {
    var opts = copyOptions(given);
    categoryDefault(data, opts);
    integerTicks(el, data, opts, 'xaxis');
    integerTicks(el, data, opts, 'yaxis');
    return $.extend(true, opts, themeOptions(el, given, entry));
  }

  function entryOf(id) {
    for (var i = 0; i < charts.length; i++) if (charts[i].id === id) return charts[i];
    return null;
  }

  window.ZQChartPlot = function (id, data, options) {
    var el = document.getElementById(id);
    var given = options || {};
    if (!el) return $.jqplot(id, data, given);
    var old = entryOf(id);
    if (old) {
      if (old.observer) old.observer.disconnect();
      $(old.el).off('jqplotPostDraw.zqchart');
      charts.splice(charts.indexOf(old), 1);
    }
    var entry = { id: id, el: el, data: data, user: copyOptions(given), width: el.clientWidth };
    entry.options = prepare(el, data, given, entry);
    $(el).on('jqplotPostDraw.zqchart', function () { paintLegend(entry); });
    var plot = entry.plot = $.jqplot(id, data, entry.options);
    charts.push(entry);
    // Data from the options' data renderer (remote data): known only now.
    var fetched = (!Array.isArray(data) || data.length === 0) && plot.data && plot.data.length > 0;
    if (fetched) refit(entry);
    else fit(entry);
    if (window.ResizeObserver) {
      var timer = null;
      entry.observer = new ResizeObserver(function () {
        clearTimeout(timer);
        timer = setTimeout(function () { resized(entry); }, 150);
      });
      entry.observer.observe(el);
    }
    return plot;
  };

  // The element's width changed: the axes and bars are fitted to it again.
  function resized(entry) {
    if (!document.body.contains(entry.el) || entry.plot.target[0] !== entry.el) {
      if (entry.observer) entry.observer.disconnect();
      charts.splice(charts.indexOf(entry), 1);
      return;
    }
    var w = entry.el.clientWidth;
    if (w === 0 || Math.abs(w - entry.width) < 2) return;
    entry.width = w;
    refit(entry);
  }

  // The axes' numbers for the data the chart holds, and a replot.
  function refit(entry) {
    var opts = prepare(entry.el, entry.plot.data || entry.data, entry.user, entry);
    entry.options = opts;
    // Only the numbers of the axes: jqPlot's replot cannot take a renderer again.
    var axes = {};
    $.each(['xaxis', 'yaxis'], function (i, name) {
      var a = opts.axes && opts.axes[name];
      if (!a || a.numberTicks == null) return;
      axes[name] = { min: a.min, max: a.max, numberTicks: a.numberTicks };
    });
    var extra = { axes: axes, gridPadding: $.extend({}, entry.user.gridPadding || {}) };
    if (!entry.user.gridPadding || entry.user.gridPadding.right == null) extra.gridPadding.right = 10;
    replot(entry, extra);
    fit(entry);
  }

  // A stylesheet that loads (a theme switch): the theme's colours again.
  document.addEventListener('load', function (e) {
    if (!e.target || e.target.tagName !== 'LINK') return;
    for (var i = 0; i < charts.length; i++) {
      var entry = charts[i];
      if (!document.body.contains(entry.el)) continue;
      var t = themeOptions(entry.el, entry.user, entry);
      $.extend(true, entry.options, t);
      entry.plot.replot(t);
    }
  }, true);

  // ---- the image

  function visible(e) {
    var st = window.getComputedStyle(e);
    return st.display !== 'none' && st.visibility !== 'hidden' && Number(st.opacity) !== 0;
  }

  // A canvas of the chart element at the device pixel ratio: its canvases,
  // the legend's box and swatches and every text, each where the page shows
  // it. The image covers the element and whatever hangs out of it.
  function chartCanvas(el) {
    var ratio = window.devicePixelRatio || 1;
    var box = el.getBoundingClientRect();
    var l = box.left, t = box.top, r = box.right, b = box.bottom;
    $(el).find('*').each(function () {
      if (!visible(this)) return;
      var rc = this.getBoundingClientRect();
      if (rc.width === 0 || rc.height === 0) return;
      l = Math.min(l, rc.left); t = Math.min(t, rc.top); r = Math.max(r, rc.right); b = Math.max(b, rc.bottom);
    });
    var out = document.createElement('canvas');
    out.width = Math.ceil((r - l) * ratio);
    out.height = Math.ceil((b - t) * ratio);
    var ctx = out.getContext('2d');
    ctx.scale(ratio, ratio);
    ctx.fillStyle = themeColours(el).background;
    ctx.fillRect(0, 0, r - l, b - t);
    // The canvases, each scaled to its place on the page.
    $(el).find('canvas').each(function () {
      var rc = this.getBoundingClientRect();
      if (!visible(this) || rc.width === 0 || rc.height === 0 || this.width === 0) return;
      ctx.drawImage(this, rc.left - l, rc.top - t, rc.width, rc.height);
    });
    // Legend boxes, then their swatches (drawn by the page as borders or
    // backgrounds of small boxes).
    $(el).find('table.jqplot-table-legend').each(function () {
      if (!visible(this)) return;
      var rc = this.getBoundingClientRect(), st = window.getComputedStyle(this);
      var bg = parseColour(st.backgroundColor);
      if (bg && bg.a > 0) {
        ctx.fillStyle = st.backgroundColor;
        ctx.fillRect(rc.left - l, rc.top - t, rc.width, rc.height);
      }
    });
    $(el).find('.jqplot-table-legend-swatch, .jqplot-table-legend-swatch-outline').each(function () {
      if (!visible(this) || this.tagName === 'TD') return;
      var rc = this.getBoundingClientRect(), st = window.getComputedStyle(this);
      if (rc.width === 0 || rc.height === 0) return;
      var edge = parseColour(st.borderTopColor), fill = parseColour(st.backgroundColor);
      if (parseFloat(st.borderTopWidth) > 0 && edge && edge.a > 0) {
        ctx.fillStyle = st.borderTopColor;
        ctx.fillRect(rc.left - l, rc.top - t, rc.width, rc.height);
        var bl = parseFloat(st.borderLeftWidth) || 0, bt = parseFloat(st.borderTopWidth) || 0;
        var br = parseFloat(st.borderRightWidth) || 0, bb = parseFloat(st.borderBottomWidth) || 0;
        var inner = fill && fill.a > 0 ? st.backgroundColor : null;
        if (!inner && $(this).hasClass('jqplot-table-legend-swatch-outline')) {
          inner = window.getComputedStyle(this.parentNode).backgroundColor;
          var p = parseColour(inner);
          if (!p || p.a === 0) inner = themeColours(el).background;
        }
        if (inner && rc.width > bl + br && rc.height > bt + bb) {
          ctx.fillStyle = inner;
          ctx.fillRect(rc.left - l + bl, rc.top - t + bt, rc.width - bl - br, rc.height - bt - bb);
        }
      } else if (fill && fill.a > 0) {
        ctx.fillStyle = st.backgroundColor;
        ctx.fillRect(rc.left - l, rc.top - t, rc.width, rc.height);
      }
    });
    // Texts, word by word where the page wrapped them.
    var walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT, null);
    var range = document.createRange();
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var text = node.nodeValue;
      var host = node.parentNode;
      if (!text || !/\S/.test(text) || !host || host.closest('canvas') || !visible(host)) continue;
      var st = window.getComputedStyle(host);
      ctx.font = st.fontStyle + ' ' + st.fontWeight + ' ' + st.fontSize + ' ' + st.fontFamily;
      ctx.fillStyle = st.color;
      ctx.textBaseline = 'middle';
      ctx.textAlign = 'left';
      var re = /\S+/g, m;
      while ((m = re.exec(text)) !== null) {
        range.setStart(node, m.index);
        range.setEnd(node, m.index + m[0].length);
        var rc = range.getBoundingClientRect();
        if (rc.width === 0) continue;
        ctx.fillText(m[0], rc.left - l, rc.top - t + rc.height / 2);
      }
    }
    return out;
  }

  window.ZQChartCanvas = function (id) {
    var el = document.getElementById(id);
    return el ? chartCanvas(el) : null;
  };
  window.ZQChartImageURL = function (id) {
    var c = window.ZQChartCanvas(id);
    return c ? c.toDataURL('image/png') : '';
  };
})(window.jQuery, window, document);
