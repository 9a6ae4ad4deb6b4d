// Where a program looks for the others beside PATH: its folder, and the
// installed layout's other folder only from its installed place.
#include "base/installed_layout.h"

#include <gtest/gtest.h>

namespace movirak {
namespace {

TEST(InstalledLayout, TheOtherFolderOnlyFromTheInstalledPlace) {
  const struct {
    const char* own;
    const char* relative;
    const char* installedOwn;
    std::vector<std::string> folders;
  } cases[] = {
      {"/usr/libexec/movirak", "../../bin", "libexec/movirak", {"/usr/libexec/movirak", "/usr/libexec/movirak/../../bin"}},
      {"/opt/m/libexec/movirak/", "../../bin", "libexec/movirak", {"/opt/m/libexec/movirak/", "/opt/m/libexec/movirak/../../bin"}},
      {"/usr/bin", "../libexec/movirak", "bin", {"/usr/bin", "/usr/bin/../libexec/movirak"}},
      {"/usr/bin", "../libexec/movirak", "/bin", {"/usr/bin", "/usr/bin/../libexec/movirak"}},
      // A copy two levels below the root reaches no system folder.
      {"/tmp/copy", "../../bin", "libexec/movirak", {"/tmp/copy"}},
      {"/home/u/movirak", "../../bin", "libexec/movirak", {"/home/u/movirak"}},
      {"/home/u/sbin", "../libexec/movirak", "bin", {"/home/u/sbin"}},
      {"/libexec/movirak", "../../bin", "libexec/movirak", {"/libexec/movirak", "/libexec/movirak/../../bin"}},
      {"", "../../bin", "libexec/movirak", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(installedFolders(c.own, c.relative, c.installedOwn), c.folders) << c.own << " for " << c.installedOwn;
  }
}

}  // namespace
}  // namespace movirak
