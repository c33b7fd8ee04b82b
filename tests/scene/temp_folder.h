// A fresh folder under the system's temporary one for the running test,
// removed with its files afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace wrml::scene::test {

// Gives a test a folder of its own on disk, emptied on construction and deleted on destruction,
// for files that must be found by path.
class TempFolder {
  public:
    TempFolder() {
        // Needs a running test, since current_test_info() is null outside one. Two objects in one
        // test would share this path.
        path_ = std::filesystem::temp_directory_path() /
                ("wrml-scene-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    // A copy's destructor would delete the folder while the other still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    void write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace wrml::scene::test
