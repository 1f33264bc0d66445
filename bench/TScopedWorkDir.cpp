#include "TScopedWorkDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

TScopedWorkDir::TScopedWorkDir(const std::string& Prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (Prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    std::filesystem::current_path(path_);
    // Qt warns without one; a private directory inside this one keeps the report clean.
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr && ::mkdir("runtime", 0700) == 0)
        ::setenv("XDG_RUNTIME_DIR", (path_ + "/runtime").c_str(), 1);
}

TScopedWorkDir::~TScopedWorkDir()
{
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}
