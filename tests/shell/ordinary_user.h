#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace probar::shelltest {

// While it lives, this thread opens files with the rights of an ordinary user ("nobody"), so
// that a file without read or write permission refuses access also when the tests run as root.
class TOrdinaryUser {
 public:
  TOrdinaryUser() : root_(::geteuid() == 0) {
    if (!root_) return;
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
  }
  ~TOrdinaryUser() {
    if (!root_) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
  TOrdinaryUser(const TOrdinaryUser&) = delete;
  TOrdinaryUser& operator=(const TOrdinaryUser&) = delete;

 private:
  static constexpr unsigned kNobody = 65534;
  bool root_;
};

}  // namespace probar::shelltest
