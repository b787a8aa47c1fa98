/*
 * Turns SIGINT and SIGTERM into flags that the scan polls through StopSignalled, with the handler
 * touching only sig_atomic_t variables.
 */
#include "prep/stop_signals.h"

#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace prep {
namespace {

volatile std::sig_atomic_t g_stop_signal = 0;
volatile std::sig_atomic_t g_sent_by_process = 0;
volatile std::sig_atomic_t g_child = 0;

bool SentByProcess(const siginfo_t* info) {
  return info != nullptr &&
         (info->si_code == SI_USER || info->si_code == SI_QUEUE || info->si_code == SI_TKILL);
}

void OnStopSignal(int signal_number, siginfo_t* info, void*) {
  if (g_stop_signal != 0) {
    if (g_child != 0 && SentByProcess(info) && info->si_pid == ::getppid()) return;
    // The signal is blocked while its handler runs, so the raised one stays pending and takes its
    // default action once the handler returns.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  // Set before g_stop_signal, so code that sees the stop also finds its sender recorded.
  g_sent_by_process = SentByProcess(info) ? 1 : 0;
  g_stop_signal = signal_number;
}

}  // namespace

void CatchStopSignals(StopRole role) {
  g_stop_signal = 0;
  g_sent_by_process = 0;
  g_child = role == StopRole::kChild ? 1 : 0;
  struct sigaction action {};
  action.sa_sigaction = OnStopSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGINT, SIGTERM}) sigaction(signal_number, &action, nullptr);
}

bool StopSignalled() { return g_stop_signal != 0; }

int StopSignal() { return g_stop_signal; }

bool StopSentByProcess() { return g_sent_by_process != 0; }

}  // namespace prep
