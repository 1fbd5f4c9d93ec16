#include "TirakCore/testing/ChildProcess.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tirak::testing {

std::map<std::string, ChildRole>& childRoles()
{
    static std::map<std::string, ChildRole> roles;
    return roles;
}

ChildProcess ChildProcess::start(const std::string& role, const std::vector<std::string>& args,
                                 const std::vector<std::string>& environment)
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) throw std::runtime_error("cannot find the test executable");
    self[n] = '\0';

    // The extra entries replace inherited ones of their names: the first of
    // two entries of one name is the one a program reads.
    std::vector<std::string> replaced{"TIRAK_TEST_CHILD="};
    for (const auto& extra : environment) replaced.push_back(extra.substr(0, extra.find('=') + 1));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool kept = true;
        for (const auto& name : replaced) kept = kept && entry.rfind(name, 0) != 0;
        if (kept) env.push_back(entry);
    }
    env.push_back("TIRAK_TEST_CHILD=" + role);
    for (const auto& extra : environment) env.push_back(extra);

    std::vector<std::string> argv{self};
    argv.insert(argv.end(), args.begin(), args.end());

    // Built before the fork: the parent has other threads, so the child may
    // only make async-signal-safe calls (a malloc could find its lock held).
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::execve(self, cargv.data(), cenv.data());
        ::_exit(127);
    }
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

int ChildProcess::wait()
{
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace tirak::testing
