/*
 * Runs rustfmt as a child process and collects what it prints. The source goes into a temporary
 * file that becomes the child's standard input, so the parent serves a single pipe and the two
 * processes cannot block on each other. The pipe is read to its end before the child is waited
 * for, and the text counts only if the child exited with status 0 and printed something. Both
 * temporary files are removed when the function returns, whichever way it does.
 */
#include "rustfmt.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern char** environ;

namespace vexil::tool {

namespace {

// A temporary file that holds the source for rustfmt's standard input; removed on exit.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string_view contents) {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/vexil-expand-XXXXXX";
        // mkstemp fills in the X's in place, so path_ names the real file only after this call. On
        // failure path_ is emptied, which tells the destructor that there is nothing to unlink.
        int fd = mkstemp(path_.data());
        if (fd < 0) {
            path_.clear();
            return;
        }
        // A failed write leaves ok_ false but keeps path_, so the partial file is still removed.
        ok_ = write_all(fd, contents);
        close(fd);
    }
    ~TemporaryFile() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    // A copy would unlink the same path a second time.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

private:
    static bool write_all(int fd, std::string_view data) {
        while (!data.empty()) {
            // write may take only part of the data, so the loop drops what was taken and goes on
            // with the rest.
            ssize_t n = write(fd, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data.remove_prefix(size_t(n));
        }
        return true;
    }

    std::string path_;
    bool ok_ = false;
};

}  // namespace

std::optional<std::string> format_with_rustfmt(std::string_view source, std::string_view edition_name) {
    TemporaryFile input(source);
    // rustfmt's complaints are not ours to show (the plain text is printed instead);
    // they go to a file of their own, removed afterwards.
    TemporaryFile complaints("");
    if (!input.ok() || !complaints.ok()) return std::nullopt;
    int out[2];
    if (pipe(out) != 0) return std::nullopt;

    // rustfmt reads standard input from the file and writes standard output to the pipe.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.path().c_str(), O_RDONLY, 0);
    // The actions run in the child in the order added: the pipe must become standard output before
    // its original descriptors are closed below.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, complaints.path().c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    char program[] = "rustfmt";
    char edition_flag[] = "--edition";
    std::string edition(edition_name);
    char* argv[] = {program, edition_flag, edition.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before the read loop; while it is open, read
    // would never report end of file.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }

    std::string formatted;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        formatted.append(buffer, size_t(n));
    }
    close(out[0]);
    int status = 0;
    // Waiting comes after reading, because a child with more output than the pipe holds would
    // block and never exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Empty output counts as failure even with status 0, so an empty source also gives nullopt.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || formatted.empty()) return std::nullopt;
    return formatted;
}

}  // namespace vexil::tool
