// The block utility program: runs on the machine until the user quits, and ends through DOS
// function 4Ch with 0 on a normal end and 1 on the error ends of the start.
#pragma once
#include "platform/pc.h"

namespace zamutil {

void Run(pc::Pc& machine);

}  // namespace zamutil
