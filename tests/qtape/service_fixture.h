// The service on a thread of the test, over an in-memory tape, in a private runtime folder,
// with helpers for raw packets and for running the tapehost program.
#pragma once
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qtape/endpoint.h"
#include "qtape/service.h"
#include "qtape/tape_module.h"
#include "tests/qtape/memory_tape.h"
#include "tests/qtape/run_program.h"
#include "tests/support/temp_folder.h"

namespace qtape {

namespace fs = std::filesystem;
constexpr uint8_t kDigit = 7;
constexpr uint8_t kVector = 0x67;

// A private runtime folder for the test process (and the tapehost processes it starts).
class RuntimeFolderScope {
 public:
  RuntimeFolderScope() { setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1); }
  const fs::path& folder() const { return folder_.path(); }

 private:
  zamtest::TempFolder folder_{"qtape-test"};  // made with mode 0700, as the socket needs
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tape.Install(vectors);
    module.Install(0x0800);
    auto opened = Listener::Open(kVector);
    ASSERT_TRUE(opened.ok()) << opened.error;
    listener = std::move(opened.value);
    ASSERT_EQ(pipe(stop), 0);
    service = std::make_unique<TapeService>(vectors, kVector, listener->fd());
    thread = std::thread([this] {
      service->Run(
          stop[0], [this] { return module.unloaded(); },
          [this] {
            if (before_last_answer) before_last_answer();
          });
    });
  }
  void TearDown() override { Stop(); }

  void Stop() {
    if (!thread.joinable()) return;
    ASSERT_EQ(write(stop[1], "x", 1), 1);
    thread.join();
    close(stop[0]);
    close(stop[1]);
  }

  // Sends a raw packet and answers the raw answer packet.
  static std::vector<uint8_t> Exchange(int fd, const std::vector<uint8_t>& packet) {
    EXPECT_EQ(send(fd, packet.data(), packet.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(packet.size()));
    std::vector<uint8_t> answer(kRequestBytes + kTransferLimitBytes);
    const ssize_t n = recv(fd, answer.data(), answer.size(), 0);
    answer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return answer;
  }

  static std::vector<uint8_t> Packet(uint8_t function, uint32_t count, size_t data_bytes = 0) {
    RequestBlock block;
    block.set_function(function);
    block.set_byte_count(count);
    block.set_buffer(0xBEEF, 0x0123);
    std::vector<uint8_t> packet(block.bytes.begin(), block.bytes.end());
    packet.resize(kRequestBytes + data_bytes, 0x5A);
    return packet;
  }

  static RequestBlock BlockOf(const std::vector<uint8_t>& answer) {
    RequestBlock block;
    std::copy_n(answer.begin(), std::min(answer.size(), kRequestBytes), block.bytes.begin());
    return block;
  }

  RuntimeFolderScope runtime;
  pc::InterruptTable vectors;
  testing::MemoryTape tape;
  TapeModule module{vectors, nullptr, kDigit};
  std::unique_ptr<Listener> listener;
  std::unique_ptr<TapeService> service;
  std::thread thread;
  int stop[2] = {-1, -1};
  // Set by a test before its first request: runs before the answer that ends the service.
  std::function<void()> before_last_answer;
};

using testing::RunResult;

inline RunResult Tapehost(const std::string& args) { return testing::RunProgram("tapehost", args); }

inline std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qtape
