/*
 * Writes layer records out as an exchange document and reads such documents in, both through
 * library entry points. Export holds the whole document in memory and writes it only after the
 * call succeeded, to standard output or through a temporary file. Import checks the file's kind
 * and size before it opens the database, then hands the library the path rather than the contents.
 * Layers are listed only when the import returned without an error.
 */
#include "apps/HostExport.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/exchange/ExportEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

namespace {

// Writes the bytes beside the file first and then puts them in its place,
// so that a failure never leaves a file cut short or loses the old one.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string& why) {
  // The temporary file is in the target's directory because a rename cannot cross file systems.
  // The process id keeps two running exports apart: for process 42, "a/x.xml" is first written as
  // "a/x.xml.tmp-42".
  const std::string temp = path + ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      why = std::strerror(errno);
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, since buffered bytes may reach the disk only now and a full disk
    // would show up here.
    out.close();
    if (!out) {
      why = std::strerror(errno);
      std::remove(temp.c_str());
      return false;
    }
  }
  // On POSIX systems rename replaces an existing file in one step, so a reader sees either the old
  // document or the new one.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    why = std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int RunExport(const HostOptions& o, void* vantorHandle) {
  TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "export", config)) return 2;
  auto fn = reinterpret_cast<VtLayerExportFn>(dlsym(vantorHandle, "VtLayerExport"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtLayerExport\n";
    return 1;
  }
  WhereArgs where(o);
  std::string bytes;
  int records = 0;
  Ptr<IProject> project = OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(
      static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), where.fields.data(), where.values.data(),
      where.Count(),
      [](const char* data, long long size, void* ctx) {
        // The size comes separately, so the bytes may contain zeros. A second call would replace
        // the document, not extend it.
        static_cast<std::string*>(ctx)->assign(data, static_cast<std::size_t>(size));
      },
      &bytes, &records, error, sizeof error,
      [](const char* data, long long size, void*) {
        // Messages go to standard error because standard output may be carrying the document
        // itself.
        std::cerr << "vantor: export: " << std::string(data, static_cast<std::size_t>(size)) << "\n";
      },
      nullptr);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  // Without a file name only the document is written, with no layer name or record count, so the
  // output can be redirected as it is.
  if (o.out.empty()) {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return 0;
  }
  std::string why;
  if (!WriteWhole(o.out, bytes, why)) {
    std::cerr << "vantor: export: the file \"" << o.out << "\" cannot be written: " << why << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << "\nexported records: " << records << "\nfile: " << o.out << "\n";
  return 0;
}

int RunImport(const HostOptions& o, void* vantorHandle) {
  if (o.args.size() != 1) {
    std::cerr << "vantor: import needs one argument, the exchange document's file\nTry 'vantor --help'.\n";
    return 2;
  }
  TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: import needs a database (use --db PATH)\n";
    return 2;
  }
  const std::string& path = o.args[0];
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file is accepted, while a directory or a
  // pipe is refused.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::cerr << "vantor: import: the file \"" << path << "\" cannot be read\n";
    return 2;
  }
  // A document is a component or a set of records, not a dump: one larger
  // than this is refused before it is read into memory.
  constexpr long long kMostBytes = 64LL * 1024 * 1024;
  // The limit itself is allowed: 67108864 bytes pass and one byte more is refused.
  if (static_cast<long long>(st.st_size) > kMostBytes) {
    std::cerr << "vantor: import: the file \"" << path << "\" is larger than 64 MB\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtLayerImportFn>(dlsym(vantorHandle, "VtLayerImport"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtLayerImport\n";
    return 1;
  }
  std::vector<std::pair<std::string, int>> layers;
  Ptr<IProject> project = OpenDatabaseProject(config);
  char error[4096] = {0};
  const int rc = fn(
      static_cast<void*>(project.get()), o.edition, path.c_str(), o.save ? 1 : 0,
      [](const char* alias, int rows, void* ctx) {
        static_cast<std::vector<std::pair<std::string, int>>*>(ctx)->emplace_back(alias, rows);
      },
      &layers, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    // The message, then the import stack a line a level.
    std::string text;
    // Dropping the carriage returns lets both CR LF and plain LF endings split the same way below.
    for (char c : std::string(error))
      if (c != '\r') text += c;
    std::string line, out;
    // The added line feed pushes out the last line. Empty lines are left out and later ones are
    // indented: "A", an empty line and "B" become "A" and "  B".
    for (char c : text + "\n") {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (!line.empty()) out += (out.empty() ? "" : "\n  ") + line;
      line.clear();
    }
    std::cerr << "vantor: import: " << out << "\n";
    return 1;
  }
  std::cout << "document: " << path << "\n";
  for (const auto& [alias, rows] : layers) std::cout << "layer: " << alias << " rows: " << rows << "\n";
  std::cout << (o.save ? "saved" : "not saved (use --save to store)") << "\n";
  return 0;
}

}  // namespace vt::host
