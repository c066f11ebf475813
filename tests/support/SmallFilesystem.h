// Checks that run in a forked child: one whose limits (a file size limit, a
// kill) must not reach the test process, and one that sees a small, fresh
// tmpfs mounted over a folder, so a test can fill a disk without touching a
// real one. That mount lives in the child's private mount namespace and
// vanishes with it. It needs the right to create mount namespaces (root, as in
// CI); where that is missing the outcome says so and the test skips.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Runs `check` in a forked child and returns what it reported: empty when
// everything held. A child that dies or exits early is reported as a failure.
std::string RunInChild(const std::function<std::string()>& check);

struct SmallFilesystemOutcome {
  bool available = false;  // false: no namespace or mount here; `failure` says why
  std::string failure;     // empty when the check passed
};

struct SmallFilesystemSize {
  std::size_t bytes;       // rounded up to whole pages by the kernel
  std::size_t inodes = 0;  // 0: the tmpfs default
};

// Runs `check` in a forked child with its own private mount namespace, after
// `prepare` (which may mount anything: nothing reaches the test process). A
// `prepare` that fails returns what failed, and the check is then skipped as
// unavailable, as is a system without mount namespaces.
SmallFilesystemOutcome RunInPrivateMounts(const std::function<std::string()>& prepare,
                                          const std::function<std::string()>& check);

// The unprivileged user and group tests switch to.
inline constexpr unsigned kUnprivilegedId = 65534;

// Runs `check` in a forked child as the unprivileged user and group (root can
// switch; others skip: `available` false). Files the check needs must be
// reachable by that user.
SmallFilesystemOutcome RunAsUnprivileged(const std::function<std::string()>& check);

// Mounts the tmpfs over `folder` (which must exist), then runs `check` there.
// The check returns an empty string when everything held, otherwise what went
// wrong; a check that dies takes the failure with it.
SmallFilesystemOutcome RunOnSmallFilesystem(const std::string& folder, SmallFilesystemSize size,
                                            const std::function<std::string()>& check);
