// The test user.
#include "support/test_user.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

bool findTestUser(TestUser& user, std::string& why) {
  if (geteuid() != 0) {
    why = "the test needs root, to act as a second user";
    return false;
  }
  // Tests run side by side may add the user at the same time; the one that
  // loses waits for the other.
  for (int attempt = 0; attempt < 3 && getpwnam(TestUserName) == nullptr; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string command =
        std::string("useradd --system --no-create-home ") + TestUserName + " >/dev/null 2>&1";
    (void)std::system(command.c_str());
  }
  const passwd* entry = getpwnam(TestUserName);
  if (entry == nullptr) {
    why = std::string("the user ") + TestUserName + " could not be made with useradd";
    return false;
  }
  user = {entry->pw_uid, entry->pw_gid};
  return true;
}
