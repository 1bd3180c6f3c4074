#include "platform/script/ScriptEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJSEngine>
#include <QJSValue>
#include <QJSValueIterator>
#include <QObject>
#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/script/JsScriptExecutor.h"
#include "platform/script/ScriptBinding.h"
#include "platform/script/ScriptWatchdog.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string us(const QString& s) { return s.toStdString(); }

// The glue every engine evaluates once: proxies over host objects and the
// scope of a run.
constexpr const char* kGlue = R"JS(
(function (G, B, METHOD, MISSING, HKEY, BOX, GLOBAL, INLINE, CTL, CLEAN, MAXD) {
  // (undefined is written void 0 on the roads every run or call takes:
  // the name is looked up in the global object at every use.)
  var reserved = { "Аргументы": 1, "Параметры": 1, "__vt_scope": 1, "__vt_tail": 1, "__vt_tick": 1 };
  var slice = Array.prototype.slice;
  var own = Object.prototype.hasOwnProperty;
  var defineProperty = Object.defineProperty;
  var H = Symbol("handle");
  // The bridge's methods, taken once (reading one makes a new function).
  var Bget0 = B.get, Bput0 = B.put, Bhas0 = B.has, Bremove0 = B.remove, Bkeys0 = B.keys, Bcall0 = B.call;
  var Bstore = B.store, Bplan0 = B.plan, Bfail0 = B.fail, Bnote0 = B.note;
  // A run's scope is a plain object (s.P) holding the bag's entries the host
  // handed over (s.e: name, value as the bag last had it ...; the name of
  // an entry the scope no longer holds is null); its prototype, one proxy
  // for every run, answers every other name for the run its receiver
  // belongs to (SK). What the script assigned goes to the bag before the
  // host is called and when the run ends (flush); what the host changed in
  // the bag comes back in the box (apply): name, value (MISSING: gone) ...
  // The innermost run's scope is top.
  var SK = Symbol("scope"), GONE = {}, flushing = false, STACK = [];
  var top = null;
  // The innermost run's scope while its bag holds nothing the scope does
  // not (its c), else null: what a served call checks first.
  var CT = null;
  function setClean(s, v) {
    s.c = v;
    if (s === top) CT = v === true ? s : null;
  }
  // The first s.nv entries are variables of the script's function (s.a(a)
  // copies them into the array a, s.a(k, v, true) sets the k-th, s.a(null)
  // tells whether each still holds the value of its entry), the rest the
  // scope's properties.
  var VARS = [];
  // The functions of a run that has none assigned yet.
  var NO_T = Object.freeze({});
  // A value no script has.
  var NONE = {};
  // What a run that failed answers (its error in FAILED.e).
  var FAILED = {};
  function flush(s) {
    var e = s.e, P = s.P, cn = null, cv = null, nv = s.nv;
    if (nv > 0) {
      if (e.length === nv << 1 && s.a(null)) return;
      s.a(VARS);
    }
    flushing = true;  // an entry the script deleted reads as GONE
    try {
      for (var i = 0; i < e.length; i += 2) {
        var n = e[i];
        if (n === null) continue;
        var v = (i >> 1) < nv ? VARS[i >> 1] : P[n], o = e[i + 1];
        if (v === o || (v !== v && o !== o)) continue;
        if (v === GONE) { e[i] = null; setClean(s, false); continue; }
        if (typeof v === "function") {
          // A function stays the script's own, as assigned to any name.
          if ((i >> 1) >= nv) delete P[n];
          setClean(s, false);  // the bag keeps the entry the scope no longer holds
          keep(s, n, v);
          e[i] = null;
          continue;
        }
        if (cn === null) { cn = []; cv = []; }
        cn.push(i);
        cv.push(v);
      }
    } finally {
      flushing = false;
    }
    if (cn === null) return;
    var names = [];
    for (var k = 0; k < cn.length; ++k) names.push(e[cn[k]]);
    var back = Bstore(s.h, names, cv);
    for (k = 0; k < cn.length; ++k) {
      var at = cn[k], w = cv[k];
      // An object becomes the bag's own value: read from the bag from now on
      // (a variable of the text holds the bag's object for it).
      if (w !== null && typeof w === "object") {
        setClean(s, false);
        if ((at >> 1) >= s.nv) { delete P[e[at]]; e[at] = null; }
        else { w = back[k]; s.a(at >> 1, w, true); e[at + 1] = w; }
      }
      else e[at + 1] = w;
    }
  }
  function find(e, k) {
    for (var i = 0; i < e.length; i += 2) if (e[i] === k) return i;
    return -1;
  }
  var entry = { value: undefined, writable: true, enumerable: true, configurable: true };
  var own0 = { value: undefined, writable: true, enumerable: false, configurable: true };
  function apply(s) {
    var n = BOX.length;
    if (s !== null) {
      var e = s.e;
      for (var i = 0; i < n; i += 2) {
        var k = BOX[i], v = BOX[i + 1];
        if (k === CLEAN) { setClean(s, v); continue; }
        var at = find(e, k);
        if (at >= 0) {
          if (v === MISSING) { if ((at >> 1) >= s.nv) delete s.P[k]; e[at] = null; continue; }
          e[at + 1] = v;
          if ((at >> 1) < s.nv) { s.a(at >> 1, v, true); continue; }
        } else {
          if (v === MISSING || k in G || own.call(reserved, k) || own.call(s.t, k) || k === "__proto__") continue;
          e.push(k, v);
        }
        entry.value = v;
        if (s.P === null) s.P = {};  // a run without a scope keeps what it cannot see
        defineProperty(s.P, k, entry);
      }
      entry.value = void 0;
    }
    BOX.length = 0;
  }
  function before() { if (top !== null) flush(top); }
  function after() { if (BOX.length) apply(top); }
  function Bget(h, n) { before(); try { return Bget0(h, n); } finally { after(); } }
  function Bput(h, n, v) { before(); try { Bput0(h, n, v); } finally { after(); } }
  function Bhas(h, n) { before(); try { return Bhas0(h, n); } finally { after(); } }
  function Bremove(h, n) { before(); try { return Bremove0(h, n); } finally { after(); } }
  function Bkeys(h) { before(); try { return Bkeys0(h); } finally { after(); } }
  function Bcall(h, n, a) { before(); try { return Bcall0(h, n, a); } finally { after(); } }
  function method(h, n) { return function () { return Bcall(h, n, slice.call(arguments)); }; }
  // A function of the modules that the engine may serve itself (INLINE),
  // made for the scope st over the handle h: called by st's own run (the
  // innermost) with a text and the run's own bag ("Параметры", st.p; NONE
  // for a run that may serve no call), while the bag holds nothing the
  // scope does not (st.c; both told by CT), a call the host described runs
  // here; any other call goes to the host.
  function inlined(h, n, st) {
    var byText = PLANS.get(n);
    if (byText === undefined) PLANS.set(n, byText = new Map());
    // What the run has for good: its bag's object, its scope and entries,
    // whether its text keeps the scope's properties.
    var bag = st.p, P = st.P, e = st.e, k = st.k;
    // The text asked last (a string; none yet), the epoch it was found in
    // and the function serving it.
    var lastA = NONE, lastE = -1, lastF = null;
    return function (...args) {
      if (CT === st && args.length === 2 && args[1] === bag) {
        var a = args[0], fn = lastF;
        if (a !== lastA || lastE !== CTL[0]) {
          var p = typeof a === "string" ? plan(h, n, a, byText) : null;
          if (p !== null) {
            lastA = a;
            lastE = p.ep;
            lastF = fn = p.fn;
          } else fn = null;
        }
        // (an ask may have changed the bag; the journal is noted when its
        // runs grow many)
        if (fn !== null && CT === st && fn(P, e, k, h)) return;
      }
      return Bcall(h, n, args);
    };
  }
  function Bplan(h, n, a) { before(); try { return Bplan0(h, n, a); } finally { after(); } }
  // What the host described, by the function's name, then by the text:
  // CTL[0] the number of what they hold under (an element: read at every
  // call, it costs less than a named property); a call the host did not
  // describe is asked again a few times (the host describes a controller
  // only once it found the same one twice). RUNS: the runs not yet noted
  // in the host's journal: their number of elements, then id, count ...
  // (the elements after them are left over; an element is read and written
  // at every call for less than the array's length).
  var PLANS = new Map(), RUNS = [0], SURR = /[\uD800-\uDFFF]/;
  function plan(h, n, a, byText) {
    var p = byText.get(a);
    if (p === undefined || p.ep !== CTL[0]) {
      if (byText.size >= 256) byText.clear();
      p = { ep: CTL[0], fn: null, asks: 0, id: 0 };
      byText.set(a, p);
    }
    if (p.fn !== null) return p;
    if (p.asks >= 4) return null;
    ++p.asks;
    var got = Bplan(h, n, a);
    if (got === null || typeof got !== "object" || p.ep !== CTL[0] || byText.get(a) !== p) return null;
    p.id = got.id;
    p.fn = got.fn;
    return p;
  }
  // One handler for every object: the target keeps the handle.
  var objects = {
    get: function (t, n) {
      var h = t[H];
      if (n === HKEY) return h;
      if (typeof n !== "string") return t[n];
      // The bag of the running scope, read by an entry the scope holds:
      // the scope's value is what the bag would answer after the flush.
      if (top !== null && t[OF] === top.h) {
        var sv = held(top, n);
        if (sv !== GONE) return sv;
      }
      var r = Bget(h, n);
      if (r === METHOD) return method(h, n);
      if (r === MISSING) return own.call(t, n) ? undefined : t[n];
      return r;
    },
    set: function (t, n, v) {
      if (typeof n !== "string") { t[n] = v; return true; }
      Bput(t[H], n, v);
      return true;
    },
    has: function (t, n) { return typeof n === "string" ? Bhas(t[H], n) : (n in t); },
    deleteProperty: function (t, n) { return typeof n === "string" ? Bremove(t[H], n) : delete t[n]; },
    ownKeys: function (t) { return Bkeys(t[H]); },
    getOwnPropertyDescriptor: function (t, n) {
      if (typeof n !== "string" || !Bhas(t[H], n)) return undefined;
      // The engine wants the target to hold what the trap reports.
      var d = { value: objects.get(t, n), writable: true, enumerable: true, configurable: true };
      Object.defineProperty(t, n, d);
      return d;
    }
  };
  // The value of the entry n as the scope s holds it, when the bag would
  // answer the same after a flush: a plain value (not a function, an
  // object or undefined, which the bag keeps in its own way); else GONE.
  var OF = Symbol("scope of the bag");
  function held(s, n) {
    var e = s.e, i = find(e, n);
    if (i < 0) return GONE;
    var v;
    if ((i >> 1) < s.nv) {
      s.a(VARS);
      v = VARS[i >> 1];
    } else {
      if (s.P === null || !own.call(s.P, n)) return GONE;
      v = s.P[n];
    }
    return v === void 0 || typeof v === "function" || (v !== null && typeof v === "object") ? GONE : v;
  }
  // Marks the proxy p as the bag of the scope over the handle h.
  function bagOf(p, h) { p[OF] = h; BAGH = h; BAGP = p; }
  var BAGH = -1, BAGP = null;
  // The object o over the bag's object b (a text made over names reads the
  // members it holds from them).
  function over(b, o) { setPrototypeOf(o, b); return o; }
  // tag: the name the object's text shows ("[object Views]"), when it has one.
  function wrap(h, tag) {
    var t = {};
    t[H] = h;
    if (tag !== undefined) t[Symbol.toStringTag] = tag;
    return new Proxy(t, objects);
  }
  // The scope of a run: names the script does not declare.
  var scopes = {
    has: function (t, n) { return typeof n === "string" && !(n in G) && !own.call(reserved, n); },
    get: function (t, n, rcv) {
      if (typeof n !== "string") return undefined;
      if (flushing) return GONE;
      var s = rcv[SK];
      if (!s) return undefined;
      if (own.call(s.t, n)) return s.t[n];
      var h = s.h;
      var r = Bget(h, n);
      if (r === METHOD) return method(h, n);
      if (r === GLOBAL || r === INLINE) {
        // A function of the modules: the modules answer the name before
        // the bag for the whole run, so the scope holds it itself (the
        // script's own function of that name, and what it assigns to the
        // name, stay as they were).
        var f = r === INLINE ? inlined(h, n, s) : method(h, n), st = s;
        var d = { get: answer(f), set: function (v) { scopes.set(t, n, v, st.P); }, enumerable: false,
                  configurable: true };
        if (s.g === null) s.g = {};
        s.g[n] = d;
        defineProperty(s.P, n, d);
        return f;
      }
      // (What every object has, such as its text, stays the object's.)
      if (r === MISSING) return t[n];
      return r;
    },
    set: function (t, n, v, rcv) {
      var s = rcv[SK];
      if (typeof n !== "string" || !s) return true;
      if (typeof v === "function" || own.call(s.t, n)) {
        keep(s, n, v);
        return true;
      }
      Bput(s.h, n, v);
      return true;
    },
    defineProperty: function () { return false; }
  };
  var SCOPE = new Proxy({}, scopes), setPrototypeOf = Object.setPrototypeOf, UNSCOPABLES = Symbol.unscopables;
  // A getter answering v: for an object the built-in valueOf bound to it,
  // which runs no script code (a getter of script code costs a call at
  // every read of the name).
  var valueOf = Object.prototype.valueOf, bind = Function.prototype.bind;
  function answer(v) {
    if (v !== null && (typeof v === "object" || typeof v === "function")) return reflectApply(bind, valueOf, [v]);
    return function () { return v; };
  }
  // The script's own value v of the name n (a function, or any value of a
  // name holding one): the scope s answers it from now on, also where it
  // holds the name itself (s.g: the names of the modules' functions it
  // holds, with their properties).
  function keep(s, n, v) {
    if (s.t === NO_T) s.t = {};
    s.t[n] = v;
    if (s.g !== null && own.call(s.g, n)) {
      var d = s.g[n];
      d.get = answer(v);
      defineProperty(s.P, n, d);
    }
  }
  function Ref(v) { this["Значение"] = v; }
  Object.defineProperty(Ref.prototype, "__vt_ref", { value: true });
  G["Ссылка"] = function (v) { return new Ref(v); };
  var TAIL = {}, pending;
  function tail(f) { pending = f; return TAIL; }
  function tick() {}
  var reflectApply = Reflect.apply;
  // Makers of scopes by the names they hold (the host numbers each list of
  // names, "shape"): an object literal of those names, made once, sets them
  // faster than assigning each name.
  var MAKERS = {}, FunctionCtor = Function, quote = JSON.stringify;
  function maker(e) {
    // Named keys first: the engine builds a literal's leading plain keys
    // from a layout made once, and every key after a computed one by hand.
    var src = "return {";
    for (var i = 0; i < e.length; i += 2) src += quote(e[i]) + ": e[" + (i + 1) + "], ";
    return new FunctionCtor("SK", "UNS", "s", "e", src + "[SK]: s, [UNS]: undefined};");
  }
  function forget() { MAKERS = {}; }
  // The string n made a property key of the engine (its own identifier):
  // compared with a name the engine keys by, it compares by its identity
  // instead of its characters.
  var NOKEYS = Object.create(null);
  function intern(n) { NOKEYS[n]; return n; }
  // The scope of a run over the handle h: the entries e (name, value ...),
  // of the shape numbered by the host (0: none), every other name through
  // the shared proxy. The object is made plain and given its
  // prototype last (the engine shares the layout of such objects between
  // runs).
  function open(h, shape, e) {
    var s = { h: h, t: NO_T, P: null, e: e, done: false, nv: 0, a: null, c: false, d: 0, p: NONE, k: false, g: null }, P;
    if (shape > 0) {
      var mk = MAKERS[shape];
      if (mk === undefined) mk = MAKERS[shape] = maker(e);
      P = mk(SK, UNSCOPABLES, s, e);
    } else {
      P = {};
      P[SK] = s;
      P[UNSCOPABLES] = undefined;  // the with statement asks for it on every name
      for (var i = 0; shape === 0 && i < e.length; i += 2) P[e[i]] = e[i + 1];
    }
    s.P = P;
    setPrototypeOf(P, SCOPE);
    return s;
  }
  // Runs fn over the scope of h holding the entries e; the scope stays in
  // the run's place of the stack (depth) for the engine to find. Answers
  // what the script returned, or FAILED with the error in FAILED.e.
  function run(fn, args, depth, h, shape, ...e) {
    var s;
    if (shape < 0) {
      // The entries are the variables of the script's own function, which
      // reaches no scope: called as a method of the run's state, it sets
      // the state's accessor of its variables (s.a) and runs the script.
      s = { h: h, t: NO_T, P: null, e: e, done: false, nv: e.length >> 1, a: null, c: false, d: depth, p: NONE,
            k: false, g: null, f: fn, b: args, q: over };
    } else {
      s = open(h, shape, e);
      s.d = depth;
    }
    // The bag's object handed to this run as "Параметры", when the run may
    // serve calls (a scope of its own, not nested too deep); whether the
    // scope keeps the properties of its entries (its text takes none off).
    if (BAGH === h && s.nv === 0 && depth < MAXD) s.p = BAGP;
    s.k = CTL.k === true;
    BAGH = -1;
    BAGP = null;
    STACK[depth] = s;
    var saved = top;
    top = s;
    CT = s.c === true ? s : null;
    try {
      var r;
      if (shape < 0) {
        r = s.f();
        // Nothing to hand over when no variable changed (and the host
        // added no entry).
        if (e.length !== s.nv << 1 || !s.a(null)) flush(s);
      } else {
        // The script's function made over the scope, called with the scope
        // as "this" and the array's elements as its arguments.
        var sc = s.P;
        // The run's own names held by the scope itself: a name the scope
        // lacks costs a call of its proxy at every use.
        if (args !== void 0 && args !== null) {
          own0.value = args;
          defineProperty(sc, "Аргументы", own0);
          own0.value = args[1];
          defineProperty(sc, "Параметры", own0);
          own0.value = void 0;
        }
        r = reflectApply(fn(args, args[1], sc, tail, tick), sc, args);
        if (r === TAIL) {
          var f = pending;
          pending = undefined;
          r = typeof f === "function" ? f.apply(sc, slice.call(args, 1)) : undefined;
        }
        flush(s);
      }
      s.done = true;
      return r;
    } catch (e) {
      // The bag keeps what the script assigned before the error.
      try { flush(s); s.done = true; } catch (e2) {}
      FAILED.e = e;
      return FAILED;
    } finally {
      top = saved;
      CT = saved !== null && saved.c === true ? saved : null;
    }
  }
  // What the host's functions of served calls are made with.
  // (The test for a surrogate is the engine's own test of the pattern,
  // taken before any script runs and bound to it: called as a function, it
  // needs no lookup of the method at every call.)
  var KIT = [find, own, reflectApply(bind, SURR.test, [SURR]), RUNS, Bfail0, Bput, tick, Bnote0];
  return { wrap: wrap, bagOf: bagOf, run: run, stack: STACK, forget: forget, failed: FAILED, tick: tick, runs: RUNS,
           kit: KIT, intern: intern };
})
)JS";

