// A private registry and a temporary directory for configuration store
// tests: the IVI root directory of the registry is the temporary directory,
// so the master store location lies inside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "ivi/iviconfig.h"

namespace kvx::test {

// Gives every configuration store test its own directory and registry file, so tests never see
// each other's stores. SetUp creates the directories first, then redirects the registry into them,
// writes the root key and only then starts COM; TearDown undoes this in reverse order. Tests place
// files with write and find the master store's path through master.
class ConfigStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's full name keep tests running in parallel apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("kvx-config-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // Clears what a run that never reached TearDown may have left under the same name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "Data");
        KvxSetRegistryFile((dir_ / "registry").c_str());
        set_root(dir_.string());
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    }
    void TearDown() override {
        CoUninitialize();
        KvxSetRegistryFile(nullptr);
        std::filesystem::remove_all(dir_);
    }

    // Sets HKLM\SOFTWARE\IVI\IviStandardRootDir.
    void set_root(const std::string& root) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // The size counts the terminating zero, as REG_SZ data should.
        EXPECT_EQ(RegSetValueExA(key, "IviStandardRootDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                                 static_cast<DWORD>(root.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Creates no directories: after SetUp only dir_ and its Data folder exist.
    std::string write(const std::string& relative, const std::string& content) {
        const auto path = dir_ / relative;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::string master() const { return (dir_ / "Data" / "IviConfigurationStore.xml").string(); }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

}  // namespace kvx::test
