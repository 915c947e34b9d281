/*
 * Hands the census the process's environment through POSIX's `environ`.
 */
#include <unistd.h>

#include "platform/host/platform.h"

extern char** environ;

namespace platform {

Environment process_environment() { return Environment(environ); }

}  // namespace platform
