; Disables interrupts.
CPU 8086
ORG 100h
  cli
  mov ax, 4C00h
  int 21h
