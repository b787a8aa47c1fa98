/*
 * Ignores SIGXFSZ process-wide, a setting that programs started through exec inherit.
 */
#include "platform/process_start.h"

#include <signal.h>

namespace pc {

void StartProcess() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace pc
