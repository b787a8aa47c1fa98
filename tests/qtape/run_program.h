// Runs a program of build/bin ($ZAM_BIN) with arguments, standard input closed, and answers its
// exit code and everything it wrote on standard output and standard error.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qtape::testing {

struct RunResult {
  int exit_code = -1;
  std::string output;
};

inline RunResult RunProgram(const std::string& program, const std::string& args) {
  const char* bin = std::getenv("ZAM_BIN");
  const std::string command =
      std::string(bin ? bin : ".") + "/" + program + " " + args + " 2>&1 </dev/null";
  RunResult result;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return result;
  char chunk[512];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) result.output.append(chunk, n);
  const int status = pclose(p);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace qtape::testing
