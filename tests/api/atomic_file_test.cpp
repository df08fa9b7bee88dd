// The atomic output file over a target that exists already: one that holds
// the new bytes is left alone (inode, time stamp), any other is replaced by
// exactly the new bytes, whichever buffer the first difference falls in, and
// no temporary file is left either way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <quilvane/run.h>

#include "tests/host/temp_dir.h"

namespace {

using qv::testing::ReadAll;
using qv::testing::TempDir;

// Bytes that differ from place to place, so a misplaced run shows.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>('a' + (x >> 16) % 26);
  }
  return s;
}

std::string Changed(std::string s, std::size_t at) {
  s[at] = s[at] == '#' ? '$' : '#';
  return s;
}

struct Written {
  bool committed = false;
  bool unchanged = false;
  std::string error;
};

// Writes bytes as the translator's sink does, in runs of `run` bytes.
Written WriteThrough(const TempDir& dir, const std::string& bytes, std::size_t run, bool keep = true) {
  const int dirfd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  Written w;
  {
    quilvane::AtomicFile file;
    file.KeepUnchanged(keep);
    const quilvane::Check opened = file.Open(dirfd, "out.xml", "out.xml");
    bool ok = opened.ok();
    w.error = opened.reason;
    for (std::size_t at = 0; ok && at < bytes.size(); at += run) ok = file.Write(std::string_view(bytes).substr(at, run));
    if (ok) {
      const quilvane::Check committed = file.Commit();
      w.committed = committed.ok();
      w.error = committed.reason;
    }
    w.unchanged = file.unchanged();
  }
  ::close(dirfd);
  return w;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(AtomicFile, AnOldTargetIsKeptWhenItHoldsTheBytesAndReplacedExactlyOtherwise) {
  const std::string big = Pattern(700 * 1024, 1);  // past two of the writer's buffers
  struct Case {
    const char* what;
    std::string old, now;
    std::size_t run;
    bool keep;
    bool unchanged;
  };
  const std::vector<Case> cases = {
      {"the same bytes, in small runs", big, big, 4096, true, true},
      {"the same bytes, in one run larger than the buffer", big, big, big.size(), true, true},
      {"an empty document over an empty file", "", "", 1, true, true},
      {"the same bytes, always written", big, big, 4096, false, false},
      {"the first byte differs", big, Changed(big, 0), 4096, true, false},
      {"a byte in the third buffer differs", big, Changed(big, 600 * 1024 + 7), 65536, true, false},
      {"the last byte differs", big, Changed(big, big.size() - 1), 65536, true, false},
      {"the old file is longer", big + "tail", big, 65536, true, false},
      {"the old file is a prefix", big.substr(0, 300 * 1024), big, 65536, true, false},
      {"the old file is empty", "", big, 65536, true, false},
      {"an empty document over a file", "x", "", 1, true, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.Write("out.xml", c.old);
    // An old time stamp, to see it kept.
    const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);
    const struct stat before = StatOf(path);
    const Written w = WriteThrough(dir, c.now, c.run, c.keep);
    ASSERT_TRUE(w.committed) << c.what << ": " << w.error;
    EXPECT_EQ(w.unchanged, c.unchanged) << c.what;
    EXPECT_TRUE(ReadAll(path) == c.now) << c.what;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.xml"}) << c.what << ": a temporary file is left";
    const struct stat after = StatOf(path);
    if (c.unchanged) {
      EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.what;
    } else {
      EXPECT_NE(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.what << ": not written";
    }
  }
}

// What is not a regular file is never compared with: a link is replaced by
// the document (its target untouched), as a rename always did.
TEST(AtomicFile, ALinkToAFileWithTheSameBytesIsReplacedAndItsTargetKept) {
  TempDir dir;
  const std::string bytes = Pattern(5000, 2);
  const std::string target = dir.Write("target.xml", bytes);
  ASSERT_EQ(::symlink("target.xml", (dir.path() / "out.xml").c_str()), 0);
  const struct stat target_before = StatOf(target);
  const Written w = WriteThrough(dir, bytes, 1000);
  ASSERT_TRUE(w.committed) << w.error;
  EXPECT_FALSE(w.unchanged);
  EXPECT_TRUE(S_ISREG(StatOf((dir.path() / "out.xml").string()).st_mode));
  EXPECT_EQ(ReadAll((dir.path() / "out.xml").string()), bytes);
  EXPECT_EQ(StatOf(target).st_ino, target_before.st_ino);
  EXPECT_EQ(ReadAll(target), bytes);
}

// A write that cannot start (the folder is gone from under it) after a
// comparison that agreed so far is still told at Commit, and leaves the old
// file as it was.
TEST(AtomicFile, AFailureToMakeTheTemporaryFileAtTheFirstDifferenceIsTold) {
  TempDir dir;
  const std::string old = Pattern(1000, 3);
  const std::string path = dir.Write("sub/out.xml", old);
  const int dirfd = ::open((dir.path() / "sub").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dirfd, 0);
  quilvane::AtomicFile file;
  const quilvane::Check opened = file.Open(dirfd, "out.xml", "sub/out.xml");
  ASSERT_TRUE(opened.ok()) << opened.reason;
  ASSERT_TRUE(file.Write(old.substr(0, 10)));
  // The old file is still open for the comparison; its folder takes no new file.
  std::filesystem::rename(path, dir.path() / "kept.xml");
  std::filesystem::remove(dir.path() / "sub");
  EXPECT_TRUE(file.Write("different"));  // buffered
  const quilvane::Check committed = file.Commit();
  EXPECT_FALSE(committed.ok());
  EXPECT_EQ(committed.reason.rfind("sub/out.xml: cannot write: ", 0), 0u) << committed.reason;
  ::close(dirfd);
  EXPECT_EQ(ReadAll((dir.path() / "kept.xml").string()), old);
}

// The folders an output goes to: made as needed inside the root, never
// through a link (refused as no folder), each failure with the errno that
// stopped it; the parent of a bare name is the current folder.
TEST(AtomicFile, OutputFoldersAreOpenedOrSayWhichErrnoStoppedThem) {
  TempDir dir;
  dir.Write("file", "x");
  std::filesystem::create_directory(dir.path() / "real");
  std::filesystem::create_directory_symlink("real", dir.path() / "link");
  const int root = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(root, 0);
  struct Case {
    const char* rel;
    int error;  // 0: opened
  } cases[] = {{"", 0}, {"made/deeper", 0}, {"./real", 0}, {"link/sub", ENOTDIR}, {"file/sub", ENOTDIR}};
  for (const Case& c : cases) {
    const quilvane::Result<int, int> fd = quilvane::OpenInside(root, c.rel);
    EXPECT_EQ(fd.ok(), c.error == 0) << c.rel;
    if (!fd.ok()) {
      EXPECT_EQ(fd.failure(), c.error) << c.rel;
      continue;
    }
    EXPECT_NE(fd.value(), root) << c.rel;  // the caller's to close
    ::close(fd.value());
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "made" / "deeper"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "real" / "sub"));
  ::close(root);

  const auto bare = quilvane::OpenParent("out.xml");
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare.value().leaf, "out.xml");
  ::close(bare.value().fd);
  const auto missing = quilvane::OpenParent((dir.path() / "nowhere" / "out.xml").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure(), ENOENT);
}

}  // namespace
