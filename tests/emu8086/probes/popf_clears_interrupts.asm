; Clears IF through POPF.
CPU 8086
ORG 100h
  xor ax, ax
  push ax
  popf
  mov ax, 4C00h
  int 21h
