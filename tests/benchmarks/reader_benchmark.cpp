// Readers of outside text at the worst shape each once had, at 1 and 10 MB:
// - an XML document of one element with as many attributes as fit (every
//   name checked against the others), read by the document model;
// - a configuration registry file of sibling entries and nodes (every
//   name looked up among those read before), loaded by the registry;
// - a macro of try/catch/finally blocks (every handler mark checked
//   against the engine), compiled and run by the script executor.
// "x_plain" puts each beside a plain loop doing the same work in the same
// run: the parser alone with the names put in a hash set (XML, registry),
// one compile and run of the same text on a plain engine (macro). The
// time per MB stays the same from 1 to 10 MB when the reader is linear.

#include <benchmark/benchmark.h>

#include <QJSEngine>
#include <QJSValue>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/script/JsScriptExecutor.h"
#include "platform/script/ScriptEngine.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

namespace {

using namespace vt;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMb = 1024 * 1024;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

template <class F>
double MsPerRun(F&& f, int runs) {
  const auto t0 = Clock::now();
  for (int i = 0; i < runs; ++i) f();
  return MsSince(t0) / runs;
}

void Report(benchmark::State& state, double oursMs, double plainMs) {
  state.counters["ms_per_mb"] = oursMs / static_cast<double>(state.range(0));
  state.counters["plain_ms"] = plainMs;
  state.counters["x_plain"] = plainMs > 0 ? oursMs / plainMs : 0;
}

// <a n0="0" n1="1" .../> of about mb megabytes.
std::string ManyAttributes(std::size_t mb) {
  std::string s = "<a";
  for (int i = 0; s.size() < mb * kMb; ++i) s += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  return s + "/>";
}

void BM_XmlOneElementManyAttributes(benchmark::State& state) {
  const std::string text = ManyAttributes(static_cast<std::size_t>(state.range(0)));
  Ptr<IXmlDocument> doc = NewXmlDocument();
  const auto t0 = Clock::now();
  for (auto _ : state) {
    if (!doc->LoadXML(text)) state.SkipWithError(doc->ParseError().c_str());
    benchmark::DoNotOptimize(doc.get());
  }
  const double ours = MsSince(t0) / static_cast<double>(state.iterations());
  Report(state, ours, MsPerRun(
                          [&] {
                            pugi::xml_document plain;
                            plain.load_buffer(text.data(), text.size());
                            std::unordered_set<std::string_view> names;
                            for (pugi::xml_attribute a : plain.first_child().attributes()) names.insert(a.name());
                            benchmark::DoNotOptimize(names.size());
                          },
                          2));
}

// A registry file of sibling entries, a node after every tenth.
std::string ManySiblings(std::size_t mb) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry version=\"1\">\n";
  for (int i = 0; s.size() < mb * kMb; ++i) {
    s += "  <entry name=\"Элемент" + std::to_string(i) + "\" kind=\"1\">" + std::to_string(i) + "</entry>\n";
    if (i % 10 == 0) s += "  <node name=\"Узел" + std::to_string(i) + "\"/>\n";
  }
  return s + "</registry>\n";
}

void BM_RegistryManySiblings(benchmark::State& state) {
  const std::string text = ManySiblings(static_cast<std::size_t>(state.range(0)));
  const std::string path = "/tmp/vt-reader-bench-" + std::to_string(getpid()) + ".xml";
  { std::ofstream(path, std::ios::binary) << text; }
  const auto t0 = Clock::now();
  for (auto _ : state) {
    Ptr<IRegistry> r = NewRegistry(path);
    benchmark::DoNotOptimize(r->Root()->EntryCount());
  }
  const double ours = MsSince(t0) / static_cast<double>(state.iterations());
  Report(state, ours, MsPerRun(
                          [&] {
                            pugi::xml_document plain;
                            plain.load_file(path.c_str());
                            std::unordered_map<std::string, std::string> entries, nodes;
                            for (pugi::xml_node x : plain.child("registry").children()) {
                              auto& into = std::string_view(x.name()) == "entry" ? entries : nodes;
                              into.emplace(FoldCase(x.attribute("name").as_string()), x.text().as_string());
                            }
                            benchmark::DoNotOptimize(entries.size() + nodes.size());
                          },
                          2));
  std::remove(path.c_str());
}

// "var n = 0;" and try/catch/finally blocks up to mb megabytes.
std::string ManyHandlers(std::size_t mb) {
  std::string s = "var n = 0;\n";
  while (s.size() < mb * kMb) s += "try { n++; } catch (e) { n--; } finally { n++; }\n";
  return s;
}

void BM_MacroManyHandlers(benchmark::State& state) {
  const std::string text = ManyHandlers(static_cast<std::size_t>(state.range(0)));
  Ptr<IRegistry> registry = NewRegistry();
  Ptr<IDravoScriptExecutor2> exec = NewJsScriptExecutor(registry);
  auto plain = [&] {
    QJSEngine js;
    const QJSValue fn = js.evaluate(QString::fromStdString("(function () {" + text + "return n;\n})"));
    benchmark::DoNotOptimize(fn.call().toInt());
  };
  // The first compilation of a text this large in a process pays for the
  // memory the process grows by: one untimed plain run takes it, so that
  // neither side below is charged with it.
  EnsureQtApplication();
  plain();
  int run = 0;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    // A text of its own each time: nothing compiled before is reused.
    registry->WriteMacro("Толвар\\Макросы", "Много", text + "Т = n; // " + std::to_string(++run));
    Ptr<IVariables> vars = CoVariables::Create();
    exec->Exec("Толвар\\Макросы\\Много", Variant::ArrayOf({0, Variant(vars)}), dravoRunNormal);
    benchmark::DoNotOptimize(vars->Value("Т").AsInt());
  }
  const double ours = MsSince(t0) / static_cast<double>(state.iterations());
  Report(state, ours, MsPerRun(plain, 2));
}

BENCHMARK(BM_XmlOneElementManyAttributes)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RegistryManySiblings)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MacroManyHandlers)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
