#pragma once
// A scratch working directory for one benchmark run: made under the system's temporary directory,
// entered, and removed with everything in it at the end. The window's settings file and Qt's
// runtime directory (when the environment names none) go there, not into the user's.

#include <string>

class TScopedWorkDir {
public:
    // Main thread. Prefix names the directory ("kelvara-flood" makes kelvara-flood-XXXXXX).
    explicit TScopedWorkDir(const std::string& Prefix);
    ~TScopedWorkDir();
    TScopedWorkDir(const TScopedWorkDir&) = delete;
    TScopedWorkDir& operator=(const TScopedWorkDir&) = delete;

    // Whether the directory was made and entered.
    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
