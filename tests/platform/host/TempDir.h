#pragma once
// A fresh directory per test, removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vt::test {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vt-host-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Names of the files in the directory.
  std::vector<std::string> Files() const {
    std::vector<std::string> r;
    for (auto& e : std::filesystem::directory_iterator(dir_)) r.push_back(e.path().filename().string());
    return r;
  }

  std::filesystem::path dir_;
};

}  // namespace vt::test
