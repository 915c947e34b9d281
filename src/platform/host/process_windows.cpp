// The process on Windows: its environment, and standard streams that carry
// bytes as they are.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include "platform/host/platform.h"

namespace platform {
namespace {

// Before main: the C runtime opens the standard streams in text mode, which
// would write CR LF for each LF and take a 1Ah byte read as the end.  The
// output is the POSIX build's, byte for byte.  This file is linked into both
// programs, which ask it for the environment.
__attribute__((constructor)) void standard_streams_in_binary_mode() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace

// The narrow environment is UTF-8: the programs' manifest makes UTF-8 their
// code page (windows_utf8.manifest).
Environment process_environment() { return Environment(_environ); }

}  // namespace platform