// The built-ins that recurse in native code without the engine counting
// it (a generator's steps, an array's text, a regular expression's groups)
// would overflow the native stack on a self-recursive generator, an array
// nested a million deep or a pattern of a hundred thousand nested groups.
// Each is wrapped in a script function: every nested step is then a call
// the engine counts, and past its call depth it raises its own RangeError.
// A pattern is refused when its groups nest deeper than the same bound the
// script texts have (kMaxGroupNesting).
constexpr const char* kDepthGuards = R"JS(
(function (global, MAX_GROUPS) {
  "use strict";
  var apply = Reflect.apply, construct = Reflect.construct, defineProperty = Object.defineProperty;
  function guard(owner, name, check) {
    var inner = owner[name];
    if (typeof inner !== "function") return;
    var wrapped = {
      [name](...args) {
        if (check) check(args[0]);
        return apply(inner, this, args);
      }
    }[name];
    defineProperty(owner, name, { value: wrapped, writable: true, configurable: true, enumerable: false });
  }
  // The depth of nested groups of a pattern (escapes and classes aside).
  function checkPattern(p) {
    if (typeof p !== "string" || p.length <= MAX_GROUPS) return;
    var depth = 0, inClass = false;
    for (var i = 0; i < p.length; ++i) {
      var c = p.charCodeAt(i);
      if (c === 92) ++i;                                   // backslash
      else if (inClass) { if (c === 93) inClass = false; }  // ]
      else if (c === 91) inClass = true;                   // [
      else if (c === 40) {                                 // (
        if (++depth > MAX_GROUPS)
          throw new SyntaxError("Invalid regular expression: groups nested deeper than " + MAX_GROUPS);
      } else if (c === 41 && depth > 0) --depth;           // )
    }
  }
  var generator = Object.getPrototypeOf(function* () {}).prototype;
  ["next", "return", "throw"].forEach(function (n) { guard(generator, n); });
  ["toString", "toLocaleString", "join"].forEach(function (n) { guard(Array.prototype, n); });
  ["match", "matchAll", "search"].forEach(function (n) { guard(String.prototype, n, checkPattern); });
  guard(RegExp.prototype, "compile", checkPattern);
  // The constructor: the same prototype (instanceof, subclasses), the
  // native one's statics inherited.
  var NativeRegExp = global.RegExp;
  var Guarded = function RegExp(pattern, flags) {
    checkPattern(pattern);
    return new.target ? construct(NativeRegExp, arguments, new.target === Guarded ? NativeRegExp : new.target)
                      : apply(NativeRegExp, undefined, arguments);
  };
  defineProperty(Guarded, "prototype", { value: NativeRegExp.prototype, writable: false });
  Object.setPrototypeOf(Guarded, NativeRegExp);
  defineProperty(global, "RegExp", { value: Guarded, writable: true, configurable: true, enumerable: false });
})
)JS";

// Code made at run time gets the checks and marks of a script's own text:
// eval and every function constructor (Function and those of generators
// and async functions, reached also as a function's "constructor") pass
// their text through the host first, and the marks' tick is a global that
// no script can replace. eval runs its text as the engine's eval called
// indirectly: in the global scope, the script's own names unseen.
constexpr const char* kRunTimeCode = R"JS(
(function (global, B, TICK) {
  "use strict";
  var apply = Reflect.apply, construct = Reflect.construct, defineProperty = Object.defineProperty;
  var getPrototypeOf = Object.getPrototypeOf, setPrototypeOf = Object.setPrototypeOf;
  var mark = B.mark, NativeFunction = global.Function, nativeEval = global.eval;
  defineProperty(global, "__vt_tick", { value: TICK, writable: false, configurable: false, enumerable: false });
  function texts(args) {
    var a = [];
    for (var i = 0; i < args.length; ++i) a.push("" + args[i]);
    for (i = 0; i < a.length; ++i) a[i] = mark(a[i], i + 1 < a.length);
    return a;
  }
  function guard(Native, proto) {
    var Guarded = function (...args) {
      var a = texts(args);
      return new.target ? construct(Native, a, new.target === Guarded ? Native : new.target) : apply(Native, undefined, a);
    };
    defineProperty(Guarded, "name", { value: Native.name });
    defineProperty(Guarded, "length", { value: 1 });
    defineProperty(Guarded, "prototype", { value: Native.prototype, writable: false });
    setPrototypeOf(Guarded, proto);
    defineProperty(Native.prototype, "constructor", { value: Guarded, writable: false, configurable: false });
    return Guarded;
  }
  var F = guard(NativeFunction, getPrototypeOf(NativeFunction));
  defineProperty(global, "Function", { value: F, writable: true, configurable: true, enumerable: false });
  ["function* () {}", "async function () {}", "async function* () {}"].forEach(function (src) {
    var made;
    try { made = NativeFunction("return " + src)(); } catch (e) { return; }
    var Native = getPrototypeOf(made).constructor;
    if (typeof Native === "function" && Native !== NativeFunction && Native !== F) guard(Native, F);
  });
  var Eval = function (x) { return typeof x === "string" ? nativeEval(mark(x, false)) : x; };
  defineProperty(Eval, "name", { value: "eval" });
  defineProperty(global, "eval", { value: Eval, writable: true, configurable: true, enumerable: false });
})
)JS";

// Runs nested on one thread (a script performing a controller whose script
// performs another …) each take the native stack; deeper than this is a
// fault of the configuration (a script controller calling itself), reported
// as an error instead of overflowing the stack.
constexpr std::size_t kMaxNestedRuns = 32;

// The deepest nesting of groups a script text or a pattern may have.
constexpr int kMaxGroupNesting = 1000;

// True when the text's round brackets nest deeper than kMaxGroupNesting
// (a backslash takes the next character out): the engine's parsers would
// recurse once per level on the native stack.
bool NestedTooDeep(const std::string& text) {
  if (text.size() <= static_cast<std::size_t>(kMaxGroupNesting)) return false;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') ++i;
    else if (c == '(' && ++depth > kMaxGroupNesting) return true;
    else if (c == ')' && depth > 0) --depth;
  }
  return false;
}

constexpr const char* kHandleKey = "\x01vt-handle";

bool IsIdentifier(const QString& name) {
  if (name.isEmpty()) return false;
  for (int i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    const bool ok = c.isLetter() || c == u'_' || c == u'$' || (i > 0 && c.isDigit());
    if (!ok) return false;
  }
  return true;
}

// Whether the first thing of a text, after white space and comments, is a
// string literal (a directive such as "use strict" may be).
bool StartsWithString(const QString& text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c.isSpace() || c == QChar(0xFEFF)) {
      ++i;
    } else if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
      while (i < n && text[i] != u'\n' && text[i] != u'\r' && text[i] != QChar(0x2028) && text[i] != QChar(0x2029)) ++i;
    } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
      const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
      if (end < 0) return false;
      i = end + 2;
    } else {
      return c == u'"' || c == u'\'';
    }
  }
  return false;
}

// What a script's catch and finally blocks start with: a call of the run's
// empty tick. The engine stops an interrupted run only where it checks for
// it, after a call; a handler that goes straight back into the work that
// failed (catch-and-retry recursion) would otherwise keep the run alive.
constexpr std::string_view kHandlerMark = "__vt_tick();";

bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '\\' || c >= 0x80;
}

// Words after which a "/" begins a regular expression, not a division.
bool WordPrecedesExpression(std::string_view w) {
  static constexpr std::string_view kWords[] = {"return", "typeof", "instanceof", "in",   "of",    "new",  "delete",
                                                "void",   "throw",  "case",       "do",   "else",  "yield", "await"};
  for (std::string_view k : kWords)
    if (w == k) return true;
  return false;
}

// A script's text with kHandlerMark after the opening brace of every catch
// and finally block (lines stay where they were), where the marks went and
// where the words "catch" and "finally" were read as code.
struct TMarkedText {
  std::string Text;
  std::vector<std::size_t> Marks;      // positions in the original text
  std::vector<std::size_t> CodeWords;  // starts of the words read as code
  // The words read as code that name something (no member after a point),
  // and those among them the text declares for its whole body: after
  // "var" or "function" outside any block, after "let" or "const" outside
  // any block and parenthesis.
  std::vector<std::string_view> Names, Declared;
};

// Strings, template texts, regular expressions and comments are passed over
// unchanged; a member or a key named "catch" or "finally" is no block.
TMarkedText MarkHandlers(const std::string& s) {
  const std::size_t n = s.size();
  TMarkedText result;
  std::vector<std::size_t>& marks = result.Marks;  // positions just after a block's "{"
  std::vector<int> templates;       // brace depth at each open "${"
  std::vector<int> catchParens;     // paren depth outside each catch's "("
  std::vector<bool> controlParens;  // per open "(": does a statement's head (if, while …) close with it
  std::string_view lastWord;        // the last token when it was a word
  char beforeLastWord = 0;          // the token before the last word (as in last)
  int braces = 0, parens = 0;
  bool regexAllowed = true;
  char last = 0;        // the last significant punctuator or 'a' for a word or value
  int handlerWord = 0;  // 1: "catch" was the last token, 2: "finally"
  bool blockNext = false;  // a catch's parameter just closed

  // Passes over a template's text from i (after "`" or a substitution's
  // "}") up to the closing "`" or the next "${"; code follows in the
  // second case, and a regular expression may start it.
  auto templateText = [&](std::size_t i) {
    regexAllowed = false;
    last = 'a';
    while (i < n) {
      if (s[i] == '\\') {
        i += 2;
      } else if (s[i] == '`') {
        return i + 1;
      } else if (s[i] == '$' && i + 1 < n && s[i + 1] == '{') {
        templates.push_back(braces);
        regexAllowed = true;
        last = '{';
        return i + 2;
      } else {
        ++i;
      }
    }
    return n;
  };

  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
      continue;
    }
    // A significant token: does it open the block of a handler?
    if (handlerWord == 1 && c == '(') catchParens.push_back(parens);
    if ((handlerWord != 0 || blockNext) && c == '{') marks.push_back(i + 1);
    handlerWord = 0;
    blockNext = false;
    const std::string_view wordBefore = lastWord;
    lastWord = {};

    if (c == '\'' || c == '"') {
      ++i;
      while (i < n && s[i] != static_cast<char>(c) && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, n);
      regexAllowed = false;
      last = 'a';
    } else if (c == '`') {
      i = templateText(i + 1);
    } else if (c == '/') {
      if (regexAllowed) {
        ++i;
        bool inClass = false;
        while (i < n && s[i] != '\n') {
          if (s[i] == '\\') {
            i += 2;
            continue;
          }
          if (s[i] == '[') inClass = true;
          else if (s[i] == ']') inClass = false;
          else if (s[i] == '/' && !inClass) break;
          ++i;
        }
        i = std::min(i + 1, n);
        while (i < n && IsWordByte(static_cast<unsigned char>(s[i]))) ++i;  // flags
        regexAllowed = false;
        last = 'a';
      } else {
        ++i;
        regexAllowed = true;
        last = '/';
      }
    } else if (c == '{') {
      ++braces;
      ++i;
      regexAllowed = true;
      last = '{';
    } else if (c == '}') {
      ++i;
      if (!templates.empty() && templates.back() == braces) {
        templates.pop_back();
        i = templateText(i);
      } else {
        --braces;
        regexAllowed = true;
        last = '}';
      }
    } else if (c == '(') {
      ++parens;
      ++i;
      controlParens.push_back(wordBefore == "if" || wordBefore == "while" || wordBefore == "for" ||
                              wordBefore == "with");
      regexAllowed = true;
      last = '(';
    } else if (c == ')') {
      --parens;
      ++i;
      if (!catchParens.empty() && catchParens.back() == parens) {
        catchParens.pop_back();
        blockNext = true;
      }
      // After the head of if, while, for or with a statement starts.
      regexAllowed = !controlParens.empty() && controlParens.back();
      if (!controlParens.empty()) controlParens.pop_back();
      last = ')';
    } else if (c >= '0' && c <= '9') {
      while (i < n && (IsWordByte(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
      regexAllowed = false;
      last = 'a';
    } else if (IsWordByte(c)) {
      const std::size_t start = i;
      while (i < n && IsWordByte(static_cast<unsigned char>(s[i]))) i += s[i] == '\\' ? 2 : 1;
      const std::string_view word(s.data() + start, std::min(i, n) - start);
      const bool member = last == '.';
      const char beforeWord = beforeLastWord;  // before wordBefore, when that was the last token
      beforeLastWord = last;
      if (word == "catch" || word == "finally") {
        result.CodeWords.push_back(start);
        if (!member) handlerWord = word == "catch" ? 1 : 2;
      }
      if (!member) {
        result.Names.push_back(word);
        const bool declared =
            braces == 0 && templates.empty() &&
            (wordBefore == "var" || (parens == 0 && (wordBefore == "let" || wordBefore == "const")) ||
             (wordBefore == "function" && parens == 0 && (beforeWord == 0 || beforeWord == ';' || beforeWord == '}')));
        if (declared) result.Declared.push_back(word);
      }
      regexAllowed = !member && WordPrecedesExpression(word);
      lastWord = member ? std::string_view() : word;
      last = 'a';
    } else if ((c == '+' || c == '-') && i + 1 < n && s[i + 1] == static_cast<char>(c)) {
      i += 2;  // taken as a postfix step: a division may follow
      regexAllowed = false;
      last = 'a';
    } else if (c == ']') {
      ++i;
      regexAllowed = false;
      last = ']';
    } else {
      ++i;
      regexAllowed = true;
      last = static_cast<char>(c);
    }
  }
  std::string& out = result.Text;
  out.reserve(s.size() + marks.size() * kHandlerMark.size());
  std::size_t from = 0;
  for (std::size_t at : marks) {
    out.append(s, from, at - from);
    out.append(kHandlerMark);
    from = at;
  }
  out.append(s, from, std::string::npos);
  return result;
}

// Starts of the words "catch" and "finally" anywhere in the text.
std::vector<std::size_t> HandlerWords(const std::string& s) {
  std::vector<std::size_t> at;
  for (std::string_view w : {std::string_view("catch"), std::string_view("finally")})
    for (std::size_t p = s.find(w); p != std::string::npos; p = s.find(w, p + 1)) {
      const bool before = p > 0 && IsWordByte(static_cast<unsigned char>(s[p - 1]));
      const bool after = p + w.size() < s.size() && IsWordByte(static_cast<unsigned char>(s[p + w.size()]));
      if (!before && !after) at.push_back(p);
    }
  return at;
}

class TScriptEngine;

thread_local std::uint64_t t_servedInEngine = 0;

// The bridge the glue calls; one per engine.
class TScriptBridge : public QObject {
  Q_OBJECT
 public:
  explicit TScriptBridge(TScriptEngine& engine) : engine_(engine) {}

  Q_INVOKABLE QJSValue get(double h, const QString& name);
  Q_INVOKABLE void put(double h, const QString& name, const QJSValue& value);
  Q_INVOKABLE bool has(double h, const QString& name);
  Q_INVOKABLE bool remove(double h, const QString& name);
  Q_INVOKABLE QJSValue keys(double h);
  Q_INVOKABLE QJSValue call(double h, const QString& name, const QJSValue& args);
  // Writes the entries the script assigned (names[i] = values[i]) to the
  // run's bag.
  // Answers the objects among them as the bag now holds them (undefined
  // for the other values).
  Q_INVOKABLE QJSValue store(double h, const QJSValue& names, const QJSValue& values);
  // Code made at run time (eval, the function constructors): the text with
  // the handlers' marks; params: a constructor's parameter list, which may
  // hold no handler.
  Q_INVOKABLE QJSValue mark(const QJSValue& text, bool params);
  // A call of the module's function name with the text a that the engine
  // may serve itself (IDravoInlineCalls): its function over the names it
  // uses, the names, which of them are outputs and its number; null when
  // the module's own road serves it.
  Q_INVOKABLE QJSValue plan(double h, const QString& name, const QString& a);
  // The error of the call id served by the engine, raised as the module's
  // road would raise it (nothing when the run was stopped).
  Q_INVOKABLE void fail(double h, double id, const QJSValue& error);
  // Notes the runs of served calls in their journals.
  Q_INVOKABLE void note();

 private:
  TScriptEngine& engine_;
};

}  // namespace

