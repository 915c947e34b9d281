/* A flat .COM image: everything in one segment from offset 0100h, the
   stack at the top of it.  An image that leaves too little room for the
   stack is refused here, not found out under DOS. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

STACK_RESERVE = 0x800;

SECTIONS
{
  . = 0x100;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    __bss_end = .;
  }
  ASSERT(__bss_end + STACK_RESERVE <= 0x10000, "CENSUS.COM and its stack do not fit one 64 KiB segment")
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*) }
}
