// The second, unprivileged user that tests of a shared system act as.
#pragma once

#include <sys/types.h>

#include <string>

/// The user's name.
inline constexpr const char* TestUserName = "tarvolintest";

struct TestUser {
  uid_t uid = 0;
  gid_t gid = 0;
};

/// The test user, made with useradd when it is missing. False, with the
/// reason in `why`, when there can be none: the tests do not run as root,
/// or the user cannot be made.
bool findTestUser(TestUser& user, std::string& why);