// ---- The engine -----------------------------------------------------------------

namespace {

enum class THandleKind { Scope, Object, Module };

struct THandle {
  double Id;
  THandleKind Kind;
  Ptr<IInterface> Object;
  int Module = -1;  // Object: the module whose type the object has; Module: the module
  int Type = 0;     // Object: its type code in that module
  // The object as member lookups see it, found on the first lookup.
  std::optional<TScriptObject> Target;
  const TScriptObject& TargetObject() {
    if (!Target) Target.emplace(Object.get());
    return *Target;
  }
};

// Values by name, in the order they came: a few names are compared one by
// one (a run hands over the entries of a small bag and drops them at its
// end), more go through an index.
class TNamedValues {
 public:
  using Items = std::vector<std::pair<std::string, Variant>>;
  using iterator = Items::iterator;
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void reserve(std::size_t n) { items_.reserve(n); }
  iterator find(const std::string& name) {
    if (index_.empty()) {
      for (auto it = items_.begin(); it != items_.end(); ++it)
        if (it->first == name) return it;
      return items_.end();
    }
    auto at = index_.find(name);
    return at == index_.end() ? items_.end() : items_.begin() + static_cast<std::ptrdiff_t>(at->second);
  }
  // Adds the name unless it is there.
  void emplace(const std::string& name, const Variant& value) {
    if (find(name) == items_.end()) append(name, value);
  }
  // Adds a name known not to be there.
  void append(std::string name, Variant value) {
    if (!index_.empty()) index_.emplace(name, items_.size());
    items_.emplace_back(std::move(name), std::move(value));
    if (index_.empty() && items_.size() > kScanned) reindex();
  }
  iterator erase(iterator it) {
    const std::ptrdiff_t at = it - items_.begin();
    items_.erase(it);
    if (!index_.empty()) reindex();
    return items_.begin() + at;
  }

 private:
  static constexpr std::size_t kScanned = 16;
  void reindex() {
    index_.clear();
    if (items_.size() <= kScanned) return;
    for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
  }
  Items items_;
  std::unordered_map<std::string, std::size_t> index_;  // empty while the names are few
};

struct TFrame {
  const TScriptModuleSet* Modules;
  std::size_t HandleMark;
  std::unordered_map<const void*, QJSValue> Wrapped;
  std::exception_ptr TooDeep;  // a nested run refused below this one
  // The run's bag when it is a parameter bag or a variables object, and the
  // entries its scope holds as plain properties, with the values the bag
  // had when they were last handed over.
  TScriptObject Bag;
  TNamedValues Cached;
  const void* Owner = nullptr;  // the request's
  // The run calls a function the engine may serve itself: the scope is
  // told whether the bag holds nothing it does not (Clean, as told last).
  bool WantClean = false, Clean = false;
};

// Values a script's scope may hold as they are: those that come back from
// the script unchanged (kind included) when it assigns them again.
bool CacheableValue(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Boolean:
    case VarType::String:
      return true;
    case VarType::Integer: {
      const std::int64_t i = v.AsInt64();
      return i > -9007199254740992LL && i < 9007199254740992LL;
    }
    case VarType::Float: {
      // An integral number comes back as an integer.
      const double d = v.AsDouble();
      return !(std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0);
    }
    default:
      return false;
  }
}

bool SameValue(const Variant& a, const Variant& b) { return a.type() == b.type() && a == b; }

// A run refused for nesting too deeply. It passes every run above it
// unchanged, so that the error reads the same at the top as where it arose.
class EDravoScriptTooDeep : public EDravoScriptError {
 public:
  using EDravoScriptError::EDravoScriptError;
};

// The names a text uses without declaring them, for runs that hand it the
// bag's entries as variables of their own (TScriptEngine::UseNames).
struct TTextNames {
  std::unordered_set<std::string> Free;  // neither keywords nor the engine's globals
  // The text names "Параметры" only to read, assign or call its members
  // ("Параметры.Имя"): the run's bag is then an object of its own whose
  // members of these names, when the bag holds them, read and assign the
  // variables (the rest go to the bag's own object behind it).
  bool Params = false;
  std::unordered_set<std::string> ParamMembers;
  QString Body;                          // the function's body as compiled
  // By the list of names (each after its length): the text's function made
  // over them as variables (undefined: it cannot be).
  std::unordered_map<std::string, QJSValue> Made;
  // The last run's entries (their names in the scope's order) and what was
  // found for them: where the text's names are among them and the function.
  std::vector<std::string> LastNames;
  std::vector<int> LastAt;
  QJSValue LastMade;
};

struct TCompiled {
  QJSValue Function;
  std::string Token;  // the file name the engine knows the text by
  std::shared_ptr<TTextNames> Names;  // nil: the text always looks names up through the scope
  // The text cannot take a property off its scope: it names neither
  // "delete" nor "this" nor "eval" (code made at run time runs in the
  // global scope and never sees the scope).
  bool KeepsScope = false;
};

// The call context handed to a module.
class TCallContext final : public IDravoCallContext {
 public:
  TCallContext(IInterface* self, std::vector<Variant> params, Variant value = Variant())
      : self_(self), params_(std::move(params)), value_(std::move(value)) {}

  IInterface* SelfObject() override { return self_; }
  int ValueAsInteger() override { return value_.AsInt(); }
  void SetValueInteger(int value) override { value_ = Variant(value); }
  std::string ValueAsString() override { return value_.AsString(); }
  void SetValueString(const std::string& value) override { value_ = Variant(value); }
  void SetValueObject(IInterface* object) override { value_ = object ? Variant(object) : Variant::Null(); }
  Variant Value() override { return value_; }
  void SetValue(const Variant& value) override { value_ = value; }
  int ParamAsInteger(int index) override { return Param(index).AsInt(); }
  std::string ParamAsString(int index) override { return Param(index).AsString(); }
  Ptr<IInterface> ParamAsInterface(int index) override { return Param(index).AsInterface(); }
  Variant Param(int index) override {
    if (index < 0 || index >= static_cast<int>(params_.size())) return Variant();
    return params_[static_cast<std::size_t>(index)];
  }
  int ParamCount() override { return static_cast<int>(params_.size()); }

  const Variant& Result() const { return value_; }

 private:
  IInterface* self_;
  std::vector<Variant> params_;
  Variant value_;
};

