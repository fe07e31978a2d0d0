// Shared pieces of the runtime's tests: a private registry file per test
// and a reference-counted object whose references the tests can watch.
#pragma once

#include <gtest/gtest.h>
#include <kvxcom/comptr.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kvxtest {

// Points the process's registry at an empty file of its own for one test.
class RegistryFile {
public:
    RegistryFile() {
        char tmpl[] = "/tmp/kvxcom-test-XXXXXX";
        const char* made = mkdtemp(tmpl);
        dir_ = made != nullptr ? made : "/tmp";
        path_ = dir_ + "/registry";
        KvxSetRegistryFile(path_.c_str());
    }
    ~RegistryFile() {
        KvxSetRegistryFile(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const std::string& text) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    std::string dir_;
    std::string path_;
};

class RegistryTest : public ::testing::Test {
protected:
    RegistryFile registry_;
};

// An IUnknown that counts its references and says when it is destroyed.
class Counted final : public IUnknown {
public:
    explicit Counted(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown) return E_NOINTERFACE;
        AddRef();
        *ppv = this;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            if (destroyed_ != nullptr) ++*destroyed_;
            delete this;
        }
        return left;
    }
    ULONG refs() const { return refs_; }

private:
    std::atomic<ULONG> refs_{1};
    std::atomic<int>* destroyed_;
};

inline std::string Utf8(const char16_t* s) { return s == nullptr ? "" : kvx::com::Utf16ToUtf8(s); }

// Keeps COM initialised (multithreaded) for the life of a test.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    HRESULT hr() const { return hr_; }

private:
    HRESULT hr_;
};

}  // namespace kvxtest
