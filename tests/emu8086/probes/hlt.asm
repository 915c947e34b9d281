; Halts.
CPU 8086
ORG 100h
  hlt
  mov ax, 4C00h
  int 21h