class TScriptEngine {
 public:
  TScriptEngine() : bridge_(*this) {
    QJSEngine::setObjectOwnership(&bridge_, QJSEngine::CppOwnership);
    method_ = js_.newObject();
    missing_ = js_.newObject();
    globalMethod_ = js_.newObject();
    inlineMethod_ = js_.newObject();
    ctl_ = js_.newArray(1);
    ctl_.setProperty(quint32{0}, QJSValue(0));
    clean_ = js_.newObject();
    QJSValue glue = js_.evaluate(QString::fromUtf8(kGlue), QStringLiteral("vt-glue"), 1);
    if (glue.isError()) throw Exception("Скриптовая машина: " + us(glue.toString()));
    box_ = js_.newArray();
    QJSValue api = glue.call(
        {js_.globalObject(), js_.newQObject(&bridge_), method_, missing_, QString::fromUtf8(kHandleKey), box_,
         globalMethod_, inlineMethod_, ctl_, clean_, QJSValue(static_cast<int>(kMaxNestedRuns) - 1)});
    if (api.isError()) throw Exception("Скриптовая машина: " + us(api.toString()));
    wrap_ = api.property(QStringLiteral("wrap"));
    bagOf_ = api.property(QStringLiteral("bagOf"));
    run_ = api.property(QStringLiteral("run"));
    forgetShapes_ = api.property(QStringLiteral("forget"));
    stack_ = api.property(QStringLiteral("stack"));
    failed_ = api.property(QStringLiteral("failed"));
    runs_ = api.property(QStringLiteral("runs"));
    intern_ = api.property(QStringLiteral("intern"));
    const QJSValue kit = api.property(QStringLiteral("kit"));
    for (quint32 i = 0, n = kit.property(QStringLiteral("length")).toUInt(); i < n; ++i) kit_.append(kit.property(i));
    QJSValue guards = js_.evaluate(QString::fromUtf8(kDepthGuards), QStringLiteral("vt-guards"), 1);
    if (!guards.isError()) guards = guards.call({js_.globalObject(), kMaxGroupNesting});
    if (guards.isError()) throw Exception("Скриптовая машина: " + us(guards.toString()));
    // Taken before any script runs: a script may assign the global.
    functionCtor_ = js_.globalObject().property(QStringLiteral("Function"));
    QJSValue runTime = js_.evaluate(QString::fromUtf8(kRunTimeCode), QStringLiteral("vt-code"), 1);
    if (!runTime.isError())
      runTime = runTime.call({js_.globalObject(), js_.newQObject(&bridge_), api.property(QStringLiteral("tick"))});
    if (runTime.isError()) throw Exception("Скриптовая машина: " + us(runTime.toString()));
    const QJSValue names = js_.evaluate(QStringLiteral(
        "(function (o) { var a = []; for (; o; o = Object.getPrototypeOf(o)) a = a.concat(Object.getOwnPropertyNames(o)); "
        "return a; })(this)"));
    const int n = names.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) globalNames_.insert(us(names.property(static_cast<quint32>(i)).toString()));
  }

  Variant Run(const TScriptRunRequest& request, Variant& args);

  // ---- Values ----

  QJSValue ToJs(const Variant& v, int module = -1, int type = 0) {
    switch (v.type()) {
      case VarType::Empty:
        return QJSValue(QJSValue::UndefinedValue);
      case VarType::Null:
        return QJSValue(QJSValue::NullValue);
      case VarType::Boolean:
        return QJSValue(v.AsBool());
      case VarType::Integer: {
        const std::int64_t i = v.AsInt64();
        if (i >= INT32_MIN && i <= INT32_MAX) return QJSValue(static_cast<int>(i));
        return QJSValue(static_cast<double>(i));
      }
      case VarType::Float:
      case VarType::Currency:
        return QJSValue(v.AsDouble());
      case VarType::Date: {
        int y, m, d, hh, mi, ss, ms;
        DecodeDate(v.AsDate(), y, m, d);
        DecodeTime(v.AsDate(), hh, mi, ss, ms);
        return js_.toScriptValue(QDateTime(QDate(y, m, d), QTime(hh, mi, ss, ms), Qt::LocalTime));
      }
      case VarType::String:
        return QJSValue(qs(v.StringRef()));
      case VarType::Interface: {
        IInterface* p = v.InterfaceRaw();
        if (!p) return QJSValue(QJSValue::NullValue);
        return Wrap(Ptr<IInterface>(p), module, type);
      }
      case VarType::Array: {
        const int n = v.ArrayCount();
        QJSValue a = js_.newArray(static_cast<uint>(n));
        for (int i = 0; i < n; ++i) a.setProperty(static_cast<quint32>(i), ToJs(v.At(v.ArrayLow() + i)));
        return a;
      }
    }
    return QJSValue(QJSValue::UndefinedValue);
  }

  Variant FromJs(const QJSValue& v, int depth = 0) {
    if (v.isUndefined()) return Variant();
    if (v.isNull()) return Variant::Null();
    if (v.isBool()) return Variant(v.toBool());
    if (v.isNumber()) {
      const double d = v.toNumber();
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
        return Variant(static_cast<long long>(d));
      return Variant(d);
    }
    if (v.isString()) return Variant(us(v.toString()));
    if (v.isDate()) {
      const QDateTime t = v.toDateTime().toLocalTime();
      return Variant::FromDate(EncodeDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                              t.time().minute(), t.time().second(), t.time().msec()));
    }
    if (depth > 32) throw Exception("значение скрипта слишком глубоко вложено");
    if (v.isArray()) {
      const int n = v.property(QStringLiteral("length")).toInt();
      std::vector<Variant> items;
      items.reserve(static_cast<std::size_t>(std::max(n, 0)));
      for (int i = 0; i < n; ++i) items.push_back(FromJs(v.property(static_cast<quint32>(i)), depth + 1));
      return Variant::ArrayOf(std::move(items));
    }
    if (v.isCallable()) return Variant();
    if (v.isObject()) {
      QJSValue h = v.property(QString::fromUtf8(kHandleKey));
      if (h.isNumber()) return Variant(Lookup(h.toNumber()).Object);
      if (v.property(QStringLiteral("__vt_ref")).toBool()) return FromJs(v.property(QStringLiteral("Значение")), depth + 1);
      if (v.isQObject() || v.isVariant()) return Variant();
      // A plain object: a bag of its own properties.
      Ptr<IParamValues> bag = NewParams();
      QJSValueIterator it(v);
      while (it.hasNext()) {
        it.next();
        bag->Set_Value(us(it.name()), FromJs(it.value(), depth + 1));
      }
      return Variant(bag);
    }
    return Variant();
  }

  QJSValue Wrap(Ptr<IInterface> object, int module = -1, int type = 0) {
    TFrame& f = frames_.back();
    const void* key = dynamic_cast<const void*>(object.get());
    const bool untyped = module < 0;
    if (untyped) {
      auto it = f.Wrapped.find(key);
      if (it != f.Wrapped.end()) return it->second;
      TypeOfObject(object.get(), module, type);
    }
    QJSValue proxy = MakeProxy({0, THandleKind::Object, object, module, type});
    if (untyped) f.Wrapped.emplace(key, proxy);
    return proxy;
  }

  struct TMemberRef {
    int Module = -1;
    int Type = 0;  // the code to call the module with
    const TDravoTypeDecl* TypeDecl = nullptr;
    const TDravoMemberDecl* Member = nullptr;
  };
  struct TGlobal {
    bool Found = false;
    TMemberRef Ref;
    const Variant* Constant = nullptr;
    int ModuleObject = -1;
  };
  // What the engine keeps of the modules of the set it ran last: the
  // modules that type objects, and which names they answer before a bag.
  struct TModuleFacts {
    std::uint64_t Generation = 0;
    std::vector<std::pair<std::size_t, IDravoObjectTypes*>> Typers;
    std::unordered_map<std::string, bool> Shadowing;
    std::unordered_map<std::string, TGlobal> Globals;  // what FindGlobal found for each name
    std::vector<IDravoInlineCalls*> Inliners;  // the modules whose functions the engine may serve
  };
  TModuleFacts& Facts(const TScriptModuleSet& set) {
    if (facts_.Generation != set.Generation) {
      facts_ = TModuleFacts();
      facts_.Generation = set.Generation;
      for (std::size_t i = 0; i < set.Modules.size(); ++i)
      {
        if (auto typer = Query<IDravoObjectTypes>(set.Modules[i].Module)) facts_.Typers.emplace_back(i, typer.get());
        if (auto inliner = Query<IDravoInlineCalls>(set.Modules[i].Module)) facts_.Inliners.push_back(inliner.get());
      }
    }
    return facts_;
  }

  // The type a module gives an object that came without a declared type.
  void TypeOfObject(IInterface* object, int& module, int& type) {
    const TScriptModuleSet* set = Modules();
    if (!set || !object) return;
    for (const auto& [i, typer] : Facts(*set).Typers) {
      const int code = typer->DravoTypeOf(object);
      if (code > 0 && set->Modules[i].Decl.FindType(code)) {
        module = static_cast<int>(i);
        type = code;
        return;
      }
    }
  }

  QJSValue MakeProxy(THandle h) {
    h.Id = static_cast<double>(nextId_++);
    // A module object shows its module's name, a typed object its type's.
    QJSValue tag(QJSValue::UndefinedValue);
    if (const TScriptModuleSet* set = Modules(); set && h.Module >= 0) {
      const auto& entry = set->Modules[static_cast<std::size_t>(h.Module)];
      if (h.Kind == THandleKind::Module) tag = qs(entry.ClassName);
      else if (const TDravoTypeDecl* t = entry.Decl.FindType(h.Type)) tag = qs(t->Name);
    }
    handles_.push_back(std::move(h));
    return wrap_.call({QJSValue(handles_.back().Id), tag});
  }

  THandle& Lookup(double id) {
    auto it = std::lower_bound(handles_.begin(), handles_.end(), id,
                               [](const THandle& h, double v) { return h.Id < v; });
    if (it == handles_.end() || it->Id != id) throw Exception("объект скрипта больше не доступен");
    return *it;
  }

  const TScriptModuleSet* Modules() const { return frames_.empty() ? nullptr : frames_.back().Modules; }

  // ---- Members ----

  // The type of a declared type code, seen from the module that declared it.
  bool ResolveType(int declaringModule, int code, int& module, int& type) const {
    const TScriptModuleSet* set = Modules();
    // Base types (0 any value ... 6 object argument) carry no members.
    if (!set || code <= dtObjectArg) return false;
    if (code >= 65536) {
      const int number = code / 65536, local = code % 65536;
      for (std::size_t i = 0; i < set->Modules.size(); ++i)
        if (set->Modules[i].Decl.ModuleID == number && set->Modules[i].Decl.FindType(local)) {
          module = static_cast<int>(i);
          type = local;
          return true;
        }
      return false;
    }
    if (declaringModule >= 0 && set->Modules[static_cast<std::size_t>(declaringModule)].Decl.FindType(code)) {
      module = declaringModule;
      type = code;
      return true;
    }
    for (std::size_t i = 0; i < set->Modules.size(); ++i)
      if (set->Modules[i].Decl.FindType(code)) {
        module = static_cast<int>(i);
        type = code;
        return true;
      }
    return false;
  }


  // A member of a typed object, looked up through its parents.
  bool FindTypedMember(const THandle& h, const std::string& name, TMemberRef& out) const {
    const TScriptModuleSet* set = Modules();
    if (!set || h.Module < 0) return false;
    int module = h.Module, type = h.Type;
    for (int depth = 0; depth < 16; ++depth) {
      const TDravoTypeDecl* t = set->Modules[static_cast<std::size_t>(module)].Decl.FindType(type);
      if (!t) return false;
      if (const TDravoMemberDecl* m = t->FindMember(name)) {
        out.Module = module;
        // A member goes to the handler of the type that declares it: a
        // module numbers the members of each type on its own, so a sub-type
        // may reuse the ids of its parent's members.
        out.Type = type;
        out.TypeDecl = t;
        out.Member = m;
        return true;
      }
      if (t->Parent < 0) return false;
      int pm, pt;
      if (!ResolveType(module, t->Parent, pm, pt)) return false;
      module = pm;
      type = pt;
    }
    return false;
  }

  // A global function or constant of the modules, as found before for the
  // same name while the modules are the same (a script calls the same
  // functions over and over; finding one compares the name with every
  // declaration, ignoring case).
  bool FindGlobal(const std::string& name, TMemberRef& out, const Variant** constant, int& moduleObject) {
    const TScriptModuleSet* set = Modules();
    if (!set) return false;
    auto& known = Facts(*set).Globals;
    auto it = known.find(name);
    if (it == known.end()) {
      TGlobal g;
      g.Found = LookUpGlobal(name, g.Ref, &g.Constant, g.ModuleObject);
      if (known.size() >= 4096) known.clear();
      it = known.emplace(name, g).first;
    }
    const TGlobal& g = it->second;
    if (!g.Found) return false;
    out = g.Ref;
    if (g.Constant) *constant = g.Constant;
    if (g.ModuleObject >= 0) moduleObject = g.ModuleObject;
    return true;
  }

  bool LookUpGlobal(const std::string& name, TMemberRef& out, const Variant** constant, int& moduleObject) const {
    const TScriptModuleSet* set = Modules();
    if (!set) return false;
    for (std::size_t i = 0; i < set->Modules.size(); ++i) {
      const TDravoModuleDecl& d = set->Modules[i].Decl;
      if (const TDravoTypeDecl* g = d.Globals())
        if (const TDravoMemberDecl* m = g->FindMember(name)) {
          out = {static_cast<int>(i), dravoGlobalType, g, m};
          return true;
        }
      for (const auto& c : d.Constants)
        if (SameText(c.Name, name)) {
          *constant = &c.Value;
          return true;
        }
    }
    for (std::size_t i = 0; i < set->Modules.size(); ++i)
      if (SameText(set->Modules[i].ClassName, name)) {
        moduleObject = static_cast<int>(i);
        return true;
      }
    return false;
  }

  QJSValue CallModule(const TMemberRef& ref, IInterface* self, std::vector<Variant> args, const std::string& shownName) {
    const TScriptModuleSet* set = Modules();
    const auto& entry = set->Modules[static_cast<std::size_t>(ref.Module)];
    const TDravoMemberDecl& m = *ref.Member;
    const int n = static_cast<int>(args.size());
    if (m.Method) {
      if (n < m.RequiredArgs())
        throw Exception("Драво: \"" + shownName + "\" ждёт не меньше " + std::to_string(m.RequiredArgs()) +
                        " аргументов, передано " + std::to_string(n));
      if (n > m.TotalArgs())
        throw Exception("Драво: \"" + shownName + "\" ждёт не больше " + std::to_string(m.TotalArgs()) +
                        " аргументов, передано " + std::to_string(n));
    }
    TCallContext ctx(self, std::move(args));
    if (!entry.Module->GetResult(ctx, m.Id, ref.Type, n))
      throw Exception("Драво: модуль " + entry.ClassName + " не выполнил \"" + shownName + "\"");
    int rm = -1, rt = 0;
    if (ctx.Result().IsInterface()) ResolveType(ref.Module, m.Type, rm, rt);
    return ToJs(ctx.Result(), rm, rt);
  }

  std::string MemberName(const TMemberRef& ref) const {
    if (ref.Type == dravoGlobalType) return ref.Member->Name;
    return ref.TypeDecl->Name + "." + ref.Member->Name;
  }

  // ---- Bridge operations ----

  QJSValue Get(double id, const std::string& name) {
    THandle& h = Lookup(id);
    if (h.Kind == THandleKind::Module) {
      pure_ = true;
      const auto& entry = Modules()->Modules[static_cast<std::size_t>(h.Module)];
      if (const TDravoTypeDecl* g = entry.Decl.Globals())
        if (g->FindMember(name)) return method_;
      for (const auto& c : entry.Decl.Constants)
        if (SameText(c.Name, name)) return ToJs(c.Value);
      return missing_;
    }
    if (h.Kind == THandleKind::Scope) {
      TMemberRef ref;
      const Variant* constant = nullptr;
      int moduleObject = -1;
      if (FindGlobal(name, ref, &constant, moduleObject)) {
        pure_ = true;
        if (ref.Member && MayInline(ref)) {
          // The scope learns whether the bag holds nothing it does not.
          TFrame& f = frames_.back();
          f.WantClean = true;
          TellClean(f, true);
          if (inlineAsked_) RenewEpoch();
          return inlineMethod_;
        }
        if (ref.Member) return globalMethod_;  // the scope's proxy keeps it
        if (constant) return ToJs(*constant);
        return MakeProxy({0, THandleKind::Module, nullptr, moduleObject, 0});
      }
    } else {
      TMemberRef ref;
      if (FindTypedMember(h, name, ref)) {
        pure_ = ref.Member->Method;
        if (ref.Member->Method) return method_;
        return CallModule(ref, h.Object.get(), {}, MemberName(ref));
      }
    }
    Variant value;
    Ptr<IInterface> object = h.Object;
    const TScriptObject target = h.TargetObject();
    pure_ = target.Bag || target.Vars;  // reading a bag runs nothing of the host
    switch (ScriptGetMember(target, name, value)) {
      case smValue:
        return ToJs(value);
      case smMethod:
        return method_;
      default:
        return missing_;
    }
  }

  void Put(double id, const std::string& name, const QJSValue& js) {
    THandle& h = Lookup(id);
    if (h.Kind == THandleKind::Module) throw Exception("Драво: модулю " + Modules()->Modules[static_cast<std::size_t>(h.Module)].ClassName + " нельзя присвоить \"" + name + "\"");
    if (h.Kind == THandleKind::Object) {
      TMemberRef ref;
      if (FindTypedMember(h, name, ref)) {
        // A property, or a member without arguments, declared assignable.
        const bool assignable = ref.Member->Assignable == dravoAssignable &&
                                (!ref.Member->Method || ref.Member->TotalArgs() == 0);
        if (!assignable)
          throw Exception("Драво: \"" + MemberName(ref) + "\" только для чтения");
        const auto& entry = Modules()->Modules[static_cast<std::size_t>(ref.Module)];
        TCallContext ctx(h.Object.get(), {}, FromJs(js));
        if (!entry.Module->SetResult(ctx, ref.Member->Id, ref.Type, 0))
          throw Exception("Драво: модуль " + entry.ClassName + " не присвоил \"" + MemberName(ref) + "\"");
        return;
      }
      // A property the type does not declare: the module that typed the
      // object may write it its own way.
      if (h.Module >= 0)
        if (auto puts = Query<IDravoPropertyPuts>(Modules()->Modules[static_cast<std::size_t>(h.Module)].Module))
          if (puts->PutProperty(h.Object.get(), h.Type, name, FromJs(js))) return;
    }
    Ptr<IInterface> object = h.Object;
    const TScriptObject target = h.TargetObject();
    ScriptPutMember(target, name, FromJs(js));
  }

  bool Has(double id, const std::string& name) {
    THandle& h = Lookup(id);
    pure_ = true;
    if (h.Kind == THandleKind::Module) {
      const auto& d = Modules()->Modules[static_cast<std::size_t>(h.Module)].Decl;
      if (const TDravoTypeDecl* g = d.Globals())
        if (g->FindMember(name)) return true;
      for (const auto& c : d.Constants)
        if (SameText(c.Name, name)) return true;
      return false;
    }
    TMemberRef ref;
    if (h.Kind == THandleKind::Object && FindTypedMember(h, name, ref)) return true;
    Variant value;
    const TScriptObject target = h.TargetObject();
    pure_ = target.Bag || target.Vars;
    return ScriptGetMember(target, name, value, true) != smMissing;
  }

  bool Remove(double id, const std::string& name) {
    THandle& h = Lookup(id);
    return h.Kind != THandleKind::Module && ScriptRemoveMember(h.Object.get(), name);
  }

  QJSValue Keys(double id) {
    THandle& h = Lookup(id);
    pure_ = true;  // names only: nothing of the host runs
    std::vector<std::string> names;
    if (h.Kind == THandleKind::Module) {
      const auto& d = Modules()->Modules[static_cast<std::size_t>(h.Module)].Decl;
      if (const TDravoTypeDecl* g = d.Globals())
        for (const auto& m : g->Members) names.push_back(m.Name);
      for (const auto& c : d.Constants) names.push_back(c.Name);
    } else {
      if (h.Kind == THandleKind::Object && h.Module >= 0)
        if (const TDravoTypeDecl* t = Modules()->Modules[static_cast<std::size_t>(h.Module)].Decl.FindType(h.Type))
          for (const auto& m : t->Members) names.push_back(m.Name);
      for (auto& n : ScriptMemberNames(h.Object.get())) names.push_back(std::move(n));
    }
    QJSValue a = js_.newArray(static_cast<uint>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) a.setProperty(static_cast<quint32>(i), qs(names[i]));
    return a;
  }

  QJSValue Call(double id, const std::string& name, const QJSValue& jsArgs) {
    THandle& h = Lookup(id);
    const int n = jsArgs.property(QStringLiteral("length")).toInt();
    std::vector<QJSValue> raw;
    std::vector<Variant> args;
    for (int i = 0; i < n; ++i) {
      raw.push_back(jsArgs.property(static_cast<quint32>(i)));
      args.push_back(FromJs(raw.back()));
    }
    TMemberRef ref;
    if (h.Kind == THandleKind::Module) {
      const auto& d = Modules()->Modules[static_cast<std::size_t>(h.Module)].Decl;
      const TDravoTypeDecl* g = d.Globals();
      const TDravoMemberDecl* m = g ? g->FindMember(name) : nullptr;
      if (!m) throw Exception("Драво: в модуле " + d.ClassName + " нет функции \"" + name + "\"");
      return CallModule({h.Module, dravoGlobalType, g, m}, nullptr, std::move(args), m->Name);
    }
    if (h.Kind == THandleKind::Scope) {
      const Variant* constant = nullptr;
      int moduleObject = -1;
      if (FindGlobal(name, ref, &constant, moduleObject) && ref.Member)
        return CallModule(ref, nullptr, std::move(args), ref.Member->Name);
    } else if (FindTypedMember(h, name, ref)) {
      // An assignable member with arguments (a script of the host writes
      // Запись.Атрибут("Код") = 5) is assigned by calling it with the value
      // after its arguments: Запись.Атрибут("Код", 5).
      const TDravoMemberDecl& m = *ref.Member;
      if (m.Method && m.Assignable == dravoAssignable && m.TotalArgs() > 0 && n == m.TotalArgs() + 1) {
        const auto& entry = Modules()->Modules[static_cast<std::size_t>(ref.Module)];
        Variant value = args.back();
        args.pop_back();
        TCallContext ctx(h.Object.get(), std::move(args), std::move(value));
        if (!entry.Module->SetResult(ctx, m.Id, ref.Type, n - 1))
          throw Exception("Драво: модуль " + entry.ClassName + " не присвоил \"" + MemberName(ref) + "\"");
        return QJSValue(QJSValue::UndefinedValue);
      }
      return CallModule(ref, h.Object.get(), std::move(args), MemberName(ref));
    }
    Ptr<IInterface> object = h.Object;
    Variant result = ScriptCallMember(object.get(), name, args);
    // By-reference results go back into the cells the script passed.
    for (int i = 0; i < n; ++i) {
      QJSValue cell = raw[static_cast<std::size_t>(i)];
      if (cell.isObject() && !cell.isCallable() && cell.property(QStringLiteral("__vt_ref")).toBool() &&
          i < static_cast<int>(args.size()))
        cell.setProperty(QStringLiteral("Значение"), ToJs(args[static_cast<std::size_t>(i)]));
    }
    return ToJs(result);
  }

  // ---- The bag's entries in the scope ----

  // The arguments of a run: fn, its argument array, the run's depth, the
  // scope's handle, the number of the list of names (0: none), then the
  // bag's entries the scope may hold (name, value ...).
  QJSValueList OpenCache(TFrame& f, QJSValueList list) {
    const qsizetype shapeAt = list.size();
    list.append(QJSValue(0));
    if (!f.Bag.Bag && !f.Bag.Vars) return list;
    std::string shape;  // the names, each after its length
    bool plainNames = true;
    auto offer = [&](const std::string& name, const Variant& value) {
      if (!CacheableValue(value)) return;
      const TName& facts = NameFacts(name);
      if (!facts.Holdable) return;
      list.append(facts.Js);
      list.append(ToJs(value));
      f.Cached.emplace(name, value);
      const std::uint32_t n = static_cast<std::uint32_t>(name.size());
      shape.append(reinterpret_cast<const char*>(&n), sizeof n);
      shape += name;
      // Line and paragraph separators stay out of the literal's source.
      plainNames = plainNames && name.find("\xE2\x80\xA8") == std::string::npos &&
                   name.find("\xE2\x80\xA9") == std::string::npos;
    };
    if (IVariables* vars = f.Bag.Vars) {
      const int n = vars->Count();
      list.reserve(list.size() + 2 * n);
      f.Cached.reserve(static_cast<std::size_t>(n));
      if (OpenFromMemo(f, vars, n, list, shapeAt)) return list;
      for (int i = 0; i < n; ++i) offer(vars->NameAt(i), vars->ValueAt(i));
      if (!shape.empty() && plainNames) list[shapeAt] = QJSValue(ShapeNumber(shape));
      Remember(vars, n, list[shapeAt].toInt());
      return list;
    } else {
      const std::vector<std::string> names = f.Bag.Bag->GetNames();
      list.reserve(list.size() + 2 * static_cast<qsizetype>(names.size()));
      for (const std::string& name : names) offer(name, f.Bag.Bag->Get_Value(name));
    }
    if (!shape.empty() && plainNames) list[shapeAt] = QJSValue(ShapeNumber(shape));
    return list;
  }

  // A text whose every undeclared name (keywords and the engine's globals
  // aside) is an entry the scope holds gets those entries as variables of
  // a function made over them: the script reads and assigns them as the
  // engine's own variables instead of looking each up through the scope.
  // Such a text cannot reach its scope otherwise, so the run hands over
  // only those entries (the list's number -1); what is assigned goes to the
  // bag as from the scope.
  // True when the run is to call that function.
  // paramsIsBag: the argument "Параметры" is the scope's bag (a text that
  // reads its members through it is made over names only then).
  bool UseNames(const TCompiled& c, TFrame& f, QJSValueList& list, bool paramsIsBag) {
    constexpr qsizetype kFirst = 5;  // fn, arguments, depth, handle, number of the list
    if (!c.Names || list.size() != kFirst + 2 * static_cast<qsizetype>(f.Cached.size())) return false;
    TTextNames& names = *c.Names;
    if (names.Params && !paramsIsBag) return false;
    const std::size_t want = names.Free.size();
    if (f.Cached.size() < want) return false;
    bool same = names.LastNames.size() == f.Cached.size();
    for (auto item = f.Cached.begin(); same && item != f.Cached.end(); ++item)
      same = item->first == names.LastNames[static_cast<std::size_t>(item - f.Cached.begin())];
    if (!same) {
      names.LastNames.clear();
      names.LastAt.clear();
      names.LastMade = QJSValue();
      std::string key;
      std::vector<char> members;  // per variable: a member of "Параметры" too
      std::size_t free = 0, held = 0;
      int i = kFirst;
      for (const auto& item : f.Cached) {
        names.LastNames.push_back(item.first);
        const bool isFree = names.Free.count(item.first) > 0;
        const bool member = names.ParamMembers.count(item.first) > 0;
        if (isFree || member) {
          const std::uint32_t n = static_cast<std::uint32_t>(item.first.size());
          key.append(reinterpret_cast<const char*>(&n), sizeof n);
          key += item.first;
          key += member ? '\1' : '\0';
          names.LastAt.push_back(i);
          members.push_back(member);
          free += isFree;
          held += member;
        }
        i += 2;
      }
      // Every member the text reads of "Параметры" is an entry the scope
      // holds (a plain value): reading them calls nothing of the host.
      if (free == want && held == names.ParamMembers.size()) {
        auto made = names.Made.find(key);
        if (made == names.Made.end()) {
          if (names.Made.size() >= 64) names.Made.clear();
          made = names.Made.emplace(key, MakeOverNames(c, f, names.LastAt, members)).first;
        }
        names.LastMade = made->second;
      }
    }
    if (!names.LastMade.isCallable()) return false;
    list[0] = names.LastMade;
    list[kFirst - 1] = QJSValue(-1);
    qsizetype to = kFirst;
    for (qsizetype p : names.LastAt) {
      if (p != to) {
        list[to] = std::move(list[p]);
        list[to + 1] = std::move(list[p + 1]);
      }
      to += 2;
    }
    list.resize(to);
    return true;
  }

  // The text's function over the entries at the places at of a run's list
  // as its variables: called as a method of the run's state, it sets the
  // variables from the state's entries, gives the state their accessor (a:
  // (array) copies them into the array, (k, v, true) sets the k-th, (null)
  // answers whether every one still holds its entry's value) and runs the
  // text. It has no scope: every name the text does not declare
  // is one of those variables or one of the engine's globals, which a
  // scope would not answer either.
  // Undefined when a name is no plain identifier or the text opens with a
  // directive (which only counts at the start of a function's body).
  // A text that reads members of "Параметры" gets an object of its own
  // for it, over the bag's object (the state's b): each member the bag
  // holds as a variable (members[k]) reads the variable while the scope
  // holds the entry with a value the bag would answer the same (as the
  // bag's object answers from the scope), else the bag's object; assigning
  // one assigns through the bag's object, as before.
  QJSValue MakeOverNames(const TCompiled& c, TFrame& f, const std::vector<int>& at, const std::vector<char>& members) {
    std::vector<QString> names;
    names.reserve(at.size());
    auto item = f.Cached.begin();
    int i = 5;
    for (int p : at) {
      for (; i < p; i += 2) ++item;
      names.push_back(qs(item->first));
      if (!IsIdentifier(names.back())) return QJSValue();
    }
    // A directive prologue ("use strict") must open the function's body.
    if (StartsWithString(c.Names->Body)) return QJSValue();
    QString src =
        QStringLiteral("(function (Аргументы, Параметры, __vt_scope, __vt_tail, __vt_tick) { var __vt_e = this.e, ");
    auto old = [](std::size_t k) { return QStringLiteral("__vt_e[") + QString::number(2 * k + 1) + u']'; };
    for (std::size_t k = 0; k < names.size(); ++k) src += names[k] + QStringLiteral(" = ") + old(k) + QStringLiteral(", ");
    src += QStringLiteral("__vt_a = function (__vt_k, __vt_v, __vt_w) { if (__vt_w) { switch (__vt_k) {");
    for (std::size_t k = 0; k < names.size(); ++k)
      src += QStringLiteral(" case ") + QString::number(k) + QStringLiteral(": ") + names[k] +
             QStringLiteral(" = __vt_v; return;");
    src += QStringLiteral(" } return; } if (__vt_k === null) return ");
    for (std::size_t k = 0; k < names.size(); ++k)
      src += (k ? QStringLiteral(" && (") : QStringLiteral("(")) + names[k] + QStringLiteral(" === ") + old(k) +
             QStringLiteral(" || ") + names[k] + QStringLiteral(" !== ") + names[k] + QStringLiteral(" && ") + old(k) +
             QStringLiteral(" !== ") + old(k) + u')';
    src += u';';
    for (std::size_t k = 0; k < names.size(); ++k)
      src += QStringLiteral(" __vt_k[") + QString::number(k) + QStringLiteral("] = ") + names[k] + QStringLiteral(";");
    src += QStringLiteral(" }; this.a = __vt_a;");
    if (c.Names->Params) {
      // A plain value is one whose kind is neither an object's, a
      // function's nor undefined's. The kinds are compared with the engine's
      // own names of them (the same strings as typeof answers, so that the
      // usual kinds, a number first, compare by identity), and undefined is
      // void 0 (the name would be looked up in the global object at every
      // read).
      src += QStringLiteral(
          " var __vt_b = this.b, __vt_tn = typeof 0, __vt_ts = typeof \"\", __vt_tb = typeof true, __vt_to = typeof "
          "null, __vt_tf = typeof __vt_a, __vt_tu = typeof void 0; Параметры = this.q(__vt_b, {");
      auto plain = [](const QString& x) {
        return QStringLiteral("((__vt_t = typeof ") + x + QStringLiteral(") === __vt_tn || __vt_t === __vt_ts || __vt_t === __vt_tb || ") +
               x + QStringLiteral(" === null || __vt_t !== __vt_to && __vt_t !== __vt_tf && __vt_t !== __vt_tu)");
      };
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (!members[k]) continue;
        const QString& v = names[k];
        src += QStringLiteral(" get ") + v + QStringLiteral("() { var __vt_t; return __vt_e[") + QString::number(2 * k) +
               QStringLiteral("] !== null && ") + plain(v) + QStringLiteral(" ? ") + v + QStringLiteral(" : __vt_b.") + v +
               QStringLiteral("; }, set ") + v + QStringLiteral("(__vt_v) { var __vt_t; if (__vt_e[") +
               QString::number(2 * k) + QStringLiteral("] !== null && ") + plain(QStringLiteral("__vt_v")) +
               QStringLiteral(") ") + v + QStringLiteral(" = __vt_v; else __vt_b.") + v + QStringLiteral(" = __vt_v; },");
      }
      src += QStringLiteral(" });");
    }
    src += u' ' + c.Names->Body + QStringLiteral("\n})");
    QJSValue fn = js_.evaluate(src, qs(c.Token), 1);
    return fn.isCallable() ? fn : QJSValue();
  }

  // The last list of a variables object's names handed to a scope, with
  // what was found for each name and the number of the names it offered:
  // a controller called again hands over the same names, and nothing needs
  // looking up.
  struct TListMemo {
    std::uint64_t Generation = ~std::uint64_t(0);  // of the modules the facts were found for
    std::vector<std::string> Names;
    std::vector<QJSValue> Js;
    std::vector<char> Holdable, Plain;
    std::vector<char> Offered;  // the names whose values were offered, for Shape
    int Shape = 0;
  };

  std::uint64_t ModulesGeneration() const {
    const TScriptModuleSet* set = Modules();
    return set ? set->Generation : 0;
  }

  // Records the names of vars after OpenCache offered them the long way
  // (shape: the number it gave them).
  void Remember(IVariables* vars, int n, int shape) {
    TListMemo& m = memo_;
    m = TListMemo();
    m.Generation = ModulesGeneration();
    m.Offered.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
      std::string name = vars->NameAt(i);
      const TName& facts = NameFacts(name);
      m.Js.push_back(facts.Js);
      m.Holdable.push_back(facts.Holdable);
      m.Plain.push_back(name.find("\xE2\x80\xA8") == std::string::npos &&
                        name.find("\xE2\x80\xA9") == std::string::npos);
      m.Offered[static_cast<std::size_t>(i)] = facts.Holdable && CacheableValue(vars->ValueAt(i));
      m.Names.push_back(std::move(name));
    }
    m.Shape = shape;
  }

  // OpenCache over the names remembered last: false (and nothing handed
  // over) when vars holds other names or the modules changed.
  bool OpenFromMemo(TFrame& f, IVariables* vars, int n, QJSValueList& list, qsizetype shapeAt) {
    TListMemo& m = memo_;
    if (m.Generation != ModulesGeneration() || m.Names.size() != static_cast<std::size_t>(n)) return false;
    bool sameOffer = true;
    for (int i = 0; i < n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      if (!vars->NameIs(i, m.Names[k])) {
        list.resize(shapeAt + 1);
        f.Cached = TNamedValues();
        f.Cached.reserve(static_cast<std::size_t>(n));
        return false;
      }
      Variant value = vars->ValueAt(i);
      const bool offered = m.Holdable[k] && CacheableValue(value);
      sameOffer = sameOffer && offered == static_cast<bool>(m.Offered[k]);
      if (!offered) continue;
      list.append(m.Js[k]);
      list.append(ToJs(value));
      f.Cached.append(m.Names[k], std::move(value));  // the object's names are distinct
    }
    if (!sameOffer) {
      // Other values held, other names offered: their list's number.
      std::string shape;
      bool plainNames = true;
      for (int i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        m.Offered[k] = f.Cached.find(m.Names[k]) != f.Cached.end();
        if (!m.Offered[k]) continue;
        const std::uint32_t size = static_cast<std::uint32_t>(m.Names[k].size());
        shape.append(reinterpret_cast<const char*>(&size), sizeof size);
        shape += m.Names[k];
        plainNames = plainNames && m.Plain[k];
      }
      m.Shape = !shape.empty() && plainNames ? ShapeNumber(shape) : 0;
    }
    list[shapeAt] = QJSValue(m.Shape);
    return true;
  }

  int ShapeNumber(const std::string& shape) {
    auto it = shapes_.find(shape);
    if (it != shapes_.end()) return it->second;
    if (shapes_.size() >= 256) {
      shapes_.clear();
      forgetShapes_.call();
    }
    return shapes_.emplace(shape, ++nextShape_).first->second;
  }

  // The engine's string of a name and whether a scope may hold it under the
  // current run's modules (kept: runs hand over the same names).
  struct TName {
    QJSValue Js;
    std::uint64_t Generation = ~std::uint64_t(0);  // of the modules Holdable was found for (0: none)
    bool Holdable = false;
  };
  const TName& NameFacts(const std::string& name) {
    auto it = names_.find(name);
    if (it == names_.end()) {
      if (names_.size() >= 4096) names_.clear();
      // Interned: the scope and the served calls compare their names with
      // the names of the texts' own code (a stopped engine runs nothing:
      // the string as it is then).
      QJSValue js = js_.toScriptValue(qs(name));
      if (!js_.isInterrupted())
        if (QJSValue interned = intern_.call({js}); interned.isString()) js = std::move(interned);
      it = names_.emplace(name, TName{std::move(js)}).first;
    }
    const TScriptModuleSet* set = Modules();
    const std::uint64_t generation = set ? set->Generation : 0;
    if (it->second.Generation != generation) {
      it->second.Holdable = ScopeMayHold(name) && !Shadowed(name);
      it->second.Generation = generation;
    }
    return it->second;
  }

  // Not a name of the global object (as the engine was made) nor one the
  // run's function declares.
  bool ScopeMayHold(const std::string& name) const {
    return !globalNames_.count(name) && name != "Аргументы" && name != "Параметры" && name != "__proto__" &&
           name.compare(0, 5, "__vt_") != 0;
  }

  // A name the modules answer before the bag.
  bool Shadowed(const std::string& name) {
    const TScriptModuleSet* set = Modules();
    if (!set) return false;
    auto& known = Facts(*set).Shadowing;
    auto it = known.find(name);
    if (it != known.end()) return it->second;
    TMemberRef ref;
    const Variant* constant = nullptr;
    int moduleObject = -1;
    const bool shadowed = FindGlobal(name, ref, &constant, moduleObject);
    if (known.size() >= 4096) known.clear();
    known.emplace(name, shadowed);
    return shadowed;
  }

  // After a call of the host: what changed in the current run's bag goes
  // into the box for the scope.
  void NoteBagChanges() {
    if (frames_.empty()) return;
    TFrame& f = frames_.back();
    if (!f.Bag.Bag && !f.Bag.Vars) return;
    quint32 at = box_.property(QStringLiteral("length")).toUInt();
    std::size_t seen = 0;
    auto look = [&](const std::string& name, const Variant& value) {
      auto it = f.Cached.find(name);
      if (it == f.Cached.end()) {
        if (!CacheableValue(value) || Shadowed(name)) return;
        f.Cached.emplace(name, value);
      } else {
        ++seen;
        if (SameValue(it->second, value)) return;
        if (!CacheableValue(value)) {
          f.Cached.erase(it);
          box_.setProperty(at++, qs(name));
          box_.setProperty(at++, missing_);
          return;
        }
        it->second = value;
      }
      box_.setProperty(at++, qs(name));
      box_.setProperty(at++, ToJs(value));
    };
    if (IVariables* vars = f.Bag.Vars) {
      const int n = vars->Count();
      for (int i = 0; i < n; ++i) look(vars->NameAt(i), vars->ValueAt(i));
    } else {
      for (const std::string& name : f.Bag.Bag->GetNames()) look(name, f.Bag.Bag->Get_Value(name));
    }
    if (seen < f.Cached.size()) {
      for (auto it = f.Cached.begin(); it != f.Cached.end();) {
        const bool present = f.Bag.Vars ? f.Bag.Vars->Has(it->first) : f.Bag.Bag->CheckValue(it->first);
        if (present) {
          ++it;
          continue;
        }
        box_.setProperty(at++, qs(it->first));
        box_.setProperty(at++, missing_);
        it = f.Cached.erase(it);
      }
    }
    if (f.WantClean) TellClean(f);
  }

  // ---- Calls the engine serves itself ----

  bool MayInline(const TMemberRef& ref) {
    const TScriptModuleSet* set = Modules();
    if (!set || ref.Module < 0 || ref.Type != dravoGlobalType || Facts(*set).Inliners.empty()) return false;
    auto inliner = Query<IDravoInlineCalls>(set->Modules[static_cast<std::size_t>(ref.Module)].Module);
    return inliner && inliner->MayInline(ref.Member->Id);
  }

  // Whether the run's bag holds nothing its scope does not: every entry a
  // scope may hold is held (with the value the bag has), and no entry but
  // the caller's controller holds an object. Told to the scope through the
  // box when it differs from what it was told last.
  void TellClean(TFrame& f, bool always = false) {
    bool clean = f.Bag.Vars != nullptr;
    if (IVariables* vars = f.Bag.Vars) {
      const int n = vars->Count();
      for (int i = 0; clean && i < n; ++i) {
        const Variant value = vars->ValueAt(i);
        if (value.InterfaceRaw()) {
          clean = vars->NameIs(i, "$Controller");
          continue;
        }
        const std::string name = vars->NameAt(i);
        clean = !NameFacts(name).Holdable || f.Cached.find(name) != f.Cached.end();
      }
    }
    if (clean == f.Clean && !always) return;
    f.Clean = clean;
    const quint32 at = box_.property(QStringLiteral("length")).toUInt();
    box_.setProperty(at, clean_);
    box_.setProperty(at + 1, QJSValue(clean));
  }

  // What the engine keeps of a call it serves: its path and the file name
  // its errors name, where its runs are noted and by whom.
  struct TInlined {
    std::string Path, Token, Journal;
    int Mode = 0;
    Ptr<IInterface> Executor;
  };

  // The number of what the modules' descriptions of calls hold under:
  // taken anew whenever the modules or what any of them worked out from
  // changed; the scope's copy (CTL[0]) is renewed with it.
  void RenewEpoch() {
    const TScriptModuleSet* set = Modules();
    std::array<std::uint64_t, 8> now{};
    std::size_t n = 0;
    if (set) {
      now[n++] = set->Generation;
      now[n++] = DravoModuleClassesChanges();
      for (IDravoInlineCalls* inliner : Facts(*set).Inliners) {
        const std::uint64_t e = inliner->InlineEpoch();
        if (n < now.size()) now[n++] = e;
        else now.back() = now.back() * 1000003u + e;
      }
    }
    if (now == epochOf_) return;
    epochOf_ = now;
    ++epoch_;
    FlushRuns();
    inlined_.clear();
    ctl_.setProperty(quint32{0}, QJSValue(static_cast<double>(epoch_)));
  }

  // The runs of served calls not yet in their executors' journals.
  void FlushRuns() {
    const quint32 n = runs_.property(quint32{0}).toUInt();
    if (n == 0) return;
    for (quint32 i = 1; i + 1 <= n; i += 2) {
      const auto it = inlined_.find(static_cast<int>(runs_.property(i).toInt()));
      const int count = runs_.property(i + 1).toInt();
      if (it == inlined_.end() || count <= 0) continue;
      if (auto journal = Query<IDravoMacroRuns>(it->second.Executor))
        journal->NoteRuns(it->second.Journal, it->second.Mode, count);
      t_servedInEngine += static_cast<std::uint64_t>(count);
    }
    runs_.setProperty(quint32{0}, QJSValue(0));
  }

  // Before any work of the host: the journal first.
  void BeforeHost() {
    if (inlineAsked_) FlushRuns();
  }
  // After it: what the descriptions hold under may have changed (asked
  // only by a run that may serve calls; another learns it when its scope
  // first finds such a function).
  void AfterHost() {
    if (inlineAsked_ && !frames_.empty() && frames_.back().WantClean) RenewEpoch();
  }

  QJSValue Plan(double id, const std::string& name, const std::string& a) {
    inlineAsked_ = true;
    RenewEpoch();
    THandle& h = Lookup(id);
    TFrame& f = frames_.back();
    const QJSValue none(QJSValue::NullValue);
    if (h.Kind != THandleKind::Scope || !f.Bag.Vars || static_cast<IInterface*>(f.Bag.Vars) != h.Object.get())
      return none;
    TMemberRef ref;
    const Variant* constant = nullptr;
    int moduleObject = -1;
    if (!FindGlobal(name, ref, &constant, moduleObject) || !ref.Member || !MayInline(ref)) return none;
    auto inliner = Query<IDravoInlineCalls>(Modules()->Modules[static_cast<std::size_t>(ref.Module)].Module);
    TDravoInlineCall call;
    if (!inliner->InlineCall(ref.Member->Id, a, f.Bag.Vars, f.Owner, call)) return none;
    TScriptRunRequest r;
    r.Path = call.Path;
    r.Text = call.Text;
    r.TextId = call.TextId;
    TCompiled c;
    try {
      c = Compile(r);
    } catch (const std::exception&) {
      return none;  // the module's road raises it
    }
    // The text names nothing but its own names, the engine's globals and
    // names a scope may hold as entries (no "Параметры", "Аргументы", this,
    // eval, nor a name of the modules, nor the caller's controller).
    if (!c.Names || c.Names->Params || !c.Names->ParamMembers.empty() || StartsWithString(c.Names->Body)) return none;
    std::vector<std::string> names(c.Names->Free.begin(), c.Names->Free.end());
    std::sort(names.begin(), names.end());
    std::vector<char> outputs(names.size(), 0);
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::string& n = names[k];
      if (n == "$Controller" || !IsIdentifier(qs(n)) || !ScopeMayHold(n) || Shadowed(n)) return none;
      for (const std::string& o : call.Outputs) outputs[k] = outputs[k] || SameText(o, n);
    }
    const int number = nextInlined_;
    QJSValue fn = MakeServed(c, names, outputs, number);
    if (!fn.isCallable()) return none;
    ++nextInlined_;
    if (inlined_.size() >= 1024) {
      // Many texts described under one epoch: the scope asks again.
      FlushRuns();
      inlined_.clear();
      ctl_.setProperty(quint32{0}, QJSValue(static_cast<double>(++epoch_)));
    }
    inlined_[number] = TInlined{call.Path, c.Token, call.Journal, call.Mode, call.Executor};
    QJSValue js = js_.newObject();
    js.setProperty(QStringLiteral("fn"), fn);
    js.setProperty(QStringLiteral("id"), QJSValue(number));
    return js;
  }

  // The function serving a call of the text c, made once (number: the
  // call's, for the journal and the errors): called with the scope's
  // object, its entries, whether its text keeps the object's properties and
  // the scope's handle, it
  // takes the value of each of names from the scope (each an entry the
  // scope holds as a plain value, as the bag would hand it over; else it
  // answers false, having run nothing), notes the run, runs the text with
  // those names as its variables and puts the outputs back into the scope
  // (assigned as by the script, for the bag with the scope's other
  // changes; one the scope cannot hold as it is goes to the bag at once).
  // The text's function is made once with the names as variables of its
  // own closure: nothing is made per call. Its first line is the text's.
  QJSValue MakeServed(const TCompiled& c, const std::vector<std::string>& names, const std::vector<char>& outputs,
                      int number) {
    auto lit = [](const QString& n) { return u'"' + n + u'"'; };
    QString src = QStringLiteral(
        "(function (__vt_find, __vt_own, __vt_surr, __vt_runs, __vt_fail, __vt_put, __vt_tick, __vt_note, __vt_id, "
        "__vt_names) { var ");
    // Where each name was found in the entries last, and the name as the
    // scopes' entries hold it (the same string: compared by identity, not
    // by its characters, while the engine keeps that string).
    for (std::size_t k = 0; k < names.size(); ++k) src += QStringLiteral("__vt_a") + QString::number(k) + QStringLiteral(" = -1, ");
    for (std::size_t k = 0; k < names.size(); ++k)
      src += QStringLiteral("__vt_n") + QString::number(k) + QStringLiteral(" = __vt_names[") + QString::number(k) +
             QStringLiteral("], ");
    for (std::size_t k = 0; k < names.size(); ++k) src += (k ? QStringLiteral(", ") : QString()) + qs(names[k]);
    // The engine's own names of the kinds, which typeof answers: compared
    // as the same strings, not by their characters.
    src += QStringLiteral(", __vt_tn = typeof 0, __vt_ts = typeof \"\", __vt_tb = typeof true, __vt_tf = typeof __vt_find");
    src += QStringLiteral("; var __vt_body = function () {") + c.Names->Body +
           QStringLiteral("\n};\nreturn function (__vt_P, __vt_e, __vt_k, __vt_h) {\n  var __vt_x, __vt_o, __vt_t, __vt_i;\n");
    // (undefined is void 0: the name is looked up in the global object at
    // every use.)
    QString clear;
    for (std::size_t k = 0; k < names.size(); ++k) clear += qs(names[k]) + QStringLiteral(" = ");
    clear += QStringLiteral("void 0;\n");
    for (std::size_t k = 0; k < names.size(); ++k) {
      const QString v = qs(names[k]), l = lit(v), a = QStringLiteral("__vt_a") + QString::number(k),
                    nk = QStringLiteral("__vt_n") + QString::number(k);
      src += QStringLiteral("  __vt_i = ") + a + QStringLiteral(";\n  if (__vt_e[__vt_i] !== ") + nk +
             QStringLiteral(") { __vt_i = ") + a + QStringLiteral(" = __vt_find(__vt_e, ") + nk +
             QStringLiteral("); if (__vt_i < 0) return false; }\n  if (!__vt_k && !__vt_own.call(__vt_P, ") + l +
             QStringLiteral(")) return false;\n  __vt_x = __vt_P.") + v +
             QStringLiteral("; __vt_o = __vt_e[__vt_i + 1];\n"
                            "  if (__vt_x !== __vt_o && (__vt_x === __vt_x || __vt_o === __vt_o)) {\n"
                            "    __vt_t = typeof __vt_x;\n"
                            "    if (__vt_t === __vt_tn) { if (__vt_x === 0) __vt_x = 0; }\n"
                            "    else if (__vt_t === __vt_ts) { if (__vt_surr(__vt_x)) return false; }\n"
                            "    else if (__vt_t !== __vt_tb && __vt_x !== null && __vt_x !== void 0) return false;\n"
                            "  }\n  ") +
             v + QStringLiteral(" = __vt_x;\n");
    }
    src += QStringLiteral(
               "  __vt_i = __vt_runs[0];\n"
               "  if (__vt_i > 0 && __vt_runs[__vt_i - 1] === __vt_id) ++__vt_runs[__vt_i];\n"
               "  else { __vt_runs[__vt_i + 1] = __vt_id; __vt_runs[__vt_i + 2] = 1; __vt_runs[0] = __vt_i += 2; }\n"
               "  try { __vt_body(); } catch (__vt_err) { ") +
           clear +
           QStringLiteral("    __vt_fail(__vt_h, __vt_id, __vt_err);\n    throw __vt_err;\n  }\n");
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (!outputs[k]) continue;
      const QString v = qs(names[k]), l = lit(v);
      src += QStringLiteral("  __vt_x = ") + v +
             QStringLiteral("; __vt_t = typeof __vt_x;\n"
                            "  if (__vt_t === __vt_tn) __vt_P.") + v +
             QStringLiteral(" = __vt_x === 0 ? 0 : __vt_x;\n"
                            "  else if (__vt_t === __vt_ts ? !__vt_surr(__vt_x) : __vt_t === __vt_tb || "
                            "__vt_x === null || __vt_x === void 0) __vt_P.") + v +
             QStringLiteral(" = __vt_x;\n  else if (__vt_t !== __vt_tf) __vt_put(__vt_h, ") + l +
             QStringLiteral(", __vt_x);\n");
    }
    // The journal is not left to grow (its runs as long as they were
    // after the run's count).
    src += QStringLiteral("  ") + clear + QStringLiteral("  if (__vt_i >= 4096) __vt_note();\n  return true;\n};\n})");
    QJSValue factory = js_.evaluate(src, qs(c.Token), 1);
    if (!factory.isCallable()) return QJSValue();
    QJSValueList kit = kit_;
    kit.append(QJSValue(number));
    QJSValue js = js_.newArray(static_cast<uint>(names.size()));
    for (std::size_t k = 0; k < names.size(); ++k) js.setProperty(static_cast<quint32>(k), NameFacts(names[k]).Js);
    kit.append(js);
    QJSValue fn = factory.call(kit);
    return fn.isCallable() ? fn : QJSValue();
  }

  void Fail(int id, const QJSValue& error) {
    const auto it = inlined_.find(id);
    if (it == inlined_.end()) return;
    if (js_.isInterrupted() || TScriptWatchdog::Instance().Stopped(watch_) != ssNone) return;
    TScriptRunRequest r;
    r.Path = it->second.Path;
    TCompiled c;
    c.Token = it->second.Token;
    RaiseScriptError(r, &c, error);
  }

  QJSValue Store(double id, const QJSValue& names, const QJSValue& values) {
    THandle& h = Lookup(id);
    TFrame& f = frames_.back();
    const int n = names.property(QStringLiteral("length")).toInt();
    QJSValue back;  // made for the first object
    for (int i = 0; i < n; ++i) {
      const std::string name = us(names.property(static_cast<quint32>(i)).toString());
      const QJSValue js = values.property(static_cast<quint32>(i));
      Variant value = FromJs(js);
      ScriptPutMember(h.TargetObject(), name, value);
      if (js.isObject()) {
        if (!back.isArray()) back = js_.newArray(static_cast<uint>(n));
        back.setProperty(static_cast<quint32>(i), ToJs(value));
      }
      auto it = f.Cached.find(name);
      if (it == f.Cached.end()) continue;
      if (CacheableValue(value)) it->second = std::move(value);
      else f.Cached.erase(it);
    }
    return back;
  }

  // The scope's assignments not yet in the bag, when the run could not hand
  // them over itself (it was stopped).
  void FlushStopped(TFrame& f) {
    if (f.Cached.empty()) return;
    const QJSValue state = stack_.property(static_cast<quint32>(frames_.size() - 1));
    if (!state.isObject() || state.property(QStringLiteral("done")).toBool()) return;
    QJSValue entries = state.property(QStringLiteral("e"));
    QJSValue scope = state.property(QStringLiteral("P"));
    // The entries the text has as variables come first: their accessor
    // reads them (a stopped engine runs nothing until it is let go on).
    const int vars = state.property(QStringLiteral("nv")).toInt();
    QJSValue values;
    if (vars > 0) {
      const QJSValue access = state.property(QStringLiteral("a"));
      const bool interrupted = js_.isInterrupted();
      if (interrupted) js_.setInterrupted(false);
      if (access.isCallable()) {
        values = js_.newArray(static_cast<uint>(vars));
        access.call({values});
      }
      if (interrupted) js_.setInterrupted(true);
    }
    const int n = entries.property(QStringLiteral("length")).toInt();
    for (int i = 0; i + 1 < n; i += 2) {
      const QJSValue key = entries.property(static_cast<quint32>(i));
      if (!key.isString()) continue;
      const QString name = key.toString();
      const bool var = i / 2 < vars;
      if (var ? !values.isArray() : !scope.hasOwnProperty(name)) continue;
      const QJSValue v = var ? values.property(static_cast<quint32>(i / 2)) : scope.property(name),
                    o = entries.property(static_cast<quint32>(i + 1));
      if (v.strictlyEquals(o) || v.isCallable()) continue;
      if (v.isNumber() && o.isNumber() && std::isnan(v.toNumber()) && std::isnan(o.toNumber())) continue;
      try {
        ScriptPutMember(f.Bag, us(name), FromJs(v));
      } catch (const std::exception& e) {
        LogEvent(std::string("Скрипт: ") + e.what(), llDebug);
      }
    }
  }

  // The last call of the bridge only read (a bag, the modules' declarations):
  // the run's bag cannot have changed.
  bool pure_ = false;

  QJSEngine& Js() { return js_; }
  // Keeps a nesting error raised under the current run's host call.
  void NoteTooDeep(std::exception_ptr e) {
    if (!frames_.empty()) frames_.back().TooDeep = std::move(e);
  }

 private:
  QJSEngine js_;
  TScriptBridge bridge_;
  QJSValue method_, missing_, wrap_, bagOf_, run_, forgetShapes_, stack_, functionCtor_, intern_;
  // Calls served by the engine: what the scope's get answers for such a
  // function, the scope's copy of the epoch (ep), the box's mark of the
  // bag's cleanness, the runs the journals lack.
  QJSValue inlineMethod_, ctl_, clean_, runs_;
  QJSValueList kit_;  // what MakeServed's functions are made with
  bool inlineAsked_ = false;  // a call was asked for: the epoch and the journal are kept up
  int ctlKeeps_ = -1;  // what CTL.k holds (-1: nothing yet)
  std::array<std::uint64_t, 8> epochOf_{};
  std::uint64_t epoch_ = 0;
  std::unordered_map<int, TInlined> inlined_;  // by number, for the epoch
  int nextInlined_ = 1;
  QJSValue globalMethod_;  // what the scope's get answers for a function of the modules
  QJSValue failed_;  // what a failed run answers
  std::unordered_map<std::string, int> shapes_;  // lists of names handed to scopes, numbered
  int nextShape_ = 0;
  QJSValue box_;  // changes of the bag on their way to the scope
  std::unordered_set<std::string> globalNames_;  // the global object's, as made
  std::unordered_map<std::string, TName> names_;
  TListMemo memo_;
  TModuleFacts facts_;
  std::vector<THandle> handles_;
  std::uint64_t nextId_ = 1;
  std::vector<TFrame> frames_;
  std::unordered_map<std::string, TCompiled> compiled_;
  std::unordered_map<std::uint64_t, TCompiled> compiledById_;  // the same by the texts' numbers
  std::uint64_t nextToken_ = 1;

  friend class TScriptBridge;
  const TCompiled& Compile(const TScriptRunRequest& r);
  [[noreturn]] void RaiseScriptError(const TScriptRunRequest& r, const TCompiled* c, const QJSValue& error);
  [[noreturn]] void RaiseSyntaxError(const TScriptRunRequest& r, const QString& body);
  // Whether every mark of the text is where the engine reads code (raises
  // an error naming the line of the first that is not). parsed: the text is
  // known to be a function body; when it is not and is none, answers false.
  bool CheckMarks(const std::string& text, const std::string& path, const TMarkedText& marked, bool parsed);
  // Whether the text with every probe of CheckMarks in place, and the
  // epilogue after it, parses as a function body: then the text does too
  // and its marks are in their places, found in one parse. (Faults found
  // only when code is made come with the text's own compilation.)
  bool ProbesFit(const std::string& text, const TMarkedText& marked, const QString& epilogue);
 public:
  QString MarkRunTimeCode(const QString& text, bool params);

 private:
  std::shared_ptr<TTextNames> TextNames(const std::string& text, const TMarkedText& marked, const QString& body) const;
  EDravoScriptInterrupted Interrupted(const TScriptRunRequest& r, int stop) const;
  std::uint64_t watch_ = 0;  // the watchdog's token of the outermost run
  int watchLimitMs_ = 0;     // and its time limit
  std::size_t watchMemoryMb_ = 0;  // and its memory limit
};

