/*
 * Gives each test an empty directory named after the process and the test, so suites running side
 * by side do not meet. SetUp fills dir and path but creates no settings file, so a test starts
 * without one until it writes it. The writing and reading helpers work in binary on whole files,
 * while Read goes through GetPrivateProfileString, so a test can check the stored bytes and the
 * value read from them separately.
 */
#pragma once
// The fixture of the profile suites: a scratch directory of the test's own, the settings file's
// path in it, and ways to write, read and list what is there.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Profile.h"

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir =
            std::filesystem::temp_directory_path() / ("kelvara-profile-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::chmod(dir.string().c_str(), 0755);
        path = (dir / "kelvara.ini").string();
    }
    // A test may leave the file or the directory read-only, so the modes are restored first;
    // without write permission on the directory its entries could not be removed.
    void TearDown() override
    {
        ::chmod(dir.string().c_str(), 0755);
        ::chmod(path.c_str(), 0644);
        std::filesystem::remove_all(dir);
    }
    static void WriteAt(const std::string& where, const std::string& content)
    {
        std::ofstream(where, std::ios::binary) << content;
    }
    static std::string ContentAt(const std::string& where)
    {
        std::ifstream in(where, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& content) const { WriteAt(path, content); }
    std::string Content() const { return ContentAt(path); }
    // The size of 2048 counts a terminating zero, so at most 2047 bytes come back.
    std::string Read(const char* key, const char* def = "<default>") const
    {
        return GetPrivateProfileString("Edits", key, def, 2048, path);
    }
    std::vector<std::string> Entries(const std::filesystem::path& in) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(in))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives its entries in no fixed order; sorting lets tests compare the
        // result with a plain list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir;
    std::string path;
};
