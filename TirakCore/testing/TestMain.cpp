// The main of every test executable: runs a child role when asked to, the tests otherwise.

#include "TirakCore/platform/HttpUrlPolicy.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    // Test servers listen on loopback with plain http; shipped programs never allow it.
    tirak::allowLoopbackPlainHttp(true);
    if (const char* role = std::getenv("TIRAK_TEST_CHILD"); role && *role) {
        auto& roles = tirak::testing::childRoles();
        const auto it = roles.find(role);
        if (it == roles.end()) {
            std::cerr << "unknown child role " << role << '\n';
            return 126;
        }
        return it->second(std::vector<std::string>(argv + 1, argv + argc));
    }
    // Every test starts from empty XDG folders so nothing on the machine leaks in.
    tirak::testing::isolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
