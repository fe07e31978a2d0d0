// Writers of one registry file, in threads and in separate processes, lose
// nothing of each other's changes.
#include "test_support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes `count` values named "<tag>-<i>" under one shared key.
bool WriteValues(const std::string& tag, int count) {
    for (int i = 0; i < count; ++i) {
        // The key is opened and closed again for every value, which gives other writers a chance
        // to get in between any two changes.
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return false;
        // The tag keeps the writers' names apart, so a lost change shows up as a lower count and
        // cannot hide behind an overwrite.
        const std::string name = tag + "-" + std::to_string(i);
        const LONG rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                       static_cast<DWORD>(name.size() + 1));
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return false;
    }
    return true;
}

int CountValues() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    int n = 0;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // In: the buffer's capacity; out: the name's length. It must therefore be reset on each
        // pass.
        DWORD size = sizeof name;
        // Any error ends the count, not just the end of the list, so a failed read also shows as
        // too few values.
        if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        ++n;
    }
    RegCloseKey(key);
    return n;
}

class RegistryWriters : public kvxtest::RegistryTest {};

}  // namespace

TEST_F(RegistryWriters, ThreadsOfOneProcess) {
    constexpr int kThreads = 4;
    constexpr int kValues = 25;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            if (!WriteValues("t" + std::to_string(t), kValues)) ++failures;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    // Four writers of 25 values each: 100 names must be there.
    EXPECT_EQ(CountValues(), kThreads * kValues);
}

TEST_F(RegistryWriters, SeparateProcesses) {
    constexpr int kProcesses = 4;
    constexpr int kValues = 25;
    std::vector<pid_t> children;
    std::fflush(nullptr);  // nothing buffered may be written twice
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // _exit ends the child without running the fixture's teardown or GoogleTest's reporting a
        // second time. The exit status is the child's only report, since failures recorded in its
        // memory never reach the parent.
        if (pid == 0) _exit(WriteValues("p" + std::to_string(p), kValues) ? 0 : 1);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit status, so WIFEXITED is checked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(CountValues(), kProcesses * kValues);
}
