// The .COM entry.  DOS loads the image at offset 0100h of one segment with
// CS = DS = ES = SS and SP near the top, and zeroes nothing: .bss is cleared
// here before any C++ runs.  The high halves of ESP and EBP are cleared too,
// since the compiler's 32-bit address arithmetic on the stack relies on them.
#include "census/census.h"

extern "C" [[noreturn]] void census_start() { census::census_main(); }

asm(R"(
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    movzwl %sp, %esp
    xorl %ebp, %ebp
    calll census_start
)");
