// Routines declared by name in an outside library and bound at their first
// call. The library is loaded from one place only: by its file name in the
// library folder beside the program (../lib/sszek from the program's folder,
// as built and as installed); never from LD_LIBRARY_PATH or the current
// folder.
#pragma once

#include "runtime/runtime.h"

#include <functional>
#include <memory>
#include <string>

namespace sszek::runtime {

class ExternalLibrary {
public:
    explicit ExternalLibrary(std::string fileName) : fileName_(std::move(fileName)) {}
    ~ExternalLibrary();
    ExternalLibrary(const ExternalLibrary&) = delete;
    ExternalLibrary& operator=(const ExternalLibrary&) = delete;

    const std::string& fileName() const { return fileName_; }
    bool loaded() const { return handle_ != nullptr; }

    // Loads on first use; throws RuntimeFailure naming the file and what failed.
    void* symbol(const std::string& routine);
    // Looks a symbol up without failing (nullptr when absent); loads first.
    void* optionalSymbol(const std::string& routine);

    // Runs once, right after the library is loaded.
    std::function<void(ExternalLibrary&)> onLoad;

private:
    void load();

    std::string fileName_;
    void* handle_ = nullptr;
};

template <typename Signature>
class ExternalRoutine;

template <typename R, typename... Args>
class ExternalRoutine<R(Args...)> {
public:
    ExternalRoutine(ExternalLibrary& library, std::string name) : library_(library), name_(std::move(name)) {}
    R operator()(Args... args) {
        if (!fn_) fn_ = reinterpret_cast<R (*)(Args...)>(library_.symbol(name_));
        return fn_(args...);
    }

private:
    ExternalLibrary& library_;
    std::string name_;
    R (*fn_)(Args...) = nullptr;
};

}  // namespace sszek::runtime
