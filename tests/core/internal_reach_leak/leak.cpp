// A user of the core that reaches past its public headers: the check of
// internal_reach.cmake must fail on this folder.
#include "core/internal/merge_pass.h"
