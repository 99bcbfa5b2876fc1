// The helpers of support.h for Linux: Shift-JIS through iconv, the library
// through dlopen and zek through fork and exec. Included by support.h.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zek::test {

inline const std::filesystem::path kBuiltLibrary = SSZEK_LIB_DIR "/" ZEK_LIBRARY_FILE;
inline const std::filesystem::path kBuiltZek = SSZEK_BIN_DIR "/zek";

inline std::string toSjis(std::string_view utf8) {
    struct Close {
        void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
    };
    iconv_t raw = iconv_open("CP932", "UTF-8");
    if (raw == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932");
    std::unique_ptr<void, Close> cd(raw);
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    if (iconv(raw, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("not convertible to CP932: " + std::string(utf8));
    }
    out.resize(out.size() - toLeft);
    return out;
}

class Library {
public:
    explicit Library(const std::filesystem::path& file) : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    }
    template <typename Function>
    Function get(const char* name) const {
        void* symbol = dlsym(handle_.get(), name);
        if (!symbol) throw std::runtime_error(std::string("dlsym: ") + name);
        return reinterpret_cast<Function>(symbol);
    }
    zek_proc zek() const { return get<zek_proc>("ZEK"); }
    zekseed_proc zekseed() const { return get<zekseed_proc>("ZEKSEED"); }

private:
    struct Close {
        void operator()(void* handle) const { dlclose(handle); }
    };
    std::unique_ptr<void, Close> handle_;
};

// Where the program's standard output goes.
enum class Output {
    Captured,     // a file, returned as Outcome::out
    Full,         // /dev/full: every write fails with ENOSPC
    Closed,       // no descriptor 1 at all
    ReaderLeaves  // a pipe whose reader takes one line and goes, SIGPIPE ignored
};

// Runs program with args; env pairs with no value unset the variable. The
// child's CPU time is bounded, so a program that goes on working after its
// output has failed ends with SIGXCPU instead of running for minutes.
inline Outcome run(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const Environment& env = {{"LD_LIBRARY_PATH", std::nullopt}},
                   const std::optional<std::filesystem::path>& cwd = std::nullopt, Output output = Output::Captured) {
    TempDir capture;
    const auto outFile = capture.path() / "out";
    const auto errFile = capture.path() / "err";
    std::vector<std::string> argvText{program.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    if (output == Output::ReaderLeaves && pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        if (cwd && chdir(cwd->c_str()) != 0) _exit(126);
        const rlimit cpu{30, 30};
        if (setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(126);
        int out = -1;
        switch (output) {
        case Output::Captured: out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); break;
        case Output::Full: out = open("/dev/full", O_WRONLY); break;
        case Output::Closed: break;
        case Output::ReaderLeaves:
            signal(SIGPIPE, SIG_IGN);
            close(pipeEnds[0]);
            out = pipeEnds[1];
            break;
        }
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(err, 2) < 0) _exit(126);
        if (output == Output::Closed) {
            close(1);
        } else if (out < 0 || dup2(out, 1) < 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    Outcome outcome;
    if (output == Output::ReaderLeaves) {
        close(pipeEnds[1]);
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1) {
            outcome.out += c;
            if (c == '\n') break;
        }
        close(pipeEnds[0]);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (output == Output::Captured) outcome.out = readFile(outFile);
    outcome.err = readFile(errFile);
    return outcome;
}

}  // namespace zek::test