// The engine's compiler to machine code mishandles a run interrupted inside
// a proxy's trap (every name a script does not declare passes one): the
// process crashes instead of the run stopping. Scripts therefore run on the
// engine's interpreter, chosen before any engine is made (at load time,
// while the process has one thread); a setting in the environment stays.
const bool g_interpreter = [] {
  if (!qEnvironmentVariableIsSet("QV4_FORCE_INTERPRETER")) qputenv("QV4_FORCE_INTERPRETER", "1");
  return true;
}();

thread_local std::unique_ptr<TScriptEngine> t_engine;

std::atomic<std::uint64_t> g_moduleGeneration{0};

TScriptEngine& ThreadEngine() {
  if (!t_engine) {
    EnsureQtApplication();
    t_engine = std::make_unique<TScriptEngine>();
  }
  return *t_engine;
}

// The line of the script's own frame in an error's stack.
int ErrorLine(const QJSValue& error, const std::string& token) {
  const QString stack = error.property(QStringLiteral("stack")).toString();
  const QString mark = QStringLiteral("file:") + qs(token) + QStringLiteral(":");
  const int at = stack.indexOf(mark);
  if (at >= 0) {
    int i = at + mark.size(), line = 0;
    bool any = false;
    while (i < stack.size() && stack[i].isDigit()) {
      line = line * 10 + stack[i].digitValue();
      ++i;
      any = true;
    }
    if (any) return line;
  }
  const QString file = error.property(QStringLiteral("fileName")).toString();
  if (file.endsWith(qs(token))) return error.property(QStringLiteral("lineNumber")).toInt();
  return 0;
}

