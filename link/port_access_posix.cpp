/*
 * Reads a device's group and mode with stat, then looks for that group in two places: the groups
 * this process holds and those the group database gives its effective user. The two can differ,
 * because a running process does not pick up later changes to the database.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "link/port_access.h"

namespace ccu {

PortAccess LookUpPortAccess(const std::string& portName) {
  PortAccess access;
  // As the local device resolves a name: a path as it is, any other name under /dev.
  const bool path = portName.starts_with('/') || portName.starts_with("./") || portName.starts_with("../");
  access.device = path ? portName : "/dev/" + portName;
  struct stat st {};
  // An empty name would otherwise become "/dev/", a directory that stat accepts.
  if (portName.empty() || ::stat(access.device.c_str(), &st) != 0) return access;
  access.known = true;
  // Drops the file type bits: 020660 of a character device becomes 0660.
  access.mode = static_cast<unsigned>(st.st_mode & 07777);
  if (const group* g = ::getgrgid(st.st_gid)) {
    access.group = g->gr_name;
  } else {
    access.group = std::to_string(st.st_gid);
  }
  const uid_t uid = ::geteuid();
  const passwd* pw = ::getpwuid(uid);
  access.user = pw ? pw->pw_name : std::to_string(uid);
  const gid_t primary = pw ? pw->pw_gid : ::getegid();

  int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
  if (count > 0) count = ::getgroups(count, groups.data());
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<std::size_t>(i)] == st.st_gid) access.loginHasGroup = true;
  }
  // POSIX leaves open whether getgroups includes the effective group, so it is compared
  // separately.
  if (::getegid() == st.st_gid) access.loginHasGroup = true;

  if (pw) {
    int listed = 64;
    std::vector<gid_t> member(static_cast<std::size_t>(listed));
    // A negative result means more than 64 groups; glibc then puts the needed count in listed for
    // the second call.
    if (::getgrouplist(pw->pw_name, primary, member.data(), &listed) < 0 && listed > 0) {
      member.resize(static_cast<std::size_t>(listed));
      ::getgrouplist(pw->pw_name, primary, member.data(), &listed);
    }
    for (int i = 0; i < listed && i < static_cast<int>(member.size()); ++i) {
      if (member[static_cast<std::size_t>(i)] == st.st_gid) access.userInGroup = true;
    }
  }
  return access;
}

}  // namespace ccu
