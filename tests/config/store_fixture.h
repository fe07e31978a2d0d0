#pragma once
// A driver test with a configuration store of its own: a private registry
// file whose IVI root directory is a fresh temporary directory, so the
// master store location lies inside it and nothing of the machine's own
// store is seen. WriteStore puts a store file there.

#include <gtest/gtest.h>
#include <ivi/iviconfig.h>
#include <kvxcom/registry.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "support/com_session.h"

namespace kvx::test {

class StoreTest : public ComTest {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = std::filesystem::temp_directory_path() / ("kvx-store-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "Data");
        KvxSetRegistryFile((dir_ / "registry").c_str());
        SetRoot(dir_.string());
        ComTest::SetUp();
    }
    void TearDown() override {
        ComTest::TearDown();
        KvxSetRegistryFile(nullptr);
        std::filesystem::remove_all(dir_);
    }

    // HKLM\SOFTWARE\IVI\IviStandardRootDir.
    static void SetRoot(const std::string& root) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, "IviStandardRootDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                                 static_cast<DWORD>(root.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Writes the master store: `body` goes inside the root element.
    void WriteStore(const std::string& body) const {
        std::ofstream(dir_ / "Data" / "IviConfigurationStore.xml", std::ios::binary | std::ios::trunc)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IviConfigurationStore version=\"1\">\n"
            << body << "\n</IviConfigurationStore>\n";
    }
    void WriteRawStore(const std::string& content) const {
        std::ofstream(dir_ / "Data" / "IviConfigurationStore.xml", std::ios::binary | std::ios::trunc) << content;
    }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

}  // namespace kvx::test