const TCompiled& TScriptEngine::Compile(const TScriptRunRequest& r) {
  if (r.TextId != 0 && r.Procedure.empty()) {
    auto known = compiledById_.find(r.TextId);
    if (known != compiledById_.end()) return known->second;
  }
  std::string key = r.Text;
  key += '\x01';
  key += r.Procedure;
  auto it = compiled_.find(key);
  if (it != compiled_.end()) {
    if (r.TextId == 0 || !r.Procedure.empty()) return it->second;
    if (compiledById_.size() >= 1024) compiledById_.clear();  // numbers of texts read again
    return compiledById_.emplace(r.TextId, it->second).first->second;
  }
  if (compiled_.size() >= 512) {
    compiled_.clear();
    compiledById_.clear();
  }
  QString epilogue;
  if (!r.Procedure.empty()) {
    const QString proc = qs(Trim(r.Procedure));
    if (!IsIdentifier(proc)) throw EDravoScriptError(r.Path, 0, "недопустимое имя процедуры \"" + r.Procedure + "\"");
    epilogue = QStringLiteral("\n;return __vt_tail(typeof ") + proc + QStringLiteral(" === \"function\" ? ") + proc +
               QStringLiteral(" : undefined);");
  }
  // The text must be a function body on its own: the engine's Function
  // constructor only parses it, so a text that would close the wrapper
  // below (and run at once) is refused before anything of it runs.
  if (NestedTooDeep(r.Text))
    throw EDravoScriptError(r.Path, 0,
                            "SyntaxError: скобки текста вложены глубже " + std::to_string(kMaxGroupNesting) + " уровней");
  const TMarkedText marked = MarkHandlers(r.Text);
  const QString body = qs(marked.Text) + epilogue;
  // One parse for a text that is sound; one that is not is parsed again to
  // tell which fault it has.
  if (!ProbesFit(r.Text, marked, epilogue)) {
    if (functionCtor_.callAsConstructor({body}).isError()) RaiseSyntaxError(r, body);
    if (CheckMarks(r.Text, r.Path, marked, true))
      throw EDravoScriptError(r.Path, 0, "SyntaxError: текст неоднозначен: не понять, где код, а где строка или выражение");
  }
  // Makes the script's function over a run's scope (the run calls it): no
  // name but the script's own is looked up through the scope.
  const QString source = QStringLiteral(
                             "(function (Аргументы, Параметры, __vt_scope, __vt_tail, __vt_tick) { with (__vt_scope) "
                             "return function () {") +
                         body + QStringLiteral("\n}; })");
  TCompiled c{QJSValue(), "vtm" + std::to_string(nextToken_++)};
  c.Function = js_.evaluate(source, qs(c.Token), 1);
  if (c.Function.isError()) {
    const int line = c.Function.property(QStringLiteral("lineNumber")).toInt();
    throw EDravoScriptError(r.Path, line, us(c.Function.toString()));
  }
  c.Names = TextNames(r.Text, marked, body);
  c.KeepsScope = std::none_of(marked.Names.begin(), marked.Names.end(), [](std::string_view w) {
    return w == "delete" || w == "this" || w == "eval" || w.find('\\') != std::string_view::npos;
  });
  if (r.TextId != 0 && r.Procedure.empty()) compiledById_.emplace(r.TextId, c);
  return compiled_.emplace(std::move(key), std::move(c)).first->second;
}

