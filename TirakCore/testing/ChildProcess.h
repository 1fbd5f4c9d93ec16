#pragma once

// Tests that need a second real process run their own executable again in a
// named role. A role is a function registered with TIRAK_CHILD_ROLE; the test
// main runs it instead of the tests when TIRAK_TEST_CHILD names it.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tirak::testing {

using ChildRole = std::function<int(const std::vector<std::string>& args)>;

std::map<std::string, ChildRole>& childRoles();

struct ChildRoleRegistrar {
    ChildRoleRegistrar(const std::string& name, ChildRole role) { childRoles()[name] = std::move(role); }
};

// A running child; wait() returns its exit code (or 128 + signal).
class ChildProcess {
public:
    // Starts this test executable in `role` with `args`; extra environment
    // entries are "NAME=value".
    static ChildProcess start(const std::string& role, const std::vector<std::string>& args = {},
                              const std::vector<std::string>& environment = {});
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    int wait();
    int pid() const { return pid_; }

private:
    explicit ChildProcess(int pid) : pid_(pid) {}
    int pid_ = -1;
};

} // namespace tirak::testing

#define TIRAK_CHILD_CONCAT2(a, b) a##b
#define TIRAK_CHILD_CONCAT(a, b) TIRAK_CHILD_CONCAT2(a, b)
#define TIRAK_CHILD_ROLE(name)                                                                  \
    static int TIRAK_CHILD_CONCAT(tirakChildRole_, __LINE__)(const std::vector<std::string>&);  \
    static ::tirak::testing::ChildRoleRegistrar TIRAK_CHILD_CONCAT(tirakChildRegistrar_, __LINE__)( \
        name, TIRAK_CHILD_CONCAT(tirakChildRole_, __LINE__));                                    \
    static int TIRAK_CHILD_CONCAT(tirakChildRole_, __LINE__)([[maybe_unused]] const std::vector<std::string>& args)
