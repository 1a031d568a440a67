#pragma once
// Stand-in desktop tools first on PATH, so no test opens a real dialog or
// browser: each is a small sh script written into a fresh folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qn::test {

class FakeTools {
 public:
  FakeTools() {
    char tmpl[] = "/tmp/qn-fake-tools-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    had_path_ = path != nullptr;
    // Our folder alone: the real zenity lives beside the shell's tools, so
    // the scripts name what else they run by full path.
    setenv("PATH", dir_.c_str(), 1);
  }
  ~FakeTools() {
    if (had_path_) setenv("PATH", old_path_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Writes an executable script `name` with the given body under #!/bin/sh.
  void add(const std::string& name, const std::string& body) const {
    std::filesystem::path p = dir_ / name;
    std::ofstream(p) << "#!/bin/sh\n" << body;
    ::chmod(p.c_str(), 0755);
  }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path dir_;
  std::string old_path_;
  bool had_path_ = false;
};

}  // namespace qn::test