// The names of a text that may get the bag's entries as variables: every
// name it uses and does not declare, keywords and the engine's globals
// aside. None when the text could reach its scope in another way (this,
// eval, delete, arguments, the run's own names) or spells a name with an
// escape.
std::shared_ptr<TTextNames> TScriptEngine::TextNames(const std::string& text, const TMarkedText& marked,
                                                    const QString& body) const {
  static const std::unordered_set<std::string_view> kKeywords = {
      "break", "case",     "catch",  "class",      "const",  "continue", "debugger", "default", "do",
      "else",  "export",   "extends", "false",     "finally", "for",     "function", "if",      "import",
      "in",    "instanceof", "new",  "null",       "return", "super",    "switch",   "throw",   "true",
      "try",   "typeof",   "var",    "void",       "while",  "with",     "yield",    "let",     "static",
      "await", "async",    "of",     "get",        "set"};
  const std::unordered_set<std::string_view> declared(marked.Declared.begin(), marked.Declared.end());
  auto names = std::make_shared<TTextNames>();
  // The member named right after "Параметры" and a point (blanks around it
  // allowed); empty when something else follows.
  auto memberAfter = [&](std::string_view w) -> std::string_view {
    if (w.data() < text.data() || w.data() + w.size() > text.data() + text.size()) return {};
    std::size_t i = static_cast<std::size_t>(w.data() - text.data()) + w.size();
    auto blanks = [&] {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    };
    blanks();
    if (i >= text.size() || text[i] != '.') return {};
    ++i;
    blanks();
    const std::size_t start = i;
    if (i >= text.size() || (text[i] >= '0' && text[i] <= '9')) return {};
    while (i < text.size() && IsWordByte(static_cast<unsigned char>(text[i]))) ++i;
    const std::string_view m(text.data() + start, i - start);
    return m.find('\\') == std::string_view::npos ? m : std::string_view();
  };
  for (std::string_view w : marked.Names) {
    if (w == "this" || w == "delete" || w == "eval" || w == "arguments" || w.substr(0, 5) == "__vt_" ||
        w.find('\\') != std::string_view::npos)
      return nullptr;
    if (kKeywords.count(w) || declared.count(w)) continue;
    if (w == "Параметры") {
      const std::string_view m = memberAfter(w);
      if (m.empty()) return nullptr;
      names->Params = true;
      if (!kKeywords.count(m) && !declared.count(m) && m != "Параметры" && m != "Аргументы" &&
          m.substr(0, 5) != "__vt_")
        names->ParamMembers.emplace(m);
      continue;
    }
    std::string name(w);
    if (!globalNames_.count(name)) names->Free.insert(std::move(name));
  }
  if ((names->Free.empty() && !names->Params) || names->Free.size() > 64 || names->ParamMembers.size() > 64)
    return nullptr;
  // A name the text uses both on its own and as a member of "Параметры"
  // would be one variable read two ways: such a text keeps its scope.
  for (const std::string& m : names->ParamMembers)
    if (names->Free.count(m)) return nullptr;
  names->Body = body;
  return names;
}

// The error of a text that is no function body, with its line: the text
// is parsed once more on an engine of its own, behind a statement that
// throws first, so that nothing of it runs and nothing stays behind.
void TScriptEngine::RaiseSyntaxError(const TScriptRunRequest& r, const QString& body) {
  if (js_.isInterrupted()) throw EDravoScriptInterrupted(r.Path, 0, "скрипт прерван");
  QJSEngine scratch;
  const QJSValue e = scratch.evaluate(QStringLiteral("throw 0; (function () {") + body + QStringLiteral("\n})"),
                                      QStringLiteral("vt-check"), 1);
  if (e.isError() && e.property(QStringLiteral("name")).toString() == QStringLiteral("SyntaxError"))
    throw EDravoScriptError(r.Path, e.property(QStringLiteral("lineNumber")).toInt(), us(e.toString()));
  throw EDravoScriptError(r.Path, 0, "SyntaxError: текст скрипта выходит за пределы своей функции");
}

// The marks went where the engine reads code, and every "catch" and
// "finally" the scan passed over as text is text to the engine too: a text
// written to make the scan take code for a string (or the reverse) would
// otherwise hide a handler from its mark. The engine tells code from text,
// all places at once in one parse of the text with a probe at each:
// - before a word read as text, "@": an error in code, a plain character
//   in a string, template text, regular expression or comment;
// - at a mark, kCodeProbe: in code (a block's first statement) a template
//   text and an empty statement, while in a string, a regular expression
//   or a line comment its line break, in a block comment its "*/" and in a
//   template text its "`" lets an "@" into code.
// A probe in its place leaves the reading of what follows as it was, so
// the text compiles exactly when every probe is in its place. When it does
// not, the first probe out of place is found by halving: the text with the
// probes before it compiles, with it too does not.
namespace {

// A probe: its place in the text and whether it stands at a mark (else
// before a handler's word the scan read as text).
struct TProbe {
  std::size_t At;
  bool Code;
};
constexpr std::string_view kCodeProbe = "`*/@\n@`;";

std::vector<TProbe> ProbesOf(const std::string& text, const TMarkedText& marked) {
  std::vector<TProbe> probes;
  probes.reserve(marked.Marks.size());
  for (std::size_t at : marked.Marks) probes.push_back({at, true});
  // CodeWords come in the order of the text.
  for (std::size_t at : HandlerWords(text))
    if (!std::binary_search(marked.CodeWords.begin(), marked.CodeWords.end(), at)) probes.push_back({at, false});
  std::sort(probes.begin(), probes.end(), [](const TProbe& a, const TProbe& b) { return a.At < b.At; });
  return probes;
}

// The text with its first count probes in place.
std::string WithProbes(const std::string& text, const std::vector<TProbe>& probes, std::size_t count) {
  std::string probe;
  probe.reserve(text.size() + count * kCodeProbe.size());
  std::size_t from = 0;
  for (std::size_t k = 0; k < count; ++k) {
    probe.append(text, from, probes[k].At - from);
    probe.append(probes[k].Code ? kCodeProbe : std::string_view("@"));
    from = probes[k].At;
  }
  probe.append(text, from, std::string::npos);
  return probe;
}

}  // namespace

// The constructor parses the body whole (a text that would close it fails)
// but makes no code for what follows a throw: the check costs a parse.
bool TScriptEngine::ProbesFit(const std::string& text, const TMarkedText& marked, const QString& epilogue) {
  const std::vector<TProbe> probes = ProbesOf(text, marked);
  const QString probed = QStringLiteral("throw 0;") + qs(WithProbes(text, probes, probes.size())) + epilogue;
  return !functionCtor_.callAsConstructor({probed}).isError();
}

bool TScriptEngine::CheckMarks(const std::string& text, const std::string& path, const TMarkedText& marked,
                               bool parsed) {
  const std::vector<TProbe> probes = ProbesOf(text, marked);
  if (probes.empty()) return true;
  auto compiles = [&](std::size_t count) {
    const std::string probe = WithProbes(text, probes, count);
    // Parsed only: the statement before it throws first. (A body that
    // passed the constructor stays one with its probes in place; one out
    // of place puts an "@" into code and nothing of the script runs.)
    if (js_.isInterrupted()) throw EDravoScriptInterrupted(path, 0, "скрипт прерван");
    return !js_.evaluate(QStringLiteral("throw 0; (function () {") + qs(probe) + QStringLiteral("\n})"),
                         QStringLiteral("vt-check"), 1)
                .isError();
  };
  if (compiles(probes.size())) return true;
  // A text that is no function body at all runs nothing: the engine
  // refuses it with its own error.
  if (!parsed && !compiles(0)) return false;
  std::size_t good = 0, bad = probes.size();
  while (bad - good > 1) {
    const std::size_t mid = good + (bad - good) / 2;
    (compiles(mid) ? good : bad) = mid;
  }
  const std::size_t at = probes[bad - 1].At;
  const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  throw EDravoScriptError(path, line,
                          "SyntaxError: текст неоднозначен: не понять, где код, а где строка или выражение");
}

