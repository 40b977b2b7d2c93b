#pragma once
// Runs a program as a real process, the way a user or a script would: its
// own standard streams (files in a folder of the test), a working folder,
// and, where a test needs them, another user, a file-size limit or the
// default disposition of every signal.

#include "tests/folder_test.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tallimer {

struct Outcome {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

enum class StandardOutput { File, Full, Closed, BrokenPipe };

// AddressSanitizer reserves terabytes of address space for its shadow: a
// tool built with it cannot run under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

struct ProcessOptions {
    std::filesystem::path folder;        // working folder; the streams live here too
    std::string input;                   // standard input, a file ...
    off_t inputOffset = 0;               // ... read from here on
    std::vector<std::string> pipedInput; // or else a pipe, written in these pieces
    std::string inputFile;               // or else this file of the folder
    StandardOutput output = StandardOutput::File;
    std::vector<std::string> env;        // the whole environment
    std::optional<uid_t> uid;            // run as this user ...
    gid_t gid = 0;                       // ... and group
    rlim_t fileSizeLimit = RLIM_INFINITY;
    rlim_t addressSpaceLimit = RLIM_INFINITY;
};

class Process {
public:
    // Starts the program; Wait() collects it.
    Process(std::vector<std::string> args, const ProcessOptions& options, const std::string& tag = "")
        : out_(options.folder / (".stdout" + tag)), err_(options.folder / (".stderr" + tag))
    {
        const std::filesystem::path in =
            options.inputFile.empty() ? options.folder / (".stdin" + tag) : options.folder / options.inputFile;
        if (options.inputFile.empty())
            std::ofstream(in, std::ios::binary) << options.input;
        int inPipe[2] = {-1, -1};
        int outPipe[2] = {-1, -1};
        if (!options.pipedInput.empty() && pipe(inPipe) != 0)
            return;
        if (options.output == StandardOutput::BrokenPipe) {
            if (pipe(outPipe) != 0)
                return;
            close(outPipe[0]); // nobody will ever read it
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = options.env;
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        pid_ = fork();
        if (pid_ != 0) {
            if (outPipe[1] >= 0)
                close(outPipe[1]);
            if (inPipe[0] >= 0) {
                close(inPipe[0]);
                // A child that died early must fail the test by its status,
                // not end the test binary with SIGPIPE before it can tell.
                std::signal(SIGPIPE, SIG_IGN);
                // The pieces arrive apart, as from a slow writer.
                for (const std::string& piece : options.pipedInput) {
                    (void)!write(inPipe[1], piece.data(), piece.size());
                    usleep(50000);
                }
                close(inPipe[1]);
            }
            return;
        }
        // The child: only async-signal-safe calls from here on.
        const int fdIn = inPipe[0] >= 0 ? inPipe[0] : open(in.c_str(), O_RDONLY);
        const int fdOut = options.output == StandardOutput::BrokenPipe ? outPipe[1]
                          : options.output == StandardOutput::Full
                              ? open("/dev/full", O_WRONLY)
                              : open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdErr = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0 || dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0 ||
            dup2(fdErr, 2) < 0 || chdir(options.folder.c_str()) != 0)
            _exit(125);
        if (inPipe[1] >= 0)
            close(inPipe[1]);
        if (options.inputOffset && lseek(0, options.inputOffset, SEEK_SET) < 0)
            _exit(125);
        if (options.output == StandardOutput::Closed)
            close(1);
        for (int sig = 1; sig < NSIG; ++sig)
            signal(sig, SIG_DFL);
        const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
        if (options.fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(125);
        const rlimit space{options.addressSpaceLimit, options.addressSpaceLimit};
        if (options.addressSpaceLimit != RLIM_INFINITY && setrlimit(RLIMIT_AS, &space) != 0)
            _exit(125);
        if (options.uid &&
            (setgroups(0, nullptr) != 0 || setgid(options.gid) != 0 || setuid(*options.uid) != 0))
            _exit(125);
        execve(argv[0], argv.data(), envp.data());
        _exit(126);
    }

    pid_t pid() const { return pid_; }

    Outcome Wait()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        Outcome outcome;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = ReadFile(out_);
        outcome.err = ReadFile(err_);
        return outcome;
    }

private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
};

inline Outcome RunProcess(std::vector<std::string> args, const ProcessOptions& options)
{
    return Process(std::move(args), options).Wait();
}

} // namespace tallimer
