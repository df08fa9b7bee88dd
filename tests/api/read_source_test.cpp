// Reading an input whole: every byte, in a buffer of the file's size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <quilvane/run.h>

namespace {

TEST(ReadSource, ARegularFileIsReadIntoABufferOfItsSize) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv-read-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Sizes around the 64 KB steps of a stream's reads and the 4 KB probe.
  for (const std::size_t size : {0u, 1u, 4095u, 4096u, 65535u, 65536u, 65537u, 300001u}) {
    SCOPED_TRACE(size);
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + i % 23);
    const std::filesystem::path file = dir / ("f" + std::to_string(size) + ".vb");
    std::ofstream(file, std::ios::binary) << content;
    std::string bytes;
    const auto read = quilvane::ReadSource(file.string(), quilvane::InputLimits{}, bytes);
    ASSERT_TRUE(read.ok()) << read.failure().reason;
    EXPECT_EQ(read.value(), size);
    EXPECT_EQ(bytes, content);
    // The string grown at the end would hold twice the file.
    if (size > 0) {
      EXPECT_LT(bytes.capacity(), size + 4096);
    }
    // A limit of exactly the size still admits the file; one byte less does not.
    quilvane::InputLimits exact;
    exact.max_input_size = size;
    EXPECT_TRUE(quilvane::ReadSource(file.string(), exact, bytes).ok());
    if (size > 0) {
      exact.max_input_size = size - 1;
      const auto refused = quilvane::ReadSource(file.string(), exact, bytes);
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.failure().code, EFBIG);
    }
  }
  // A FIFO has no size: it is read in steps to its end.
  const std::filesystem::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string streamed(200000, 's');
  FILE* writer = nullptr;
  std::string bytes;
  const pid_t child = fork();
  if (child == 0) {
    writer = std::fopen(fifo.c_str(), "w");
    std::fwrite(streamed.data(), 1, streamed.size(), writer);
    std::fclose(writer);
    _exit(0);
  }
  const auto read = quilvane::ReadSource(fifo.string(), quilvane::InputLimits{}, bytes);
  EXPECT_TRUE(read.ok()) << read.failure().reason;
  EXPECT_EQ(bytes, streamed);
  int status = 0;
  waitpid(child, &status, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
