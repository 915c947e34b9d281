; INT 3.
CPU 8086
ORG 100h
  int3
  mov ax, 4C00h
  int 21h
