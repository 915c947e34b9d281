; Jumps into the vector table.
CPU 8086
ORG 100h
  jmp 0000h:0400h
