#pragma once
// Keeps a second copy of the game from running on the same data folder: two games writing one
// save would interleave their changes. The lock is an flock() on a small file and ends with
// the process, however it ends.

#include <filesystem>

namespace platform {

class InstanceLock {
public:
  // Tries to take the lock at once (creating the file if needed).
  explicit InstanceLock(const std::filesystem::path& file);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another process (or another InstanceLock) holds it, or the file cannot be made.
  bool Acquired() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

}  // namespace platform
