; A push with SP at 0001h writes the word at FFFFh.
CPU 8086
ORG 100h
  mov sp, 1
  push ax
  mov ax, 4C00h
  int 21h
