; A 186 shift by an immediate count (C1h).
CPU 186
ORG 100h
  shl ax, 4
  mov ax, 4C00h
  int 21h