namespace {

// The engine's words for a call of a name that holds no function
// ("Property 'Имя' of object [object Views] is not a function") in the
// user's: "Views.Имя" не является функцией. The object's name is kept
// where the object shows one of its own (a module, a typed object).
bool NotAFunction(std::string& message) {
  static constexpr std::string_view kHead = "Property '", kOf = "' of object ", kTail = " is not a function";
  if (message.size() < kHead.size() + kOf.size() + kTail.size() || message.compare(0, kHead.size(), kHead) != 0 ||
      message.compare(message.size() - kTail.size(), kTail.size(), kTail) != 0)
    return false;
  const std::size_t of = message.find(kOf, kHead.size());
  if (of == std::string::npos) return false;
  const std::string member = message.substr(kHead.size(), of - kHead.size());
  const std::string object =
      message.substr(of + kOf.size(), message.size() - kTail.size() - of - kOf.size());
  std::string owner;
  static constexpr std::string_view kOpen = "[object ";
  if (object.size() > kOpen.size() + 1 && object.compare(0, kOpen.size(), kOpen) == 0 && object.back() == ']') {
    owner = object.substr(kOpen.size(), object.size() - kOpen.size() - 1);
    if (owner == "Object" || owner == "ProxyObject") owner.clear();
  }
  message = "\"" + (owner.empty() ? member : owner + "." + member) + "\" не является функцией";
  return true;
}

}  // namespace

// Code a script makes as it runs goes through the checks and marks of a
// script's own text: eval and the function constructors take it from here.
QString TScriptEngine::MarkRunTimeCode(const QString& text, bool params) {
  const std::string s = us(text);
  if (NestedTooDeep(s))
    throw EDravoScriptError("", 0, "скобки текста вложены глубже " + std::to_string(kMaxGroupNesting) + " уровней");
  if (HandlerWords(s).empty()) return text;
  if (params) throw EDravoScriptError("", 0, "в параметрах функции не может быть блоков catch и finally");
  const TMarkedText marked = MarkHandlers(s);
  if (!CheckMarks(s, "", marked, false)) return text;
  return qs(marked.Text);
}

void TScriptEngine::RaiseScriptError(const TScriptRunRequest& r, const TCompiled* c, const QJSValue& error) {
  std::string message;
  int line = 0;
  if (error.isError()) {
    message = us(error.property(QStringLiteral("message")).toString());
    const std::string name = us(error.property(QStringLiteral("name")).toString());
    if (name == "TypeError" && NotAFunction(message)) {
    } else if (name != "Error" && !name.empty()) {
      message = name + ": " + message;
    }
    if (c) line = ErrorLine(error, c->Token);
  } else {
    message = us(error.toString());
  }
  throw EDravoScriptError(r.Path, line, message);
}

EDravoScriptInterrupted TScriptEngine::Interrupted(const TScriptRunRequest& r, int stop) const {
  const std::string why = stop == ssCancelled   ? "прерван по отмене"
                          : stop == ssTimeLimit ? "прерван: превышен предел времени " + std::to_string(watchLimitMs_) + " мс"
                          : stop == ssMemoryLimit
                              ? "прерван: превышен предел памяти " + std::to_string(watchMemoryMb_) + " МБ"
                                                : "прерван";
  return EDravoScriptInterrupted(r.Path, 0, "скрипт " + why);
}

Variant TScriptEngine::Run(const TScriptRunRequest& r, Variant& args) {
  if (frames_.size() >= kMaxNestedRuns)
    throw EDravoScriptTooDeep(r.Path, 0,
                            "скрипты вложены глубже " + std::to_string(kMaxNestedRuns) +
                                " уровней (скрипт или контроллер вызывает сам себя?)");
  const bool outermost = frames_.empty();
  frames_.push_back({r.Modules, handles_.size(), {}, nullptr, {}, {}, r.Owner});
  // The watch covers the whole run, the compilation included.
  if (outermost) {
    watch_ = TScriptWatchdog::Instance().Begin(&js_, r.TimeLimitMs, r.Owner);
    watchLimitMs_ = r.TimeLimitMs;
    watchMemoryMb_ = TScriptWatchdog::Instance().MemoryLimitMb(watch_);
  }

  // Why the run was stopped (ssNone when it was not). A stopped engine
  // that the watchdog gave no reason for was stopped all the same.
  auto stopped = [&]() -> int {
    const int stop = TScriptWatchdog::Instance().Stopped(watch_);
    return stop == ssNone && js_.isInterrupted() ? ssInterrupted : stop;
  };
  bool finished = false;
  auto finish = [&]() -> int {
    finished = true;
    int stop = stopped();
    if (outermost) {
      const int ended = TScriptWatchdog::Instance().End(watch_);
      if (ended != ssNone) stop = ended;
    }
    if (inlineAsked_) FlushRuns();
    handles_.resize(frames_.back().HandleMark);
    frames_.pop_back();
    return stop;
  };

  Variant result;
  std::vector<std::pair<int, Variant>> changed;
  try {
    const TCompiled compiled = Compile(r);  // a copy: nested runs may empty the cache
    if (outermost) TScriptWatchdog::Instance().CountMemoryFromNow(watch_);
    QJSValue fn = compiled.Function;
    // The scope's bag: the second argument when it is one.
    const int argCount = args.IsArray() ? args.ArrayCount() : 0;
    Ptr<IInterface> bag;
    std::optional<TScriptObject> target;  // the bag as member lookups see it
    if (argCount > 1) {
      const Variant& a = args.At(args.ArrayLow() + 1);
      if (a.IsInterface() && a.InterfaceRaw()) {
        target.emplace(a.InterfaceRaw());
        if (target->Bag || target->Vars || ScriptCanHoldNames(a.InterfaceRaw())) bag = a.AsInterface();
        else target.reset();
      }
    }
    if (!bag) bag = Ptr<IInterface>(CoVariables::Create());
    handles_.push_back({static_cast<double>(nextId_++), THandleKind::Scope, bag, -1, 0, target});
    const double scopeId = handles_.back().Id;
    frames_.back().Bag = handles_.back().TargetObject();
    QJSValueList head;  // room for the entries OpenCache adds
    head.reserve(5 + 2 * (frames_.back().Bag.Vars ? frames_.back().Bag.Vars->Count() : 0));
    head << fn << QJSValue() << QJSValue(static_cast<int>(frames_.size() - 1)) << QJSValue(scopeId);
    QJSValueList call = OpenCache(frames_.back(), std::move(head));
    // A text that has the bag's entries as its variables names neither its
    // arguments nor "this": it gets no argument array (nor proxies for the
    // objects among the arguments).
    // "Параметры" as the scope's bag: the text may read its members through
    // an object made over the names.
    const bool paramsIsBag = argCount > 1 && target && bag && args.At(args.ArrayLow() + 1).InterfaceRaw() == bag.get();
    const bool sealed = UseNames(compiled, frames_.back(), call, paramsIsBag);
    if (sealed && compiled.Names->Params) {
      QJSValue js = ToJs(args.At(args.ArrayLow() + 1));
      bagOf_.call({js, QJSValue(scopeId)});
      call[1] = js;
    }
    QJSValue jsArgs;
    std::vector<QJSValue> proxies;
    if (!sealed) {
      jsArgs = js_.newArray(static_cast<uint>(argCount));
      proxies.resize(static_cast<std::size_t>(argCount));
      for (int i = 0; i < argCount; ++i) {
        const Variant& a = args.At(args.ArrayLow() + i);
        QJSValue js = ToJs(a);
        if (a.IsInterface() && a.InterfaceRaw()) {
          proxies[static_cast<std::size_t>(i)] = js;
          // The scope's own bag answers the entries the scope holds itself.
          if (i == 1 && bag && js.isObject() && static_cast<IInterface*>(a.InterfaceRaw()) == bag.get())
            bagOf_.call({js, QJSValue(scopeId)});
        }
        jsArgs.setProperty(static_cast<quint32>(i), js);
      }
      call[1] = jsArgs;
    }

    if (r.Trace) LogEvent("Скрипт \"" + r.Path + "\": начало", llDebug);
    // Whether the text keeps its scope's properties, for the run to take
    // (told when it differs from what the scope was told last: the first
    // run of a thread may serve calls too).
    if (ctlKeeps_ != static_cast<int>(compiled.KeepsScope)) {
      ctl_.setProperty(QStringLiteral("k"), QJSValue(compiled.KeepsScope));
      ctlKeeps_ = static_cast<int>(compiled.KeepsScope);
    }
    const QJSValue outcome = run_.call(call);
    const bool succeeded = !outcome.isError() && !outcome.strictlyEquals(failed_);
    QJSValue error;
    if (!outcome.isError() && !succeeded) {
      error = failed_.property(QStringLiteral("e"));
      failed_.setProperty(QStringLiteral("e"), QJSValue());
    }
    // A run that failed may not have handed its assignments over.
    if (!succeeded) FlushStopped(frames_.back());

    if (const int stop = stopped(); stop != ssNone) {
      finish();
      throw Interrupted(r, stop);
    }
    if (outcome.isError()) RaiseScriptError(r, &compiled, outcome);  // stopped by the engine itself
    if (!succeeded) {
      if (std::exception_ptr tooDeep = frames_.back().TooDeep) {
        finish();
        std::rethrow_exception(tooDeep);
      }
      RaiseScriptError(r, &compiled, error);
    }
    result = FromJs(outcome);
    // Changed elements of the argument array go back to the caller (an
    // object's element still holding the object's own proxy is unchanged).
    if (!sealed) {
      for (int i = 0; i < argCount; ++i) {
        const QJSValue now = jsArgs.property(static_cast<quint32>(i));
        if (proxies[static_cast<std::size_t>(i)].isObject() && now.strictlyEquals(proxies[static_cast<std::size_t>(i)]))
          continue;
        Variant v = FromJs(now);
        if (v != args.At(args.ArrayLow() + i)) changed.emplace_back(args.ArrayLow() + i, std::move(v));
      }
    }
  } catch (const EDravoScriptInterrupted&) {
    if (!finished)
      if (const int stop = finish(); stop != ssNone) throw Interrupted(r, stop);
    throw;
  } catch (const EDravoScriptError&) {
    // An error that the stop caused (a call of the host refused) is the stop.
    if (!finished)
      if (const int stop = finish(); stop != ssNone) throw Interrupted(r, stop);
    throw;
  } catch (const std::exception& e) {
    if (!finished)
      if (const int stop = finish(); stop != ssNone) throw Interrupted(r, stop);
    throw EDravoScriptError(r.Path, 0, e.what());
  }
  // A stop that came after the script's end still counts: such a run is
  // never reported as a success.
  if (const int stop = finish(); stop != ssNone) throw Interrupted(r, stop);
  for (auto& [at, v] : changed) args.SetAt(at, std::move(v));
  if (r.Trace) LogEvent("Скрипт \"" + r.Path + "\": конец", llDebug);
  return result;
}

// ---- Bridge ----

template <class F>
auto Guard(TScriptEngine& engine, F f) -> decltype(f()) {
  try {
    return f();
  } catch (const EDravoScriptTooDeep& e) {
    engine.NoteTooDeep(std::current_exception());
    engine.Js().throwError(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    engine.Js().throwError(QString::fromUtf8(e.what()));
  } catch (...) {
    engine.Js().throwError(QStringLiteral("неизвестная ошибка"));
  }
  return decltype(f())();
}

// Each call of the host may change the run's bag, also when it fails: the
// scope learns of it.
struct TNoteBagChanges {
  explicit TNoteBagChanges(TScriptEngine& e) : engine(e) {
    engine.pure_ = false;
    engine.BeforeHost();
  }
  ~TNoteBagChanges() {
    if (std::exchange(engine.pure_, false)) return;
    try {
      engine.NoteBagChanges();
      engine.AfterHost();
    } catch (const std::exception& e) {
      LogEvent(std::string("Скрипт: ") + e.what(), llDebug);
    }
  }
  TScriptEngine& engine;
};

QJSValue TScriptBridge::get(double h, const QString& name) {
  return Guard(engine_, [&] {
    TNoteBagChanges note(engine_);
    return engine_.Get(h, us(name));
  });
}
void TScriptBridge::put(double h, const QString& name, const QJSValue& value) {
  Guard(engine_, [&] {
    TNoteBagChanges note(engine_);
    engine_.Put(h, us(name), value);
  });
}
bool TScriptBridge::has(double h, const QString& name) {
  return Guard(engine_, [&] {
    TNoteBagChanges note(engine_);
    return engine_.Has(h, us(name));
  });
}
bool TScriptBridge::remove(double h, const QString& name) {
  return Guard(engine_, [&] {
    TNoteBagChanges note(engine_);
    return engine_.Remove(h, us(name));
  });
}
QJSValue TScriptBridge::keys(double h) {
  return Guard(engine_, [&] {
    TNoteBagChanges note(engine_);
    return engine_.Keys(h);
  });
}
QJSValue TScriptBridge::call(double h, const QString& name, const QJSValue& args) {
  return Guard(engine_, [&] {
    TNoteBagChanges note(engine_);
    return engine_.Call(h, us(name), args);
  });
}
QJSValue TScriptBridge::mark(const QJSValue& text, bool params) {
  if (!text.isString()) return text;
  try {
    return engine_.MarkRunTimeCode(text.toString(), params);
  } catch (const EDravoScriptInterrupted& e) {
    engine_.Js().throwError(QString::fromUtf8(e.ScriptMessage().c_str()));
  } catch (const EDravoScriptError& e) {
    std::string_view m = e.ScriptMessage();
    if (m.substr(0, 13) == "SyntaxError: ") m.remove_prefix(13);
    engine_.Js().throwError(QJSValue::SyntaxError, QString::fromUtf8(m.data(), static_cast<qsizetype>(m.size())));
  } catch (const std::exception& e) {
    engine_.Js().throwError(QString::fromUtf8(e.what()));
  }
  return QJSValue();
}

QJSValue TScriptBridge::store(double h, const QJSValue& names, const QJSValue& values) {
  return Guard(engine_, [&] {
    engine_.BeforeHost();
    return engine_.Store(h, names, values);
  });
}
QJSValue TScriptBridge::plan(double h, const QString& name, const QString& a) {
  return Guard(engine_, [&] {
    TNoteBagChanges note(engine_);
    engine_.pure_ = true;  // describing a call changes no bag
    return engine_.Plan(h, us(name), us(a));
  });
}
void TScriptBridge::note() {
  Guard(engine_, [&] { engine_.BeforeHost(); });
}
void TScriptBridge::fail(double, double id, const QJSValue& error) {
  Guard(engine_, [&] {
    engine_.BeforeHost();
    engine_.Fail(static_cast<int>(id), error);
  });
}

}  // namespace

Variant RunJavaScript(const TScriptRunRequest& request, Variant& args) { return ThreadEngine().Run(request, args); }

std::uint64_t TScriptModuleSet::NextGeneration() { return ++g_moduleGeneration; }

void ReleaseThreadScriptEngine() { t_engine.reset(); }

std::uint64_t ScriptCallsServedInEngine() { return t_servedInEngine; }

namespace {
std::atomic<TQtApplicationMaker> g_appMaker{nullptr};
}  // namespace

void SetQtApplicationMaker(TQtApplicationMaker maker) { g_appMaker.store(maker); }

void EnsureQtApplication() {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (QCoreApplication::instance()) return;
  // The application object sets the C library's locale from the
  // environment; numbers must keep being read and written with a point.
  const char* current = std::setlocale(LC_ALL, nullptr);
  const std::string saved = current ? current : "C";
  if (TQtApplicationMaker maker = g_appMaker.load()) {
    try {
      maker();
    } catch (const std::exception& e) {
      LogEvent(std::string("Скриптовая машина: ") + e.what(), llDebug);
    }
    if (QCoreApplication::instance()) {
      std::setlocale(LC_ALL, saved.c_str());
      return;
    }
  }
  static int argc = 1;
  static char name[] = "vantor";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);  // lives as long as the process
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace vt

#include "ScriptEngine.moc"
