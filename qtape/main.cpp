// qtape D: installs the tape module on interrupt 60h + D of an emulated PC and keeps it
// resident as a background service. The command returns once the module accepts requests
// (exit code 0, after a line on stderr naming the interrupt, the socket and the service's
// process id), or with the reason it could not be installed (exit code 1). The service ends
// after answering function 10, and on SIGTERM or SIGINT; either way the vector is put back, the
// socket removed and the machine shut down (which closes the tape images).
#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "boot/boot.h"
#include "platform/machine_config.h"
#include "platform/pc.h"
#include "platform/process_start.h"
#include "platform/program.h"
#include "qtape/command_line.h"
#include "qtape/endpoint.h"
#include "qtape/service.h"
#include "qtape/tape_module.h"

namespace {

constexpr std::string_view kUsage = R"(qtape D [/P | /P:HH]
Installs the tape module on interrupt 60h + D (D one digit) of the machine's emulated PC and
keeps it resident as a background service, which host programs (tapehost) reach through a
socket; the command returns once the module accepts requests.

  /P           trace every request on LPT1 (the print flag FFh)
  /P:HH        set the print flag to the byte HH (hexadecimal; only FFh traces)
The service ends after the unload request (function 10) or on SIGTERM. The machine is the file
$ZAM_CONFIG, else ./zam.ini, else the demo machine in $ZAM_HOME. See qtape(1).
)";

// The serving process tells the waiting command how installation went through a pipe:
// "0" and the socket's path when requests are accepted, "1" and a message when not.
class Readiness {
 public:
  explicit Readiness(int fd) : fd_(fd) {}
  ~Readiness() { Close(); }
  int Fail(const std::string& message) {
    Send("1" + message);
    return 1;
  }
  void Ready(const std::string& socket) { Send("0" + socket); }

 private:
  void Send(const std::string& text) {
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    Close();
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// A service keeps no terminal: its output would land in whatever the shell did next.
void DetachStandardFiles() {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  close(null);
}

int Serve(const qtape::CommandLine& line, const boot::CommandLine& command,
          Readiness& readiness) {
  // Signals that end the service arrive as readable data on a descriptor the loop polls.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  const int signals = signalfd(-1, &ending, SFD_CLOEXEC);
  if (signals < 0) return readiness.Fail(std::string("signalfd: ") + std::strerror(errno));

  const auto vector = static_cast<uint8_t>(qtape::TapeModule::kFirstVector + line.digit);
  auto listener = qtape::Listener::Open(vector);
  if (!listener.ok()) return readiness.Fail(listener.error);

  std::unique_ptr<pc::Pc> machine;
  try {
    boot::BootOptions options;
    options.program_name = "QTAPE.EXE";
    options.program_folder = boot::ProgramFolder(command.argv0, {});
    options.command_tail = command.DosTail();
    machine = boot::Boot(std::move(options));
  } catch (const std::exception& e) {
    return readiness.Fail(e.what());
  }

  pc::Pc& pc = *machine;
  qtape::TapeModule module(
      pc.interrupts(),
      [&pc](pc::Registers& r) {
        pc.printer().Int17(r);
        if (r.al() == '\n') pc.printer().Flush();  // a trace line is on paper when it ends
      },
      line.digit);
  module.image().set_print_flag(line.print_flag);
  pc::ProgramOutcome outcome;
  try {
    outcome = pc::RunProgram(pc, [&module](pc::Pc& m) {
      module.Install(m.dos().psp_segment());
      m.dos().StayResident(0, qtape::TapeModule::kResidentParagraphs);
    });
  } catch (const std::exception& e) {
    return readiness.Fail(e.what());
  }
  if (!outcome.resident || !module.installed()) {
    return readiness.Fail("the module could not stay resident");
  }

  listener.value->RecordPid();
  DetachStandardFiles();
  readiness.Ready(listener.value->paths().socket.string());

  // Puts the vector back, removes the endpoint and shuts the machine down (closing its tape
  // images): after function 10 before its answer goes out, so that a module installed right
  // after it finds the tapes free.
  bool ended = false;
  const auto end_service = [&] {
    if (ended) return;
    ended = true;
    if (module.unloaded()) {
      // The machine shuts down right after: a block that cannot be freed goes with it.
      static_cast<void>(pc.dos().FreeBlock(module.psp_segment()));
    } else {
      module.Uninstall();
    }
    listener.value->Remove();
    pc.printer().Flush();
    pc.Shutdown();
  };
  qtape::TapeService service(pc.interrupts(), module.vector(), listener.value->fd());
  service.Run(
      signals, [&module] { return module.unloaded(); }, end_service);
  end_service();
  close(signals);
  return 0;
}

// Waits for the serving process's word on installation and answers the command's exit code.
int AwaitReadiness(int fd, pid_t child, const std::string& name, uint8_t vector) {
  std::string text;
  char chunk[256];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  if (!text.empty() && text[0] == '0') {
    std::fprintf(stderr, "%s: installed on interrupt %02Xh; socket %s; pid %d\n", name.c_str(),
                 vector, text.c_str() + 1, static_cast<int>(child));
    return 0;
  }
  // A failed installation ends the child: collect it so no zombie is left behind.
  waitpid(child, nullptr, 0);
  if (text.empty()) {
    std::fprintf(stderr, "%s: the module ended before it accepted requests\n", name.c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), text.c_str() + 1);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  pc::StartProcess();
  const boot::ParsedCommandLine parsed = boot::ParseCommandLine(argc, argv, {kUsage});
  if (parsed.exit_status) return *parsed.exit_status;
  const boot::CommandLine& command = parsed.line;
  const std::string& name = command.program;
  const qtape::CommandLine line = qtape::ParseCommandTail(command.DosTail());
  if (!line.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), line.error.c_str());
    return 1;
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "%s: pipe: %s\n", name.c_str(), std::strerror(errno));
    return 1;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "%s: fork: %s\n", name.c_str(), std::strerror(errno));
    return 1;
  }
  if (child > 0) {
    close(pipe_fds[1]);
    const auto vector = static_cast<uint8_t>(qtape::TapeModule::kFirstVector + line.digit);
    return AwaitReadiness(pipe_fds[0], child, name, vector);
  }
  close(pipe_fds[0]);
  setsid();  // leave the shell's session: the terminal's hang-up no longer reaches the service
  Readiness readiness(pipe_fds[1]);
  const int code = Serve(line, command, readiness);
  std::fflush(nullptr);
  _exit(code);
}
